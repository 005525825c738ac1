// The folder chooser of the console's dialogs: a directory-mode file dialog
// that preselects the caller's folder, shows the caller's prompt (and its
// caption when asked for), the console's OK, Cancel and new-folder texts, cannot be made
// narrower than its first minimum width plus 80 pixels, and gives the chosen
// folder's path. Only folders of the file system can be chosen.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QFileDialog;
class QWidget;

namespace reports {

class CBrowseForFolder {
public:
    CBrowseForFolder();
    virtual ~CBrowseForFolder() = default;

    // In: the folder to preselect (may be empty); out: the chosen folder.
    std::string path;
    // The text above the folders.
    std::string prompt;
    // When set, the caption replaces the chooser's own.
    bool captionFlag = false;
    std::string caption;
    const std::string& NewFolderText() const { return m_newFolderText; }

    // Runs the chooser modally; true when a folder was chosen (the path then
    // holds it), false when cancelled (the path unchanged).
    bool Browse(QWidget* owner);
    std::string GetPath() const { return path; }

    // Sets the chooser up as Browse does (tests look at it).
    void Configure(QFileDialog& dialog) const;
    // Tests answer the chooser here: given the configured dialog, the
    // folder chosen or nothing. Empty: the dialog runs.
    using Runner = std::function<bool(QFileDialog& dialog, QString& chosen)>;
    static void SetRunner(Runner runner);

private:
    std::string m_newFolderText;
};

}  // namespace reports
