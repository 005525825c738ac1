#include "console/trace/qt/command_dialog.h"

#include "console/shell/qt/window_help.h"
#include "console/document/raduraddoc.h"
#include "console/document/trace_operations.h"
#include "console/controls/qt/folder_chooser.h"
#include "console/shell/app_commands.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/qt/qt_message_target.h"
#include "console/common/shell_text.h"
#include "console/trace/command_log.h"
#include "console/controls/models/text_ops.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/translate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTextBlock>
#include <QVBoxLayout>

#include <filesystem>

namespace radurad::trace {

namespace {
// The help ids of the command console's Help item and of the log folder dialog.
constexpr uint32_t kCommandConsoleHelp = 32970;
constexpr uint32_t kCommandLogDialogHelp = 225;
constexpr uint32_t kCommandWindowHelpId = 208;  // the window's resource id: F1 over it
// The window's command profile and the commands of its menu.
const std::string kCommandProfile = "CommandDlg";
// These numbers are both the command ids of the menu actions and, behind "cmd", their object
// names: cmd32861 is the log folder action.
constexpr int kCmdLogFolder = 32861;
constexpr int kCmdCut = 32862;
constexpr int kCmdCopy = 32863;
constexpr int kCmdPaste = 32864;
constexpr int kCmdSelectAll = 32865;
constexpr int kCmdDelete = 32866;
constexpr int kCmdClose = 32867;
constexpr int kCmdAbout = 32969;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
// Unit texts are single bytes; the pane shows them as Latin-1.
QString FromUnit(const std::string& s) {
    // The size is passed so that a zero byte does not end the text early. Each byte becomes one
    // character, so byte 233 shows as U+00E9 and InputText turns it back into 233.
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

// ---------------------------------------------------------------- pane

ConsoleEdit::ConsoleEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("consolePane");
    QFont mono("Courier New", 10);
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    setStyleSheet("QPlainTextEdit { background: black; color: rgb(233,233,233); }");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab reaches keyPressEvent, which drops it, instead of moving the focus.
    setTabChangesFocus(false);
    // The pane's own writes are never taken back.
    setUndoRedoEnabled(false);
}

// Appends at the end wherever the caret stands, then moves m_inputStart behind the new text, so
// unsent input in front of it becomes protected too. The new start is read from the cursor and not
// computed from the text's length, because a CR LF pair becomes a single line break: "OK", CR LF
// and "> " written to an empty pane give 5, not 6.
void ConsoleEdit::WriteProtected(const QString& text) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    m_inputStart = c.position();
    setTextCursor(c);
    ensureCursorVisible();
}

// Puts text into the input line as if typed. A caret or selection that begins in the protected
// part goes to the end first, which also drops the selection, so insertText cannot replace
// protected text. A selection inside the input is replaced.
void ConsoleEdit::TypeInput(const QString& text) {
    QTextCursor c = textCursor();
    if (c.selectionStart() < m_inputStart) c.movePosition(QTextCursor::End);
    c.insertText(text);
    setTextCursor(c);
}

// Takes everything from m_inputStart to the end of the document, wherever the caret is.
// selectedText gives a line break as U+2029, not as a line feed.
QString ConsoleEdit::InputText() const {
    QTextCursor c(document());
    c.setPosition(m_inputStart);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    return c.selectedText();
}

// Without a selection, selectionStart is the caret, so one test serves both cases. With
// m_inputStart at 12, a caret at 12 is inside and one at 11 outside; a selection from 8 to 15
// counts as outside because it touches protected text.
bool ConsoleEdit::IsSelectionOutsideInput() const {
    return textCursor().selectionStart() < m_inputStart;
}

void ConsoleEdit::PasteClipboard() {
    if (!m_pane || IsSelectionOutsideInput()) return;
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty()) m_pane->Paste(text.toLatin1().toStdString());
    ShowBusy();
}

void ConsoleEdit::insertFromMimeData(const QMimeData* source) {
    // Dropped or pasted text is fed line by line like a paste.
    if (m_pane && source->hasText() && !IsSelectionOutsideInput())
        m_pane->Paste(source->text().toLatin1().toStdString());
    ShowBusy();
}

void ConsoleEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The console window shows its own menu.
    e->ignore();
}

void ConsoleEdit::keyPressEvent(QKeyEvent* e) {
    if (!m_pane) return;
    const int key = e->key();
    // A command is with the unit, or a paste is being fed: typing, Enter and
    // Escape have no effect until it ends; the pane shows that it is busy.
    if (!m_pane->AcceptsInput()) {
        ShowBusy();
        return;
    }
    const auto mods = e->modifiers();
    if (mods & Qt::ControlModifier) {
        switch (key) {
            case Qt::Key_C:
            case Qt::Key_Insert:
                copy();
                return;
            case Qt::Key_A:
            case Qt::Key_End:
            case Qt::Key_Home:
            case Qt::Key_Left:
            case Qt::Key_Right:
                QPlainTextEdit::keyPressEvent(e);
                return;
            default:
                break;
        }
    }
    if (mods & Qt::ControlModifier) {
        switch (key) {
            case Qt::Key_X:
                if (!IsSelectionOutsideInput()) cut();
                return;
            case Qt::Key_V:
                PasteClipboard();
                return;
            case Qt::Key_D:
            case Qt::Key_Z:
                if (CConsolePane::Trim(InputText().toStdString()).empty()) Q_EMIT closeRequested();
                return;
            default:
                return;
        }
    }
    // Alt+Backspace is an undo on some desktops: it would take back the
    // pane's own writes.
    if ((mods & Qt::AltModifier) && key == Qt::Key_Backspace) return;
    if ((mods & Qt::ShiftModifier) && key == Qt::Key_Insert) {
        PasteClipboard();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Only Enter in the input line sends it.
        if (IsSelectionOutsideInput()) return;
        moveCursor(QTextCursor::End);
        m_pane->OnEnter();
        ShowBusy();
        return;
    }
    const bool edits = !e->text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (edits) {
        QTextCursor c = textCursor();
        if (c.selectionStart() < m_inputStart) {
            if (c.hasSelection() || key == Qt::Key_Backspace || key == Qt::Key_Delete) return;
            moveCursor(QTextCursor::End);
        } else if (key == Qt::Key_Backspace && !c.hasSelection() && c.position() <= m_inputStart) {
            return;  // the prompt stays
        }
        if (key == Qt::Key_Tab) return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void ConsoleEdit::ShowBusy() {
    const bool busy = m_pane && !m_pane->AcceptsInput();
    if (busy == m_showsBusy) return;
    m_showsBusy = busy;
    setCursorWidth(busy ? 0 : 1);
    if (busy)
        viewport()->setCursor(Qt::BusyCursor);
    else
        viewport()->setCursor(Qt::IBeamCursor);
}

// ---------------------------------------------------------------- window

CommandDialog::CommandDialog(CRaduradDoc& doc, QWidget* parent, std::function<void()> about)
    : QDialog(parent), m_doc(doc), m_about(std::move(about)) {
    setObjectName("commandDialog");
    setProperty(kHelpIdProperty, kCommandWindowHelpId);
    setWindowTitle(QStringLiteral("Command Console"));
    ::text::TranslateDialog(this, "DIALOGS.IDD_COMMAND");
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &m_start);
    m_logFolder = StoredCommandLogFolder();
    m_target = std::make_unique<QtMessageTarget>([this](uint32_t msg, uintptr_t, intptr_t lparam) -> intptr_t {
        if (msg == kConsoleAnswerMessage && lparam != 0) {
            m_pane.CommandFinished(ConsoleCommandAnswer());
            m_edit->ShowBusy();
        }
        return 0;
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    bar->setObjectName("commandMenuBar");
    m_edit = new ConsoleEdit(this);
    m_edit->SetPane(&m_pane);
    QMenu* file = bar->addMenu(QString());
    QMenu* edit = bar->addMenu(QString());
    QMenu* help = bar->addMenu(QString());

    // The menu's commands; their texts come from the menu translation below.
    const auto command = [this](QMenu* menu, int id, const char* fallbackKey, auto&& slot) {
        QAction* a = menu->addAction(Q(fallbackKey ? T(fallbackKey) : std::string()));
        connect(a, &QAction::triggered, this, slot);
        a->setObjectName(QString("cmd%1").arg(id));
        ::text::SetCommandId(a, id);
        return a;
    };
    QAction* logFolder = command(file, kCmdLogFolder, "IDMessage1CommandDlg_06", [this] { ChooseLogFolder(); });
    m_close = command(file, kCmdClose, "IDMessage1CommandDlg_07", [this] { reject(); });
    QAction* selectAll = command(edit, kCmdSelectAll, "IDMessage1CommandDlg_05", [this] { m_edit->selectAll(); });
    edit->addSeparator();
    QAction* cut = command(edit, kCmdCut, "IDMessage1CommandDlg_01", [this] {
        if (m_pane.AcceptsInput() && !m_edit->IsSelectionOutsideInput()) m_edit->cut();
    });
    QAction* copy = command(edit, kCmdCopy, "IDMessage1CommandDlg_02", [this] { m_edit->copy(); });
    QAction* paste = command(edit, kCmdPaste, "IDMessage1CommandDlg_03", [this] {
        if (m_pane.AcceptsInput()) m_edit->PasteClipboard();
    });
    QAction* clear = command(edit, kCmdDelete, "IDMessage1CommandDlg_04", [this] {
        if (m_pane.AcceptsInput() && !m_edit->IsSelectionOutsideInput()) m_edit->textCursor().removeSelectedText();
    });
    command(help, kCommandConsoleHelp, nullptr, [] { ShowContextHelp(kCommandConsoleHelp, false); });
    help->addSeparator();
    command(help, kCmdAbout, nullptr, [this] {
        // The main window's About box, as its own Help menu shows it.
        if (m_about)
            m_about();
        else
            QtMessageBoxService(this).Show(AboutText(), mb::kOk | mb::kIconInformation);
    });

    // The window's own command profile: its menu commands, the translated
    // texts of the standard edit commands, then the menu's texts and status
    // prompts from the language file.
    ::text::CommandManager::instance().RemoveProfile(kCommandProfile);
    ::text::BindCommands(bar, kCommandProfile);
    ::controls::SetupEditCommandTexts(kCommandProfile);
    int counter = 0;
    ::text::TranslateMenuForProfile(bar, "MENU.IDR_MENU_COMMAND", kCommandProfile, &counter, false);

    // The edit commands follow the selection and the clipboard.
    const auto update = [this, cut, copy, paste, clear] {
        const bool selected = m_edit->textCursor().hasSelection();
        const bool inInput = !m_edit->IsSelectionOutsideInput();
        cut->setEnabled(selected && inInput);
        clear->setEnabled(selected && inInput);
        copy->setEnabled(selected);
        paste->setEnabled(inInput && !QApplication::clipboard()->text().isEmpty());
    };
    connect(edit, &QMenu::aboutToShow, this, update);
    connect(m_edit, &QPlainTextEdit::customContextMenuRequested, this,
            [this, update, cut, copy, paste, clear, selectAll, logFolder](const QPoint& at) {
                update();
                // The same commands under the context menu's own texts.
                QMenu context(this);
                const auto item = [&context](QAction* command, const char* key) {
                    QAction* a = context.addAction(Q(T(key)), command, &QAction::trigger);
                    a->setEnabled(command->isEnabled());
                    a->setObjectName(command->objectName());
                };
                item(cut, "IDMessage1CommandDlg_01");
                item(copy, "IDMessage1CommandDlg_02");
                item(paste, "IDMessage1CommandDlg_03");
                item(clear, "IDMessage1CommandDlg_04");
                context.addSeparator();
                item(selectAll, "IDMessage1CommandDlg_05");
                context.addSeparator();
                item(logFolder, "IDMessage1CommandDlg_06");
                item(m_close, "IDMessage1CommandDlg_07");
                // The rest of a Shift+F10 stroke that opened the menu is kept
                // away from it until the next fresh key.
                m_shiftF10.Arm();
                ::controls::TrackPopupMenuEx(&context, m_edit->mapToGlobal(at), this, false, false);
                m_shiftF10.Disarm();
            });
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_edit, &ConsoleEdit::closeRequested, this, &CommandDialog::reject);

    layout->setMenuBar(bar);
    layout->addWidget(m_edit, 1);
    resize(640, 420);
    m_pane.Initialize();
    m_edit->setFocus();
}

CommandDialog::~CommandDialog() {
    // An answer that comes after the window has gone finds nobody.
    if (m_target) m_target->close();
}

void CommandDialog::WriteText(const std::string& text) {
    m_edit->WriteProtected(FromUnit(text));
}

void CommandDialog::TypeInput(const std::string& text) {
    m_edit->TypeInput(FromUnit(text));
}

std::string CommandDialog::InputText() const {
    return m_edit->InputText().toLatin1().toStdString();
}

// If sending fails, no answer will come, so the command is ended at once with an error text;
// otherwise the pane would wait and the window could not close.
void CommandDialog::SendToUnit(const std::string& commandLine) {
    // The line goes to the unit as data; the answer comes back as message 1130.
    if (!m_doc.SendConsoleCommand(m_target.get(), commandLine)) m_pane.CommandFinished(T("IDCmmandsErr1"));
}

// Affects only the menu action. Other ways of closing are held back by the IsIdle tests in reject
// and done.
void CommandDialog::EnableClose(bool on) {
    m_close->setEnabled(on);
}

// Cancel changes nothing. The dialog's OK accepts any existing path, even a file, so the folder
// test is made here; an empty text or a file falls back to the stored folder, not to the one
// chosen earlier in this window. The choice is stored only when WriteLog runs.
void CommandDialog::ChooseLogFolder() {
    CCommandLogDlg dialog(m_logFolder, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string chosen = dialog.Folder();
    std::error_code ec;
    if (!chosen.empty() && std::filesystem::is_directory(chosen, ec))
        m_logFolder = chosen;
    else
        m_logFolder = StoredCommandLogFolder();
}

// ---------------------------------------------------------------- log folder

CCommandLogDlg::CCommandLogDlg(const std::string& folder, QWidget* parent) : QDialog(parent) {
    setObjectName("CommandLogDialog");
    setWindowTitle(QStringLiteral("Command Console Log Folder"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Folder for the command console logs:"), this);
    ::text::SetControlId(label, 6065);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    m_folder = new QLineEdit(Q(folder), this);
    m_folder->setObjectName("LogFolder");
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_browse->setObjectName("Browse");
    ::text::SetControlId(m_browse, 1007);
    // Keeps Enter in the folder line from pressing Browse.
    m_browse->setAutoDefault(false);
    row->addWidget(m_folder, 1);
    row->addWidget(m_browse);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    const std::pair<QDialogButtonBox::StandardButton, int> ids[] = {
        {QDialogButtonBox::Ok, 1}, {QDialogButtonBox::Cancel, 2}, {QDialogButtonBox::Help, 9}};
    // Same order as ids, since one index serves both arrays. The English texts and control ids are
    // set before TranslateDialog goes over the dialog.
    const char* english[] = {"OK", "Cancel", "Help"};
    for (int i = 0; i < 3; ++i) {
        buttons->button(ids[i].first)->setText(QString::fromUtf8(english[i]));
        ::text::SetControlId(buttons->button(ids[i].first), ids[i].second);
    }
    layout->addWidget(buttons);
    ::text::TranslateDialog(this, "DIALOGS.IDD_COMMAND_LOG");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowContextHelp(kCommandLogDialogHelp, false); });
    connect(m_browse, &QPushButton::clicked, this, &CCommandLogDlg::Browse);
    resize(460, sizeHint().height());
}

// Blanks around the path are dropped, so a text of blanks only counts as empty.
std::string CCommandLogDlg::Folder() const {
    return m_folder->text().trimmed().toStdString();
}

void CCommandLogDlg::Browse() {
    ::reports::CBrowseForFolder chooser;
    chooser.prompt = T("IDMessageCommandLogDlgCpp00");
    chooser.path = Folder();
    chooser.captionFlag = true;
    chooser.caption = T("IDMessageBrowseForFolder");
    if (chooser.Browse(this)) m_folder->setText(Q(chooser.GetPath()));
}

// Holds the dialog open, with the focus back in the field, if a non-empty path does not exist. An
// empty one passes, and ChooseLogFolder deals with it.
void CCommandLogDlg::accept() {
    const std::string folder = Folder();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        QtMessageBoxService(this).Show(T("IDMessageCommandLogDlgCpp01"), mb::kOk);
        m_folder->setFocus();
        return;
    }
    QDialog::accept();
}

void CommandDialog::reject() {
    // The window cannot close while a command is with the unit.
    if (!m_pane.IsIdle()) return;
    // The base class calls done, which is overridden below, so this path writes the log as well.
    QDialog::reject();
}

// Tests IsIdle itself because it can be called without reject. The log is written before the base
// class ends the dialog.
void CommandDialog::done(int result) {
    if (!m_pane.IsIdle()) return;
    WriteLog();
    QDialog::done(result);
}

void CommandDialog::WriteLog() {
    if (m_logWritten) return;
    // Set before anything is written, so that a further call, even while the warning is open, does
    // not write a second log.
    m_logWritten = true;
    StoreCommandLogFolder(m_logFolder);
    // Takes the whole pane, prompts and unsent input included. The folder has already been stored,
    // so the choice survives even if this returns a warning.
    const std::string warning = WriteCommandLog(m_logFolder, m_start, m_edit->toPlainText().toLatin1().toStdString());
    if (!warning.empty()) QtMessageBoxService().Show(warning, mb::kOk | mb::kIconWarning);
}

}  // namespace radurad::trace
