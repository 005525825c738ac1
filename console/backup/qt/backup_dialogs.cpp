/*
 * Puts the console's backup and restore windows on screen and hands what the user enters there to
 * the callers that start the runs. The monitor works apart from the others: timers on the
 * user-interface thread poll the run's state, copy it into the widgets, and close the window when
 * the run ends, whatever button was pressed. The manual backup dialog checks its input in accept()
 * and stores a result only when every check has passed, while the restore dialog calls its runner
 * at each OK and stays open. The two share the last backup folder, which the first stores and the
 * second's file chooser opens in. The history dialog shows, exports and empties one store, and
 * loads its list again after emptying it.
 */
#include "console/backup/qt/backup_dialogs.h"
#include "console/shell/app_commands.h"
#include "console/common/qt/dialog_placement.h"

#include "console/controls/qt/folder_chooser.h"

#include "console/backup/catalogue.h"
#include "console/document/percent_helper.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/alt_table_ctrl.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/skin_button.h"
#include "console/controls/qt/text_controls.h"
#include "console/controls/models/ml_file_dialog.h"
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/shell/help_topics.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include "console/controls/qt/header_layout.h"
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace radurad {

namespace {

QString BackupDialogText(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}

// Returns the id of the button pressed, so a question compares the answer with mb::kIdYes, as
// ClearAsked does.
int BackupDialogBox(QWidget* parent, const std::string& text, uint32_t type) {
    return QtMessageBoxService(parent).Show(text, type);
}

// A long path in a field reads from its start (the drive and the folders)
// whenever the user is not typing in it; the whole path is in its tool tip.
void ShowPathFromStart(QLineEdit* field) {
    // The field may already hold a path when it comes here, and no signal will fire for that text,
    // so the tool tip and the cursor are first set by hand.
    field->setToolTip(field->text());
    field->setCursorPosition(0);
    // textChanged fires for typing and for setText alike. The focus test keeps the cursor where a
    // typing user has it: without it the cursor would jump to 0 after each key, and typing "ab"
    // would give "ba".
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& path) {
        field->setToolTip(path);
        if (!field->hasFocus()) field->setCursorPosition(0);
    });
    // Covers the changes skipped above because the field had the focus: on Enter or when the focus
    // leaves, the path reads from its start again.
    QObject::connect(field, &QLineEdit::editingFinished, field, [field] { field->setCursorPosition(0); });
}

}  // namespace

// ---------------------------------------------------------------- monitor

BackupMonitorDialog::BackupMonitorDialog(std::shared_ptr<BackupRun> run, QWidget* parent)
    : QDialog(parent), m_monitor(std::move(run)) {
    // Builds the widgets of both layouts once; ApplyLayout later only shows and hides them. The
    // order at the end matters: the texts are translated, the full size is measured, the timers
    // start, and the first Refresh fills everything in before the caller runs exec().
    setObjectName("BackupMonitor");
    setWindowTitle(QStringLiteral("Backup and restore"));
    setModal(true);
    // The run's picture stands at the left in both layouts.
    auto* outer = new QHBoxLayout(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName("MonitorIcon");
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon, nullptr, this).pixmap(iconSize, iconSize));
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    outer->addWidget(m_icon);
    auto* layout = new QVBoxLayout();
    outer->addLayout(layout, 1);
    // One label for each text of the run, at the same index as in Shown::texts, so ShowCurrent can
    // copy them by index.
    for (int i = 0; i < BackupRunState::kTextCount; ++i) {
        m_texts[i] = new QLabel(this);
        m_texts[i]->setObjectName(QString("MonitorText%1").arg(i));
        layout->addWidget(m_texts[i]);
    }
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName("MonitorElapsed");
    layout->addWidget(m_elapsed);
    // The notice while the unit prepares: what runs, the item being
    // prepared and the time waited (between blank lines), wait, the caution
    // in bold red, the power line.
    m_notice = new QWidget(this);
    m_notice->setObjectName("MonitorNotice");
    auto* notice = new QVBoxLayout(m_notice);
    notice->setSpacing(0);
    m_noticeFirst = new QLabel(m_notice);
    notice->addWidget(m_noticeFirst);
    // The height of one text line in the notice's font, used as the blank line above and below the
    // item being prepared, so the gaps follow the font size.
    const int line = m_noticeFirst->fontMetrics().height();
    notice->addSpacing(line);
    m_preparing = new QLabel(m_notice);
    m_preparing->setObjectName("MonitorPreparing");
    m_preparing->hide();
    notice->addWidget(m_preparing);
    notice->addSpacing(line);
    notice->addWidget(new QLabel(BackupDialogText("IDS_StaticBackup_cpp_Wait"), m_notice));
    auto* caution = new QLabel(BackupDialogText("IDS_StaticBackup_cpp_Caution"), m_notice);
    caution->setStyleSheet("color: #ff0000; font-weight: bold;");
    notice->addWidget(caution);
    notice->addWidget(new QLabel(BackupDialogText("IDS_StaticBackup_cpp_Power"), m_notice));
    layout->addWidget(m_notice);
    m_bar = new QProgressBar(this);
    layout->addWidget(m_bar);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName("MonitorCancel");
    ::text::SetControlId(m_cancel, 2);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &BackupMonitorDialog::Cancel);
    // Enter never ends the window: the run does.
    m_cancel->setAutoDefault(false);
    m_elapsed->setText(QString::fromStdString(m_monitor.ElapsedText()));
    ::text::TranslateDialogResource(this, "IDD_MONITOR_BACKUP");
    // The full size is the detail layout's.
    m_notice->hide();
    // Measured after the translation, so that translated captions count, and with the notice
    // hidden, because a layout leaves hidden widgets out of its hint. The width is at least 520: a
    // hint of 400 x 300 gives 520 x 300, one of 600 x 300 stays as it is.
    m_fullSize = sizeHint().expandedTo(QSize(520, 0));
    // The worker fills the run's state and this timer fetches it, so the widgets are touched on
    // the user-interface thread. Twenty looks a second cost little, since Update() reports nothing
    // while the state is unchanged.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &BackupMonitorDialog::Refresh);
    timer->start(50);
    auto* second = new QTimer(this);
    // With a tick handler set, the second is only announced here and counted when it comes back
    // through OnPCNotification as code 6. Counting it here too would make the clock run at double
    // speed. Without a handler the dialog counts by itself.
    connect(second, &QTimer::timeout, this, [this] {
        if (m_tick)
            m_tick();
        else
            OnElapsedSecond();
    });
    second->start(1000);
    // Fills the labels, the bar and the layout now, so the window does not open blank and wait for
    // the first tick of the timer.
    Refresh();
}

// The direct way of counting, used when no tick handler is set; code 6 reaches the same counter
// through OnPCNotification.
void BackupMonitorDialog::OnElapsedSecond() {
    m_monitor.OnElapsedSecond();
    ShowElapsed();
}

// The monitor decides whether a notification changed anything; if not, no widget is touched. A
// second (code 6) can change only the elapsed line and the preparing line, so it skips the full
// redraw that a progress code needs.
void BackupMonitorDialog::OnPCNotification(int32_t code, uint32_t data) {
    if (!m_monitor.OnPCNotification(code, data)) return;
    if (code == 6)
        ShowElapsed();
    else
        ShowCurrent();
}

// After a cancel the elapsed label keeps its last text although the monitor goes on counting. The
// preparing line is still brought up to date, because it then carries the cancelling text.
void BackupMonitorDialog::ShowElapsed() {
    if (!m_monitor.Closing()) m_elapsed->setText(QString::fromStdString(m_monitor.ElapsedText()));
    ShowPreparing();
}

// An empty text means that no item is being prepared, and hides the line. In the detail layout the
// Cancel button is left alone here, since ApplyLayout shows it there.
void BackupMonitorDialog::ShowPreparing() {
    const CMonitorBackup::Shown& shown = m_monitor.Current();
    const bool preparing = !shown.preparing.empty();
    m_preparing->setText(QString::fromStdString(shown.preparing));
    m_preparing->setVisible(preparing);
    // Cancel shows in the wait layout while an item is prepared.
    if (!shown.detail) m_cancel->setVisible(preparing);
}

// Read from the label, not from the monitor, so it gives what is on screen at this moment.
QString BackupMonitorDialog::TitleText() const {
    return m_texts[BackupRunState::kTitle]->text();
}

void BackupMonitorDialog::Cancel() {
    // Honoured only while Cancel may be pressed; the window then says so and
    // stays until the run has ended.
    if (m_monitor.Cancel()) {
        // Written at once, so the user sees the answer to the press without waiting for the next
        // Refresh. A press the monitor does not take leaves the window as it was.
        m_texts[BackupRunState::kTitle]->setText(
            QString::fromStdString(m_monitor.Current().texts[BackupRunState::kTitle]));
        ShowPreparing();
    }
}

// Switches between the detail layout and the wait notice. It acts only when the layout really
// changes: it is called at every redraw, and resizing and centring each time would undo any move
// the user made.
void BackupMonitorDialog::ApplyLayout(bool detail) {
    const int wanted = detail ? 1 : 0;
    if (wanted == m_layout) return;
    m_layout = wanted;
    // The operation's text shows in the progress text, not on its own.
    for (QLabel* text : m_texts) text->setVisible(detail && text != m_texts[BackupRunState::kOperation]);
    // Cancel goes away with the wait layout here, even when an item is being prepared.
    // ShowPreparing, which ShowCurrent calls afterwards, brings it back in that case.
    m_elapsed->setVisible(detail);
    m_bar->setVisible(detail);
    m_cancel->setVisible(detail);
    m_notice->setVisible(!detail);
    // The wait layout shrinks the window to the notice; the detail layout
    // gives it back its full size.
    if (detail) {
        setMinimumSize(0, 0);
        resize(m_fullSize);
    } else {
        setMinimumSize(0, 0);
        // The layout has to take in the widgets just hidden before it is asked for its minimum
        // size; otherwise the hint could still include the bar and the labels.
        layout()->activate();
        resize(minimumSizeHint());
    }
    // Each layout stands in the middle of the main window.
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        // Half of the width and height left over goes on each side. With an owner at left 100 and
        // 1000 wide, a window 520 wide moves to 100 + (1000 - 520) / 2 = 340. Without a parent the
        // window stays where it is.
        const QRect area = owner->frameGeometry();
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
    }
}

// QDialog sends Escape and the closing of the window through this virtual method. The base version
// is not called, since it would end exec() while the worker is still running, and the callers read
// the run's result as soon as exec() returns.
void BackupMonitorDialog::reject() {
    // Escape and the close box act as Cancel; the run ends the window.
    Cancel();
}

// The state is taken before the end is tested, so the last texts and the last bar value are shown
// before the window closes. done() ends the dialog directly, because reject() here means Cancel,
// and its code tells the caller which closing message fits. As the timer repeats, a run that had
// already ended before exec() closes the window at the next tick.
void BackupMonitorDialog::Refresh() {
    if (m_monitor.Update()) ShowCurrent();
    if (m_monitor.Finished()) done(m_monitor.Succeeded() ? QDialog::Accepted : QDialog::Rejected);
}

// Copies everything the monitor shows into the widgets. ApplyLayout has to come before
// ShowPreparing: a change to the wait layout hides Cancel, and ShowPreparing shows it again when
// an item is being prepared.
void BackupMonitorDialog::ShowCurrent() {
    const CMonitorBackup::Shown& shown = m_monitor.Current();
    for (int i = 0; i < BackupRunState::kTextCount; ++i)
        m_texts[i]->setText(QString::fromStdString(shown.texts[static_cast<std::size_t>(i)]));
    ApplyLayout(shown.detail);
    m_noticeFirst->setText(QString::fromStdString(shown.noticeFirst));
    ShowPreparing();
    // The range comes before the value, because QProgressBar ignores a value outside its present
    // range: with 0 to 1 still set, a value of 40 would be lost. A maximum of 0 would turn the bar
    // into a busy indicator; Shown starts with 1.
    m_bar->setRange(0, shown.barMaximum);
    m_bar->setValue(shown.barValue);
    m_cancel->setEnabled(shown.cancelEnabled);
}

// ---------------------------------------------------------------- manual backup

namespace {
constexpr uint32_t kManualBackupDialogHelpId = 342;
}  // namespace

// m_state holds the ticks: the tree widget is built on it, and accept() reads the flags back from
// it. m_selection is the working copy that keeps the mailbox lists while the dialog is open, and
// m_result is set only by a successful accept().
ManualBackupDialog::ManualBackupDialog(CMailboxList& mailboxes, QWidget* parent)
    : QDialog(parent), m_mailboxes(mailboxes), m_state(text::GetTranslatedText("IDClickToEdit")) {
    setObjectName("ManualBackupDialog");
    setWindowTitle(BackupDialogText("IDS_ManualBackupCaption"));
    radurad::RememberDialogPlacement(this);
    // Every mailbox's prompts and messages until the user chooses others.
    m_selection.mailboxes1 = AllMailboxNumbers(mailboxes, false);
    // Both lists start out the same but are separate copies, so prompts and messages can be chosen
    // for different mailboxes.
    m_selection.mailboxes2 = m_selection.mailboxes1;
    auto* layout = new QVBoxLayout(this);
    auto* itemsLabel = new QLabel(BackupDialogText("IDS_ManualBackupItemLabel"), this);
    itemsLabel->setObjectName("BackupItemsLabel");
    layout->addWidget(itemsLabel);
    m_tree = new BackupItemTreeWidget(m_state, this);
    itemsLabel->setBuddy(m_tree);
    connect(m_tree, &BackupItemTreeWidget::valueActivated, this, &ManualBackupDialog::ChooseMailboxes);
    // A right click on the tree's scroll bars shows no menu.
    ::controls::AttachNoContextMenuScrollBars(m_tree);
    layout->addWidget(m_tree);
    auto* form = new QFormLayout();
    auto* folderRow = new QHBoxLayout();
    // Starts with the folder of the last accepted backup, which accept() stores.
    m_folder = new QLineEdit(QString::fromStdString(LastBackupFolder()), this);
    m_folder->setObjectName("BackupFolder");
    // The folder buttons show the folder picture on the skinned face.
    auto* browse = new radurad::controls::CBrowseFolderButton(this);
    browse->setText("...");
    browse->setObjectName("BackupBrowse");
    // The chooser starts from the path now in the field, even one typed by hand, and a cancelled
    // chooser leaves the field unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        ::reports::CBrowseForFolder chooser;
        chooser.prompt = BackupDialogText("IDMessageManuallyBackupDlgCpp00").toStdString();
        chooser.captionFlag = true;
        chooser.caption = BackupDialogText("IDMessageManuallyBackupDlgCpp01").toStdString();
        chooser.path = m_folder->text().toStdString();
        if (chooser.Browse(this)) m_folder->setText(QString::fromStdString(chooser.GetPath()));
    });
    ShowPathFromStart(m_folder);
    folderRow->addWidget(m_folder);
    folderRow->addWidget(browse);
    form->addRow(BackupDialogText("IDS_BackupFolderLabel"), folderRow);
    layout->addLayout(form);
    // Its size within the screen's free area: on a small or scaled screen
    // the tree is shorter and scrolls.
    QSize size(560, 620);
    // At most three quarters of the free area in each direction. A free area of 1280 x 720 allows
    // 960 x 540, so the dialog becomes 560 x 540; at 1920 x 1080 the limit is 1440 x 810 and the
    // full 560 x 620 stays. Without a parent the primary screen counts.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 3 / 4);
    resize(size);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setObjectName("Help");
    // Keeps Enter from pressing Help while the button has the focus.
    buttons->button(QDialogButtonBox::Help)->setAutoDefault(false);
    // Help opens the dialog's topic, as F1 does (its help id is its resource id).
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!ShowContextHelp(kManualBackupDialogHelpId, false))
            BackupDialogBox(this, radurad::HelpFailureText(), mb::kOk);
    });
    // accept() is virtual, so this connection runs ManualBackupDialog::accept and its checks, not
    // the plain closing of QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Returns null for a position that has no tree node, which the lookup reports as a negative
// number, so callers must test the result.
QTreeWidgetItem* ManualBackupDialog::Choice(size_t position) const {
    const int node = BackupItemOfPosition(position);
    return node < 0 ? nullptr : m_tree->Item(node);
}

// Opens the mailbox choice for the item activated in the tree. Any node other than the mailbox
// prompts is treated as the mailbox messages.
void ManualBackupDialog::ChooseMailboxes(int node) {
    // Only a ticked item opens the choice.
    if (!m_state.Checked(node)) return;
    const int kind = node == backup_item::kMailboxPrompts ? mailboxes::CSelectMailboxesLogic::kKindPrompts
                                                          : mailboxes::CSelectMailboxesLogic::kKindMessages;
    mailboxes::CSelectMailboxesDialog dialog(m_mailboxes, kind, m_selection, this);
    dialog.exec();
}

// Checks the folder first, then that it exists, then that something is ticked. Each failure shows
// its message and returns with the dialog still open and nothing stored.
void ManualBackupDialog::accept() {
    std::string folder = m_folder->text().toStdString();
    // Blanks and tabs at both ends go first, then trailing slashes: "  /srv/bkp// " becomes
    // "/srv/bkp//" and then "/srv/bkp". The slash loop stops at one character, so "/" stays the
    // root. A field of blanks only gives an empty folder, which the next test refuses.
    const size_t first = folder.find_first_not_of(" \t");
    folder =
        first == std::string::npos ? std::string() : folder.substr(first, folder.find_last_not_of(" \t") - first + 1);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) {
        BackupDialogBox(this, text::GetTranslatedText("IDMsgManuallyBackupDlg_cpp1"), mb::kOk);
        return;
    }
    if (!QDir(QString::fromStdString(folder)).exists()) {
        BackupDialogBox(this, text::GetTranslatedText("IDMsgManuallyBackupDlg_cpp2"), mb::kOk);
        return;
    }
    // Works on a copy, so the lists cleared below stay in m_selection. If a later check fails,
    // ticking the item again brings its mailboxes back.
    CBackupSelection s = m_selection;
    s.flags = m_state.ReadFlags();
    // An unticked mailbox item backs up no mailbox; the dialog keeps its list.
    if (!m_state.Checked(backup_item::kMailboxPrompts)) s.mailboxes1.clear();
    if (!m_state.Checked(backup_item::kMailboxMessages)) s.mailboxes2.clear();
    s.folder = folder;
    // At least one flag other than the installed prompts' group must be set. With only the group's
    // flag set, empty stays true and the message appears.
    bool empty = true;
    for (size_t p = 0; p < s.flags.size(); ++p)
        if (p != backup_choice::kInstalledPromptsGroup && s.flags[p]) empty = false;
    if (empty) {
        BackupDialogBox(this, text::GetTranslatedText("IDMsgManuallyBackupDlg_cpp3"), mb::kOk);
        return;
    }
    m_result = s;
    // Kept for the next opening of this dialog and for the restore dialog's file chooser. It is
    // stored even if the user then declines to take the lines off-line, since the caller asks that
    // later.
    SetLastBackupFolder(s.folder);
    QDialog::accept();
}

// ---------------------------------------------------------------- restore

namespace {
constexpr uint32_t kRestoreDialogHelpId = 347;
}  // namespace

// The runner is called from accept() for each item restored, possibly many times while one dialog
// is open, so whatever it refers to must live as long as the dialog.
CRestoreBackupDlg::CRestoreBackupDlg(Runner runner, QWidget* parent) : QDialog(parent), m_runner(std::move(runner)) {
    setObjectName("RestoreDialog");
    setWindowTitle(BackupDialogText("IDS_RestoreCaption"));
    radurad::RememberDialogPlacement(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(BackupDialogText("IDS_RestoreItemLabel"), this));
    m_model = new ::controls::CParametersTreeModel(this);
    m_tree = new ::controls::CParametersTreeCtrl(this);
    m_tree->setObjectName("RestoreItems");
    m_tree->setModel(m_model);
    ::controls::AttachNoContextMenuScrollBars(m_tree);
    m_tree->setMinimumSize(420, 300);
    // The items get their names in the console's language before the view takes the tree and
    // expands it.
    m_items.TranslateTree();
    m_tree->SetParametersTree(&m_items);
    m_tree->expandAll();
    // One column: the items' names over the whole width.
    m_tree->setColumnHidden(::controls::CParametersTreeModel::kValueColumn, true);
    m_tree->header()->setStretchLastSection(true);
    m_model->SetNotifyHandler([this](::controls::CParametersCtrlNotify& n) { return OnTreeNotify(n); });
    layout->addWidget(m_tree, 1);
    layout->addWidget(new QLabel(BackupDialogText("IDS_RestoreFileLabel"), this));
    auto* fileRow = new QHBoxLayout();
    m_file = new QLineEdit(this);
    m_file->setObjectName("RestoreFile");
    // Room for a whole path of the backup folder.
    m_file->setMinimumWidth(m_file->fontMetrics().averageCharWidth() * 60);
    m_browse = new radurad::controls::CBrowseFolderButton(this);
    m_browse->setText("...");
    m_browse->setObjectName("RestoreBrowse");
    // Keeps Enter from opening the file chooser in place of pressing OK.
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &CRestoreBackupDlg::OnBrowse);
    fileRow->addWidget(m_file);
    fileRow->addWidget(m_browse);
    layout->addLayout(fileRow);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Help)->setObjectName("Help");
    buttons->button(QDialogButtonBox::Help)->setAutoDefault(false);
    // Help opens the dialog's topic, as F1 does (its help id is its resource id).
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!ShowContextHelp(kRestoreDialogHelpId, false))
            BackupDialogBox(this, radurad::HelpFailureText(), mb::kOk);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CRestoreBackupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_file, &QLineEdit::textChanged, this, &CRestoreBackupDlg::UpdateOk);
    ShowPathFromStart(m_file);
    // The file field starts empty and has sent no textChanged yet, so OK is disabled by hand here.
    UpdateOk();
}

// The model is a child object, which Qt deletes only in the base class's destructor, after this
// class's members are gone. The handler holds this, so a notification in between would run
// OnTreeNotify on a dialog partly destroyed.
CRestoreBackupDlg::~CRestoreBackupDlg() {
    // The model's notifications end with the dialog.
    m_model->SetNotifyHandler({});
}

// Gives the id of the ticked item, or 0 when nothing is ticked or the item has no descriptor. The
// 0 goes on to the file filter and the restore request, so both must be able to take it.
int32_t CRestoreBackupDlg::CheckedOption() const {
    const QModelIndex item = m_model->CheckedOptionItem();
    CParametersNode* node = m_model->GetItemNode(item);
    return node && node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetID() : 0;
}

std::string CRestoreBackupDlg::FileFilter() const {
    return BuildRestoreFileFilter(CheckedOption());
}

::controls::NotifyAnswer CRestoreBackupDlg::OnTreeNotify(::controls::CParametersCtrlNotify& n) {
    // Every path answers with nullopt; the work done here is unticking the other items.
    if (n.kind != ::controls::kNotifyValueChanging || !n.node) return std::nullopt;
    // The control keeps one option checked among neighbours; across the tree
    // only the option just checked stays.
    const QModelIndex chosen = m_model->FindItemByNode(n.node);
    // Only an item that is now ticked needs the others cleared. An untick ends here, and so would
    // a notification caused by the unticking below.
    if (m_model->GetItemCheck(chosen) != 1) return std::nullopt;
    // Walks the whole tree, since the ticked item of another branch is no neighbour of this one.
    // With A ticked in one branch and B just ticked in another, A is cleared and CheckedOption()
    // finds B alone. Nodes whose id names no restore item keep their state.
    m_model->ForEachItem({}, [&](const QModelIndex& item, CParametersNode* node) {
        if (node != n.node && m_model->GetItemCheck(item) == 1 && RestoreItemOf((*node)->GetID()))
            m_model->SetItemCheck(item, false);
        return true;
    });
    m_tree->SelectNode(chosen);
    m_tree->scrollTo(chosen);
    return std::nullopt;
}

void CRestoreBackupDlg::OnBrowse() {
    // Built at each press, so the files offered follow the item ticked at that moment.
    const std::string filter = FileFilter();
    text::CMLFileDialog dialog(true, "bkp", {}, text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt, filter);
    // It opens in the folder of the last backup.
    const std::string folder = LastBackupFolder();
    // The slash makes the path read as a folder with no file chosen yet; without it "/srv/bkp"
    // would read as a file "bkp" in "/srv".
    if (!folder.empty()) dialog.SetFileName(folder + "/");
    if (dialog.DoModal() != mb::kIdOk) return;
    m_file->setText(QString::fromStdString(dialog.GetPathName()));
    UpdateOk();
}

// Tests only for an empty field, as it runs at each key typed. Whether the file exists is checked
// when OK is pressed.
void CRestoreBackupDlg::UpdateOk() {
    m_ok->setEnabled(!m_file->text().isEmpty());
}

// Runs one restore for each OK and never calls QDialog::accept, so the dialog ends by its Cancel
// side only. The empty test stands although OK is disabled then, because accept() can also be
// called without the button.
void CRestoreBackupDlg::accept() {
    const std::string path = m_file->text().toStdString();
    if (path.empty()) {
        BackupDialogBox(this, text::GetTranslatedText("IDMsgrestorebackupdlg_cpp1"), mb::kOk);
        m_file->setFocus();
        return;
    }
    // Looks only for the file itself. Whether it holds the chosen item is checked by RunRestore
    // before the lines go off-line.
    if (!QFileInfo::exists(m_file->text())) {
        BackupDialogBox(this, text::GetTranslatedText("IDMsgrestorebackupdlg_cpp2"), mb::kOk);
        return;
    }
    // The dialog stays open, with its choice, for the next item.
    if (m_runner) m_runner(MakeRestoreRequest(CheckedOption(), path));
}

// ---------------------------------------------------------------- history

namespace {
// The control ids of the Export and Clear buttons.
constexpr int kHistoryExportId = 1124;
// The ids are attached to the widgets with SetControlId, and showEvent names Export and Clear by
// the same two constants, so they must change together.
constexpr int kHistoryClearId = 1297;
// The export file's label, path field and browse button.
constexpr int kHistoryPathLabelId = 1030;
constexpr int kHistoryPathId = 1405;
constexpr int kHistoryBrowseId = 1007;
// The list's label, and the dialog's help id (its resource id).
constexpr int kHistoryListLabelId = 1029;
constexpr uint32_t kHistoryDialogHelpId = 197;
}  // namespace

// The list model and the dialog work on the same store, so a change made through the dialog shows
// in the list only after Reload().
BackupHistoryDialog::BackupHistoryDialog(CHistoryDatabase& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName("BackupHistoryDialog");
    setWindowTitle(BackupDialogText("IDS_BackupHistoryCaption"));
    radurad::RememberDialogPlacement(this);
    auto* layout = new QVBoxLayout(this);
    // The list reads a record only when it paints its row: no sorting, no
    // measuring of every row's text.
    m_model = new CHistoryListModel(store, this);
    m_table = new ::controls::CAltListCtrl(this);
    m_table->setObjectName("HistoryTable");
    m_table->setModel(m_model);
    m_table->setSortingEnabled(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows get one height, taken from the font: a font 15 pixels high gives rows of 21. A very
    // long history thus needs no row measured.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultSectionSize(160);
    ::controls::KeepColumnLayout(m_table->horizontalHeader(), "BackupHistoryList");
    auto* listLabel = new QLabel(BackupDialogText("IDS_HistoryListLabel"), this);
    text::SetControlId(listLabel, kHistoryListLabelId);
    listLabel->setBuddy(m_table);
    layout->addWidget(listLabel);
    layout->addWidget(m_table);
    auto* pathLabel = new QLabel(BackupDialogText("IDS_HistoryPathLabel"), this);
    text::SetControlId(pathLabel, kHistoryPathLabelId);
    layout->addWidget(pathLabel);
    auto* pathRow = new QHBoxLayout();
    m_path = new QLineEdit(this);
    m_path->setObjectName("HistoryPath");
    text::SetControlId(m_path, kHistoryPathId);
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("HistoryBrowse");
    text::SetControlId(browse, kHistoryBrowseId);
    browse->setAutoDefault(false);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);
    auto* row = new QHBoxLayout();
    m_export = new QPushButton(BackupDialogText("IDS_HistoryExport"), this);
    m_export->setObjectName("HistoryExport");
    m_clear = new QPushButton(BackupDialogText("IDS_HistoryClear"), this);
    m_clear->setObjectName("HistoryClear");
    text::SetControlId(m_export, kHistoryExportId);
    text::SetControlId(m_clear, kHistoryClearId);
    auto* closeButton = new QPushButton(BackupDialogText("IDS_HistoryClose"), this);
    closeButton->setObjectName("HistoryClose");
    row->addStretch();
    row->addWidget(m_export);
    row->addWidget(m_clear);
    row->addWidget(closeButton);
    // Help opens the dialog's topic, as F1 does.
    auto* help = new QPushButton(BackupDialogText("IDS_HistoryHelp"), this);
    help->setObjectName("Help");
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [this] {
        if (!ShowContextHelp(kHistoryDialogHelpId, false))
            BackupDialogBox(this, radurad::HelpFailureText(), mb::kOk);
    });
    row->addWidget(help);
    layout->addLayout(row);
    connect(browse, &QPushButton::clicked, this, &BackupHistoryDialog::OnBrowse);
    connect(m_export, &QPushButton::clicked, this, [this] { Export(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { ClearAsked(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    m_path->setText(QString::fromStdString(LastHistoryExportPath()));
    ShowPathFromStart(m_path);
    resize(900, 400);
    // Comes last because Reload() sets the state of Export and Clear, which must exist by then.
    Reload();
}

void BackupHistoryDialog::showEvent(QShowEvent* event) {
    // The skin has dressed the dialog by now; Export and Clear stay standard buttons.
    if (auto* skin = radurad::controls::CDialogSkin::Instance()) {
        // Runs at each showing and is skipped when no skin is in use. The skin finds the buttons
        // by the control ids given in the constructor.
        skin->ReleaseControl(this, kHistoryExportId);
        skin->ReleaseControl(this, kHistoryClearId);
    }
    QDialog::showEvent(event);
}

// The buttons depend on the count and the state that Load() has just set, so they are updated
// after it.
CHistoryListModel::State BackupHistoryDialog::Reload() {
    const CHistoryListModel::State state = m_model->Load();
    UpdateButtons();
    return state;
}

// Speaks of the last load; an empty string means there is nothing to report.
// RunBackupHistoryCommand asks for it before the dialog opens, which works because the constructor
// has already loaded the list.
std::string BackupHistoryDialog::StateMessage() const {
    switch (m_model->GetState()) {
        case CHistoryListModel::State::kTooLarge:
            return text::FormatTranslatedText("IDMsgBackupHistoryTooLarge", {m_store.Path()});
        case CHistoryListModel::State::kUnreadable:
            return text::FormatTranslatedText("IDMsgBackupHistoryUnreadable", {m_store.Path()});
        case CHistoryListModel::State::kOk:
            break;
    }
    return {};
}

void BackupHistoryDialog::UpdateButtons() {
    // Export needs rows in the list. A history that is too large and shows no rows therefore has
    // Export off and Clear on; an unreadable one without rows has both off.
    m_export->setEnabled(m_model->Count() > 0);
    // A history too large to show can still be emptied to start again.
    m_clear->setEnabled(m_model->Count() > 0 || m_model->GetState() == CHistoryListModel::State::kTooLarge);
}

void BackupHistoryDialog::OnBrowse() {
    text::CMLFileDialog dialog(true, "txt", m_path->text().toStdString(),
                               text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt,
                               text::GetTranslatedText("IDMessage1BackupHistoryDlg_02"));
    if (dialog.DoModal() != mb::kIdOk) return;
    m_path->setText(QString::fromStdString(dialog.GetPathName()));
    UpdateButtons();
}

// True only when the file was written. An empty path and a failed export both show their message
// here, so a caller need not report them again.
bool BackupHistoryDialog::Export() {
    const std::string path = m_path->text().toStdString();
    if (path.empty()) {
        BackupDialogBox(this, text::GetTranslatedText("IDMessageBackupHistoryDlgCpp09"), mb::kOk);
        m_path->setFocus();
        return false;
    }
    // The path is kept before the file is written, also when the export fails.
    SetLastHistoryExportPath(path);
    m_store.Close();
    std::string failure;
    if (m_store.ExportText(path, {}, &failure)) return true;
    BackupDialogBox(this, text::FormatTranslatedText("IDMessageADOHistoryExportFailedWhy", {failure}), mb::kOk);
    return false;
}

// Goes through the path field, so the export is checked, remembered and reported just as if the
// user had typed the path.
bool BackupHistoryDialog::ExportTo(const std::string& path) {
    m_path->setText(QString::fromStdString(path));
    return Export();
}

// False both when the user says No and when the store could not be emptied; only in the second
// case has a message been shown and the list loaded again.
bool BackupHistoryDialog::ClearAsked() {
    if (BackupDialogBox(this, text::GetTranslatedText("IDS_HistoryClearAsk"), mb::kYesNo | mb::kIconQuestion) !=
        mb::kIdYes)
        return false;
    // The list reads a record when it paints its row, so the rows must be gone before the records
    // are. Otherwise a repaint during the clearing would ask for records that no longer exist.
    m_model->Empty();
    std::string failure;
    const bool ok = m_store.Clear(&failure);
    // Loads again after a failure too, before the message opens, so the list behind it shows what
    // the store still holds and the buttons match.
    Reload();
    // A history that could not be emptied (its lock or its file refused) is
    // said, with the file and the reason; the list shows it as it is.
    if (!ok) BackupDialogBox(this, text::FormatTranslatedText("IDMsgHistoryClearFailedWhy", {failure}), mb::kOk | mb::kIconWarning);
    return ok;
}

// ---------------------------------------------------------------- restore password

CRestorePasswordDlg::CRestorePasswordDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("RestorePasswordDialog");
    setWindowTitle(BackupDialogText("IDS_RestorePasswordCaption"));
    auto* layout = new QFormLayout(this);
    m_password = new QLineEdit(this);
    m_password->setObjectName("RestorePassword");
    // Shows the password as dots or the like while it is typed.
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(kRestorePasswordDigits);
    layout->addRow(BackupDialogText("IDS_RestorePasswordLabel"), m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRestorePasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

// The unit takes up to 16 decimal digits; anything else is refused with the
// rule and the dialog stays open. An empty password is sent as none.
void CRestorePasswordDlg::accept() {
    const QString text = m_password->text();
    // The field's own maximum already stops longer input; this test keeps the rule in accept()
    // itself, should that maximum change.
    if (text.size() > kRestorePasswordDigits) {
        BackupDialogBox(this, text::GetTranslatedText("IDMsgRestorePassword_cpp1"), mb::kOk);
        return;
    }
    // Compares with '0' and '9' directly, because QChar::isDigit also takes the digits of other
    // scripts. "12a4" is refused at the "a"; for an empty text the loop does not run and the
    // dialog is accepted.
    for (const QChar c : text)
        if (c < u'0' || c > u'9') {
            BackupDialogBox(this, text::GetTranslatedText("IDMsgRestorePassword_cpp2"), mb::kOk);
            m_password->setFocus();
            return;
        }
    QDialog::accept();
}

// Empties the field however the dialog ended, also after Cancel. The field is a child widget,
// deleted only later by the base class, so it can still be used here.
CRestorePasswordDlg::~CRestorePasswordDlg() {
    m_password->clear();
}

}  // namespace radurad
