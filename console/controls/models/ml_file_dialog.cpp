/*
 * Turns filter strings into entries Qt can show, and decides whether a chosen file path may be
 * accepted. A dialog object holds the settings and texts, while a runner passed to DoModal, or
 * else the process-wide one, does the showing. A confirmed choice goes through TryAccept, which
 * completes the name and calls the virtual OnFileNameOK, where the multimedia dialog adds its
 * format check. The process-wide runner, message box service and format check share one lock, held
 * only while they are read or replaced and not while they are called.
 */
#include "console/controls/models/ml_file_dialog.h"

#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"


#include <mutex>
#include <utility>
#include <sys/stat.h>

namespace text {

namespace {

// Not recursive: code that holds it must not call MessageBoxes, SetRunner or anything else here
// that locks it again.
std::mutex g_lock;
CMLFileDialog::Runner g_runner;
radurad::MessageBoxService* g_boxes = nullptr;

// Made on first use: the core object sets it while the program's statics
// are made.
CMLMultimediaFileDialog::FormatCheck& DefaultFormatCheck() {
    static CMLMultimediaFileDialog::FormatCheck check;
    return check;
}

// A directory counts as absent, and so does a path that stat fails on for whatever reason.
bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The dot must belong to the last path part: in "/a.b/report" the dot at 2 lies before the slash
// at 4, so there is no extension. A dot directly after the last slash, as in "/a/.bkp", does not
// count either.
bool HasExtension(const std::string& path) {
    const size_t name = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (name == std::string::npos || dot > name + 1);
}

std::string Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Runs one step past the end so that the last field is closed without a separator.
    // "Text|*.a;*.b||" gives "Text", "*.a;*.b" and two empty fields, and the empty pair stops the
    // loop below. A text left without a partner is dropped.
    for (size_t i = 0; i <= filter.size(); ++i)
        if (i == filter.size() || filter[i] == '|' || filter[i] == '\0') {
            fields.push_back(filter.substr(start, i - start));
            start = i + 1;
        }
    std::vector<FileFilter> out;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty() || fields[i + 1].empty()) break;  // "||" ends the list
        FileFilter f;
        f.text = std::string(fields[i]);
        std::string_view patterns = fields[i + 1];
        size_t from = 0;
        for (size_t j = 0; j <= patterns.size(); ++j)
            if (j == patterns.size() || patterns[j] == ';') {
                std::string p = Trim(patterns.substr(from, j - from));
                if (!p.empty()) f.patterns.push_back(std::move(p));
                from = j + 1;
            }
        // A pattern field of only blanks and semicolons ends the list as an empty one does.
        if (f.patterns.empty()) break;
        out.push_back(std::move(f));
    }
    return out;
}

std::string ToNameFilter(const FileFilter& filter) {
    std::string joined;
    for (const std::string& p : filter.patterns) joined += (joined.empty() ? "" : " ") + p;
    std::string text = filter.text;
    // "Parameter files (*.bkp)" already names its patterns: Qt reads the
    // last parenthesised part, so it is given once, in its own spelling.
    std::string semicolons;
    for (const std::string& p : filter.patterns) semicolons += (semicolons.empty() ? "" : ";") + p;
    // Both spellings are tried: "Files (*.a;*.b)" matches the semicolon form, loses that tail and
    // comes back as "Files (*.a *.b)".
    for (const std::string& shown : {joined, semicolons}) {
        const std::string tail = "(" + shown + ")";
        if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
            text.erase(text.size() - tail.size());
            text = Trim(text);
            break;
        }
    }
    return text + " (" + joined + ")";
}

std::string ToQtFileFilter(std::string_view filter) {
    // The length 2 is given explicitly because a view built from the literal alone would stop
    // before the zero character.
    if (filter.find_first_of(std::string_view("|\0", 2)) == std::string_view::npos) return std::string(filter);
    std::string out;
    for (const FileFilter& f : ParseFileFilter(filter)) out += (out.empty() ? "" : ";;") + ToNameFilter(f);
    return out;
}

CMLFileDialog::CMLFileDialog(bool open, std::string defaultExtension, std::string fileName, uint32_t flags,
                             std::string_view filter)
    : m_open(open),
      m_defaultExtension(std::move(defaultExtension)),
      m_fileName(std::move(fileName)),
      m_flags((flags | ofn::kExplorer) & ~ofn::kOverwritePrompt),
      m_filters(ParseFileFilter(filter)) {
    // These texts keep the language of construction, whereas OnFileNameOK looks its two messages
    // up when it needs them.
    for (int i = 0; i < kTextCount; ++i) m_texts[i] = GetTranslatedText(kTextKeys[i]);
}

CMLFileDialog::~CMLFileDialog() = default;

std::string CMLFileDialog::ShownTitle() const {
    return m_title.empty() ? OkText() : m_title;
}

radurad::MessageBoxService* CMLFileDialog::MessageBoxes() const {
    // The dialog's own service wins over the shared one. Neither is owned here, so both must
    // outlive their use.
    if (m_boxes) return m_boxes;
    std::lock_guard lk(g_lock);
    return g_boxes;
}

void CMLFileDialog::SetDefaultMessageBoxService(radurad::MessageBoxService* boxes) {
    std::lock_guard lk(g_lock);
    g_boxes = boxes;
}

int CMLFileDialog::Ask(const std::string& text, uint32_t type) const {
    radurad::MessageBoxService* boxes = MessageBoxes();
    return boxes ? boxes->Show(text, type) : 0;
}

// The default extension is given without its dot: "bkp" makes "report" into "report.bkp". The
// check sees the completed name, so the questions concern the file that will really be used, and a
// refusal leaves the stored name unchanged.
bool CMLFileDialog::TryAccept(const std::string& path) {
    if (path.empty()) return false;
    std::string chosen = path;
    // A name without an extension gets the default one (an open dialog keeps
    // a name that exists as it is).
    if (!m_defaultExtension.empty() && !HasExtension(chosen) && !(m_open && FileExists(chosen)))
        chosen += "." + m_defaultExtension;
    // True from the check means refused, the reverse of this method's own result.
    if (OnFileNameOK(chosen)) return false;
    m_fileName = chosen;
    return true;
}

bool CMLFileDialog::OnFileNameOK(const std::string& path) {
    const bool exists = FileExists(path);
    if (m_open) {
        if (FileMustExist() && !exists) {
            Ask(FormatTranslatedText(kTextKeys[kMissingText], {path}), radurad::mb::kOk | radurad::mb::kIconWarning);
            return true;
        }
        return false;
    }
    if (exists) {
        const int answer = Ask(FormatTranslatedText(kTextKeys[kOverwriteText], {path}),
                               radurad::mb::kYesNo | radurad::mb::kIconWarning);
        // Anything but Yes keeps the dialog open, including the 0 that Ask returns without a
        // service.
        return answer != radurad::mb::kIdYes;
    }
    return false;
}

int CMLFileDialog::DoModal(const Runner& given) {
    // Works on a copy, so the lock is released before the runner starts; the running dialog may
    // need that lock for its message boxes.
    Runner runner = given;
    if (!runner) {
        std::lock_guard lk(g_lock);
        runner = g_runner;
    }
    if (m_title.empty()) m_title = OkText();
    if (!runner) return radurad::mb::kIdCancel;
    // Every result other than OK is reported as Cancel.
    return runner(*this) == radurad::mb::kIdOk ? radurad::mb::kIdOk : radurad::mb::kIdCancel;
}

CMLFileDialog::Runner CMLFileDialog::SetRunner(Runner runner) {
    std::lock_guard lk(g_lock);
    std::swap(g_runner, runner);
    return runner;
}

std::array<std::string, 4> CMLFileDialog::LoadToolTipTexts() {
    static constexpr const char* keys[] = {"IDGoToLastFolderVisited", "IDUpOneLevel", "IDCreateNewFolder",
                                           "IDViewMenu"};
    std::array<std::string, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = GetSectionText("MESSAGEBOX", keys[i]);
    return out;
}

CMLMultimediaFileDialog::FormatCheck CMLMultimediaFileDialog::SetDefaultFormatCheck(FormatCheck check) {
    std::lock_guard lk(g_lock);
    return std::exchange(DefaultFormatCheck(), std::move(check));
}

bool CMLMultimediaFileDialog::OnFileNameOK(const std::string& path) {
    // The general check comes first, so a file it refuses gets no second message about its format.
    if (CMLFileDialog::OnFileNameOK(path)) return true;
    std::optional<bool> compatible;
    // A check set on this dialog replaces the shared one entirely, even when it returns no value.
    if (m_check) {
        compatible = m_check(path);
    } else {
        FormatCheck check;
        {
            std::lock_guard lk(g_lock);
            check = DefaultFormatCheck();
        }
        if (check) compatible = check(path);
    }
    // No value, whether from the check or because none is set, accepts the file; only a definite
    // false leads to the warning.
    if (!compatible || *compatible) return false;
    Ask(GetSectionText("OSTRELL", "IDMultimediaFileDialog.40"), radurad::mb::kOk | radurad::mb::kIconWarning);
    return true;
}

}  // namespace text
