/*
 * Splits chosen paths into name and folder, vets them, and moves the state of the HTML and XML
 * save dialogs into their options records. DoModal hands the dialog to a runner, the caller's or
 * the shared one, and on OK passes both halves of the path to the derived class through
 * TakeChosenPath. OnOkCommand fills the other options from the control values; DoModal does not
 * call it, so that step lies with whoever runs the dialog.
 */
#include "console/reports/export/export_file_dialogs.h"

#include "console/reports/export/export_options_logic.h"
#include "console/common/messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace reports::exporting {

namespace {

// Guards g_runner, which SetRunner swaps and DoModal copies.
std::mutex g_runnerLock;
CExportFileDialog::Runner g_runner;

std::string Cut(const std::string& s, size_t max) {
    return s.size() > max ? s.substr(0, max) : s;
}

}  // namespace

// Without a slash the whole path is the name; a path that ends in a slash gives an empty name.
std::string PathFileName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/tmp/out.html" gives "/tmp", "/out.html" gives "/", and "out.html" gives an empty text.
std::string PathFolder(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

CExportFileDialog::CExportFileDialog(std::string extension)
    : text::CMLFileDialog(false, std::move(extension), {}, text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt) {}

bool CExportFileDialog::OnFileNameOK(const std::string& path) {
    const std::string folder = PathFolder(path);
    std::error_code error;
    // The error_code overload does not throw; a folder that cannot be queried counts as missing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        Ask(text::FormatSectionText("REPORTS.ExportOpt", "IDOptNoFolder", {folder}),
            radurad::mb::kOk | radurad::mb::kIconWarning);
        // True refuses the path, the opposite of what the method's name suggests.
        return true;
    }
    return text::CMLFileDialog::OnFileNameOK(path);
}

CHtmlExportFileDialog::CHtmlExportFileDialog() : CExportFileDialog("html") {}

CExportFileDialog::Runner CExportFileDialog::SetRunner(Runner runner) {
    std::lock_guard lock(g_runnerLock);
    Runner before = std::move(g_runner);
    g_runner = std::move(runner);
    return before;
}

int CExportFileDialog::DoModal(const Runner& runner) {
    Runner run = runner;
    if (!run) {
        // The runner is copied under the lock and called after its release, so an open dialog does
        // not block SetRunner, and a runner may call SetRunner itself.
        std::lock_guard lock(g_runnerLock);
        run = g_runner;
    }
    if (!run) return radurad::mb::kIdCancel;
    const int result = run(*this);
    if (result != radurad::mb::kIdOk) return radurad::mb::kIdCancel;
    TakeChosenPath(PathFileName(GetPathName()), PathFolder(GetPathName()));
    return radurad::mb::kIdOk;
}

CHtmlExportFileDialog::Controls CHtmlExportFileDialog::InitialControls() const {
    Controls c;
    c.firstPage = "0";
    c.lastPage = "0";
    c.directoryName = m_options.directoryName;
    return c;
}

// The page numbers and allPages are stored before the check, so a refused range such as 5 to 3
// stays in the record while the later options keep their earlier values. With allPages set the
// same numbers pass.
bool CHtmlExportFileDialog::OnOkCommand(const Controls& controls) {
    // A field without a number reads as 0.
    m_options.firstPage = ParseUnsignedField(controls.firstPage).value_or(0);
    m_options.lastPage = ParseUnsignedField(controls.lastPage).value_or(0);
    m_options.allPages = controls.allPages;
    if (!m_options.allPages && m_options.firstPage > m_options.lastPage) {
        Ask(kInvalidHtmlPageRange, radurad::mb::kOk);
        return false;
    }
    m_options.pageNavigator = controls.pageNavigator;
    m_options.separatePages = controls.separatePages;
    m_options.directoryName = Cut(controls.directoryName, kDirectoryNameMax);
    return true;
}

void CHtmlExportFileDialog::TakeChosenPath(std::string baseName, std::string folder) {
    m_options.baseFileName = std::move(baseName);
    m_options.folder = std::move(folder);
}

CXmlExportFileDialog::CXmlExportFileDialog() : CExportFileDialog("xml") {
    m_options.validationType = text::GetSectionText("REPORTS.ExportOptXML", "IDOptXMLValidationNone");
}

void CXmlExportFileDialog::OnOkCommand(const std::string& validationType, const std::string& directoryName) {
    m_options.validationType = Cut(validationType, kDirectoryNameMax);
    m_options.directoryName = Cut(directoryName, kDirectoryNameMax);
}

void CXmlExportFileDialog::TakeChosenPath(std::string baseName, std::string folder) {
    m_options.baseFileName = std::move(baseName);
    m_options.folder = std::move(folder);
}

}  // namespace reports::exporting
