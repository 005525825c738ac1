// The save dialogs of the HTML and XML exports without their windows: the
// options record each hands to the export routine, what OK takes from the
// controls (the HTML page-range check), and the split of the chosen path
// into base file name and folder. The name check and the overwrite question
// are those of the console's file dialog.
#pragma once

#include "console/reports/export/export_types.h"
#include "console/controls/models/ml_file_dialog.h"

#include <functional>
#include <string>
#include <string_view>

namespace reports::exporting {

// The message of an HTML page range whose first page lies behind its last.
inline constexpr const char* kInvalidHtmlPageRange = "Invalid Page Range.";
// The directory name keeps this many characters.
inline constexpr size_t kDirectoryNameMax = 99;

class CExportFileDialog : public text::CMLFileDialog {
public:
    // A name typed without an extension gets `extension`.
    explicit CExportFileDialog(std::string extension);

    // A path whose folder does not exist is refused with a message naming
    // the folder; then the console file dialog's checks.
    bool OnFileNameOK(const std::string& path) override;

    // The folder the dialog starts in (empty: where it starts by itself).
    void SetInitialFolder(std::string folder) { m_initialFolder = std::move(folder); }
    const std::string& InitialFolder() const { return m_initialFolder; }

    // Runs the dialog through `runner`, else the process-wide runner of the
    // export file dialogs: 1 (OK) with the chosen path, 2 (Cancel). Without
    // either it returns 2. On OK the path is split into the options' base
    // file name and folder.
    using Runner = std::function<int(CExportFileDialog&)>;
    int DoModal(const Runner& runner = {});
    static Runner SetRunner(Runner runner);

    virtual bool IsHtml() const = 0;

protected:
    virtual void TakeChosenPath(std::string baseName, std::string folder) = 0;

private:
    std::string m_initialFolder;
};

class CHtmlExportFileDialog : public CExportFileDialog {
public:
    CHtmlExportFileDialog();
    bool IsHtml() const override { return true; }

    // The state of the option controls when OK is pressed.
    struct Controls {
        bool allPages = true;
        std::string firstPage;
        std::string lastPage;
        bool pageNavigator = true;
        bool separatePages = true;
        std::string directoryName;
    };
    // The controls at opening: "All", both boxes ticked, pages 0 and the
    // record's directory name.
    Controls InitialControls() const;
    // OK: takes the page numbers and, when the range is sound, the other
    // options; false (the message shown) keeps the dialog open.
    bool OnOkCommand(const Controls& controls);

    HtmlExportOptions m_options;

protected:
    void TakeChosenPath(std::string baseName, std::string folder) override;
};

class CXmlExportFileDialog : public CExportFileDialog {
public:
    CXmlExportFileDialog();
    bool IsHtml() const override { return false; }

    // OK: takes the validation type and the directory name.
    void OnOkCommand(const std::string& validationType, const std::string& directoryName);

    XmlExportOptions m_options;

protected:
    void TakeChosenPath(std::string baseName, std::string folder) override;
};

// The file-name part and the folder part of a path.
std::string PathFileName(std::string_view path);
std::string PathFolder(std::string_view path);

}  // namespace reports::exporting
