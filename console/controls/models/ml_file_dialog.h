// The console's open and save dialog without its window: the ten texts it
// shows from the language file, its flags, its title, the filter parsed from
// the "text|pattern|...||" form, and the check of a chosen file (a file that
// must exist, the overwrite question). The Qt layer (qt/ml_file_dialog_qt.h)
// shows a QFileDialog for it and asks the check before it accepts a choice;
// tests run the dialog through a runner of their own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace radurad {
class MessageBoxService;
}

namespace text {

// Flags of the dialog, with the values of the system's file dialog.
namespace ofn {
constexpr uint32_t kReadOnly = 0x1;
constexpr uint32_t kOverwritePrompt = 0x2;
constexpr uint32_t kHideReadOnly = 0x4;
constexpr uint32_t kNoChangeDir = 0x8;
constexpr uint32_t kAllowMultiSelect = 0x200;
constexpr uint32_t kPathMustExist = 0x800;
constexpr uint32_t kFileMustExist = 0x1000;
constexpr uint32_t kExplorer = 0x80000;
}  // namespace ofn

// One entry of a filter: its text and its patterns ("*.bkp", "*.*").
struct FileFilter {
    std::string text;
    std::vector<std::string> patterns;
    bool operator==(const FileFilter&) const = default;
};

// Parses "text|patterns|text|patterns||" (patterns separated by ';'); a zero
// character separates as '|' does. An entry without patterns ends the list.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);
// A filter entry in Qt's name-filter form: "text (*.a *.b)"; a text that
// already ends with its patterns in parentheses is not given them twice.
std::string ToNameFilter(const FileFilter& filter);
// Any filter string of the console in Qt's form for QFileDialog: the
// "text|patterns|...||" form becomes "text (patterns);;text (patterns)"; a
// filter without '|' is Qt's form already and is returned as it is.
std::string ToQtFileFilter(std::string_view filter);

class CMLFileDialog {
public:
    // Indexes of the ten texts, in the order they are looked up.
    enum TextIndex {
        kReadOnlyText = 0,   // IDFileDialog1: read-only check box
        kFileTypeText = 1,   // IDFileDialog2: file-type label
        kLookInText = 2,     // IDFileDialog3: look-in label
        kFileNameText = 3,   // IDFileDialog4: file-name label
        kSaveText = 4,       // IDFileDialog7: OK button and title of a save dialog
        kOpenText = 5,       // IDFileDialog8: OK button and title of an open dialog
        kCancelText = 6,     // IDFileDialog5: Cancel button
        kHelpText = 7,       // IDFileDialog6: Help button
        kOverwriteText = 8,  // IDFileDialog9: "%s" the path
        kMissingText = 9,    // IDFileDialog10: "%s" the path
        kTextCount = 10,
    };
    static constexpr const char* kTextKeys[kTextCount] = {
        "IDFileDialog1", "IDFileDialog2", "IDFileDialog3", "IDFileDialog4", "IDFileDialog7",
        "IDFileDialog8", "IDFileDialog5", "IDFileDialog6", "IDFileDialog9", "IDFileDialog10"};

    // The arguments of the system's file dialog. The texts are looked up
    // here. The dialog asks the overwrite question itself, so that flag is
    // taken out of the flags; the Explorer flag is set.
    CMLFileDialog(bool open, std::string defaultExtension = {}, std::string fileName = {},
                  uint32_t flags = ofn::kHideReadOnly | ofn::kOverwritePrompt, std::string_view filter = {});
    virtual ~CMLFileDialog();
    CMLFileDialog(const CMLFileDialog&) = delete;
    CMLFileDialog& operator=(const CMLFileDialog&) = delete;

    bool IsOpenDialog() const { return m_open; }
    const std::string& Text(int index) const { return m_texts[index]; }

    uint32_t Flags() const { return m_flags; }
    // Adds the caller's flags, the overwrite flag again excepted.
    void AddFlags(uint32_t flags) { m_flags |= flags & ~ofn::kOverwritePrompt; }
    bool FileMustExist() const { return m_flags & ofn::kFileMustExist; }
    bool ShowsReadOnly() const { return !(m_flags & ofn::kHideReadOnly); }
    // The read-only check box's state (shown only without kHideReadOnly).
    bool GetReadOnlyPref() const { return m_flags & ofn::kReadOnly; }
    void SetReadOnlyPref(bool set) { m_flags = set ? m_flags | ofn::kReadOnly : m_flags & ~ofn::kReadOnly; }

    void SetTitle(std::string title) { m_title = std::move(title); }
    const std::string& Title() const { return m_title; }
    // The title shown: the caller's, or the open / save text.
    std::string ShownTitle() const;
    std::string OkText() const { return m_texts[m_open ? kOpenText : kSaveText]; }

    void SetFilter(std::string_view filter) { m_filters = ParseFileFilter(filter); }
    const std::vector<FileFilter>& Filters() const { return m_filters; }
    const std::string& DefaultExtension() const { return m_defaultExtension; }

    // The proposed name before the dialog runs, the chosen path after it.
    void SetFileName(std::string name) { m_fileName = std::move(name); }
    const std::string& GetPathName() const { return m_fileName; }

    // Message boxes of the check; without one the process-wide service set
    // with SetDefaultMessageBoxService, without that nothing is asked (an
    // existing file is then not overwritten).
    void SetMessageBoxService(radurad::MessageBoxService* boxes) { m_boxes = boxes; }
    radurad::MessageBoxService* MessageBoxes() const;
    static void SetDefaultMessageBoxService(radurad::MessageBoxService* boxes);

    // A choice the user confirmed: the default extension is added to a name
    // without one, then the check runs. True when the dialog may close with
    // it (the path is then GetPathName()).
    bool TryAccept(const std::string& path);
    // The check of a chosen path; true keeps the dialog open. An open dialog
    // with the must-exist flag refuses a missing file with text 10; a save
    // dialog asks text 9 before an existing file is overwritten.
    virtual bool OnFileNameOK(const std::string& path);

    // Runs the dialog through `runner`, else the process-wide runner: 1 (OK)
    // with the chosen path, 2 (Cancel). Without either (no window system)
    // it returns 2.
    using Runner = std::function<int(CMLFileDialog&)>;
    int DoModal(const Runner& runner = {});
    // The process-wide runner (the Qt program installs its file dialog);
    // returns the one it replaces.
    static Runner SetRunner(Runner runner);

    // The tool-tip texts of the dialog's four navigation buttons (section
    // "MESSAGEBOX": back to the last folder, up one level, new folder, view).
    static std::array<std::string, 4> LoadToolTipTexts();

protected:
    // Shows a box through the service; 0 when there is none.
    int Ask(const std::string& text, uint32_t type) const;

private:
    bool m_open;
    std::string m_defaultExtension;
    std::string m_fileName;
    uint32_t m_flags;
    std::vector<FileFilter> m_filters;
    std::string m_title;
    std::array<std::string, kTextCount> m_texts;
    radurad::MessageBoxService* m_boxes = nullptr;
};

// The prompt of an audio file: it also refuses a wave file whose format the
// unit does not take ("IDMultimediaFileDialog.40" of section "OSTRELL").
class CMLMultimediaFileDialog : public CMLFileDialog {
public:
    using CMLFileDialog::CMLFileDialog;
    // Whether the unit takes a file's format; no value when no multimedia
    // codec is offered (every file is then taken). The default asks the
    // console's core object.
    using FormatCheck = std::function<std::optional<bool>(const std::string& path)>;
    void SetFormatCheck(FormatCheck check) { m_check = std::move(check); }
    // The check of the dialogs given none; the console's core object
    // (console/shell/core_link.cpp) sets it when it is made. Returns the
    // check it replaces.
    static FormatCheck SetDefaultFormatCheck(FormatCheck check);
    bool OnFileNameOK(const std::string& path) override;

private:
    FormatCheck m_check;
};

}  // namespace text
