// The command console: a modal window in which the user types command lines
// that the unit's command interpreter runs. Its pane writes a prompt, sends
// the typed line through the document and holds the Close command until the
// answer has come; keys typed meanwhile wait and then go to the next line.
// On closing the pane's text goes to a new log file in the chosen log folder.
#pragma once

#include "console/controls/qt/popup_menu.h"
#include "console/trace/console_pane.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <ctime>
#include <deque>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QPushButton;

namespace radurad {
class CRaduradDoc;
class QtMessageTarget;
}  // namespace radurad

namespace radurad::trace {

// The pane: only the text after the last prompt can be edited. While a
// command is with the unit (or a paste is being fed) the pane takes no keys
// and shows that it is busy: a busy pointer and no text cursor.
class ConsoleEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ConsoleEdit(QWidget* parent);
    void SetPane(CConsolePane* pane) { m_pane = pane; }

    void WriteProtected(const QString& text);
    void TypeInput(const QString& text);
    QString InputText() const;
    bool IsSelectionOutsideInput() const;
    void PasteClipboard();
    // Shows whether the pane takes input now.
    void ShowBusy();
    bool ShowsBusy() const { return m_showsBusy; }

Q_SIGNALS:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CConsolePane* m_pane = nullptr;
    int m_inputStart = 0;
    bool m_showsBusy = false;
};

// The log folder dialog: the folder typed or chosen with Browse; OK is
// refused while the text names no existing path (an empty text is taken:
// the caller then goes back to the stored folder).
class CCommandLogDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCommandLogDlg(const std::string& folder, QWidget* parent = nullptr);
    std::string Folder() const;
    QLineEdit* FolderEdit() const { return m_folder; }
    QPushButton* BrowseButton() const { return m_browse; }
    void Browse();
    void accept() override;

private:
    QLineEdit* m_folder;
    QPushButton* m_browse;
};

class CommandDialog : public QDialog, private ConsolePaneHost {
    Q_OBJECT
public:
    // about: the main window's About command; without one the About item
    // shows the version in a message box.
    CommandDialog(CRaduradDoc& doc, QWidget* parent, std::function<void()> about = {});
    ~CommandDialog() override;

    ConsoleEdit* Pane() { return m_edit; }
    CConsolePane& Logic() { return m_pane; }
    // The file the log went to on closing, empty before.
    const std::string& LogFolder() const { return m_logFolder; }
    // Armed while the context menu is open (a Shift+F10 that opened it does not
    // reach it).
    const ::controls::ShiftF10KeyFilter& ShiftF10Filter() const { return m_shiftF10; }

    void reject() override;
    void done(int result) override;

private:
    void WriteText(const std::string& text) override;
    void TypeInput(const std::string& text) override;
    std::string InputText() const override;
    void SendToUnit(const std::string& commandLine) override;
    void EnableClose(bool on) override;
    void ChooseLogFolder();
    void WriteLog();

    CRaduradDoc& m_doc;
    std::function<void()> m_about;
    CConsolePane m_pane{*this};
    ConsoleEdit* m_edit = nullptr;
    std::unique_ptr<QtMessageTarget> m_target;
    QAction* m_close = nullptr;
    ::controls::ShiftF10KeyFilter m_shiftF10;
    std::string m_logFolder;
    std::tm m_start{};
    bool m_logWritten = false;
};

}  // namespace radurad::trace
