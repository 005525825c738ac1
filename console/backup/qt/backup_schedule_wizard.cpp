/*
 * Builds the four wizard pages (data, prompt mailboxes, message mailboxes, schedule) and moves the
 * user between them. The widgets hold little of their own: m_wizard decides which page follows and
 * keeps the mailbox rows, m_schedules keeps the schedule list, and both work on the selection
 * passed to the constructor. Next and Back ask m_wizard for a page number and hand it to ShowPage,
 * which fills the page and then sets the buttons. The rows of the mailbox and schedule lists must
 * stay in the order of the logic behind them, because rows are passed to it by index. Finish alone
 * ends the wizard with accept; Cancel and a failed Finish end it with reject.
 */
#include "console/backup/qt/backup_schedule_wizard.h"
#include "console/controls/qt/flat_header.h"

#include "console/controls/qt/folder_chooser.h"

#include "console/backup/backup_operations.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace radurad {

namespace {

std::string S(const char* key) {
    return text::GetTranslatedText(key);
}

QString WizardText(const char* key) {
    return QString::fromStdString(S(key));
}

// The page's control texts: each control starts with its English text and
// takes its own from the page's dialog section, when the section has it.
constexpr const char* kDataSection = "DIALOGS.IDD_BACKUP_WIZARD1";
// Both mailbox pages are translated from this one section, so what tells them apart, the heading
// and the hint, is set in code.
constexpr const char* kMailboxSection = "DIALOGS.IDD_BACKUP_WIZARD2";
constexpr const char* kScheduleSection = "DIALOGS.IDD_BACKUP_WIZARD3";

// Gives a widget the control number by which its translated text is found, and returns it with its
// own type so that creation and numbering fit in one expression. The number must be set before the
// page builder calls TranslateDialog at its end.
template <typename W>
W* WithId(W* widget, int controlId) {
    ::text::SetControlId(widget, controlId);
    return widget;
}

int WizardBox(QWidget* parent, const std::string& text, uint32_t type) {
    return QtMessageBoxService(parent).Show(text, type);
}

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Fills the time of day only; the date fields keep the defaults of DateParts. Form adds year,
// month and day for the two kinds that have a date.
DateParts TimeParts(const QTime& t) {
    DateParts p;
    p.hour = t.hour();
    p.minute = t.minute();
    p.second = t.second();
    return p;
}

}  // namespace

// The two value texts are looked up twice, once for m_wizard and once for the members here. They
// must be the same strings, since the data page tells the state of a mailbox item by comparing its
// value text with m_chooseValue.
BackupScheduleWizardDialog::BackupScheduleWizardDialog(CBackupSelection& selection, CMailboxList& mailboxes,
                                                       ScheduleLists& lists, QWidget* parent)
    : QDialog(parent),
      m_wizard(selection, mailboxes, S("IDClickToEdit"), S("IDMbxPrompts_Enum1")),
      m_schedules(lists, selection),
      m_valueText(S("IDClickToEdit")),
      m_chooseValue(S("IDMbxPrompts_Enum1")) {
    setObjectName("BackupScheduleWizard");
    setWindowTitle(WizardText("IDNewMessageRaduradView07"));
    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    // The pages must be added in the order of the wizard's page numbers, because ShowPage uses the
    // page number directly as the index in the stack.
    m_stack->addWidget(MakeDataPage());
    m_stack->addWidget(MakeMailboxPage(BackupScheduleWizard::kPromptsPage));
    m_stack->addWidget(MakeMailboxPage(BackupScheduleWizard::kMessagesPage));
    m_stack->addWidget(MakeSchedulePage());
    layout->addWidget(m_stack);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_back = new QPushButton(WizardText("IDS_BkWizBack"), this);
    m_next = new QPushButton(WizardText("IDS_BkWizNext"), this);
    m_finish = new QPushButton(WizardText("IDS_BkWizFinish"), this);
    m_cancel = new QPushButton(WizardText("IDS_BkWizCancel"), this);
    m_back->setObjectName("WizardBack");
    m_next->setObjectName("WizardNext");
    m_finish->setObjectName("WizardFinish");
    m_cancel->setObjectName("WizardCancel");
    for (QPushButton* b : {m_back, m_next, m_finish, m_cancel}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field
        // would then press one of them. The pages' own buttons turn this off too.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &BackupScheduleWizardDialog::Back);
    connect(m_next, &QPushButton::clicked, this, &BackupScheduleWizardDialog::Next);
    connect(m_finish, &QPushButton::clicked, this, &BackupScheduleWizardDialog::Finish);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 600);
    // This comes last because ShowPage ends in UpdateButtons, which uses the four buttons without
    // a null check, and because it needs the finished pages.
    ShowPage(BackupScheduleWizard::kDataPage);
}

// ---------------------------------------------------------------- pages

QWidget* BackupScheduleWizardDialog::MakeDataPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(WizardText("IDS_BkWizDataHeading"), page));
    m_tree = new BackupItemTreeWidget(m_wizard.Tree(), page);
    // Activating a mailbox item's value switches it between every mailbox
    // and the mailboxes chosen on its page.
    connect(m_tree, &BackupItemTreeWidget::valueActivated, this, [this](int node) {
        BackupItemTreeState& tree = m_wizard.Tree();
        // Any value other than m_chooseValue becomes m_chooseValue, so only that one text is ever
        // tested for.
        tree.SetValue(node, tree.Value(node) == m_chooseValue ? m_valueText : m_chooseValue);
        UpdateButtons();
    });
    connect(m_tree, &BackupItemTreeWidget::changed, this, &BackupScheduleWizardDialog::UpdateButtons);
    layout->addWidget(m_tree);
    auto* row = new QHBoxLayout();
    row->addWidget(WithId(new QLabel("Backup folder:", page), 1030));
    m_folder = new QLineEdit(page);
    m_folder->setObjectName("WizardFolder");
    // The path can't be typed: it comes from the folder chooser or from LastBackupFolder when the
    // page is shown. Next reads it back from this field.
    m_folder->setReadOnly(true);
    row->addWidget(m_folder);
    auto* browse = WithId(new QPushButton("...", page), 1007);
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] {
        ::reports::CBrowseForFolder chooser;
        chooser.prompt = WizardText("IDS_BkWizBrowseTitle").toStdString();
        chooser.path = m_folder->text().toStdString();
        // When Browse returns false, the field keeps the folder it had.
        if (chooser.Browse(this)) m_folder->setText(QString::fromStdString(chooser.GetPath()));
    });
    row->addWidget(browse);
    layout->addLayout(row);
    ::text::TranslateDialog(page, kDataSection);
    return page;
}

// Called once for each mailbox page. Everything that differs between the two is held in arrays
// indexed by slot, and the handlers capture the page number, so each list works on its own rows.
QWidget* BackupScheduleWizardDialog::MakeMailboxPage(int pageIndex) {
    const size_t slot = Slot(pageIndex);
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    const char* role =
        pageIndex == BackupScheduleWizard::kPromptsPage ? "IDNewMessageRaduradView08" : "IDNewMessageRaduradView09";
    layout->addWidget(Heading(QString::fromStdString(S("IDS_BkWizMailboxHeading") + " " + S(role)), page));
    auto* list = new QTreeWidget(page);
    ::controls::UseFlatHeader(list);
    list->setObjectName(pageIndex == BackupScheduleWizard::kPromptsPage ? "PromptMailboxList" : "MessageMailboxList");
    list->setRootIsDecorated(false);
    list->setColumnCount(4);
    list->setHeaderLabels({WizardText("IDS_BkWizColNumber"), WizardText("IDS_BkWizColFirstName"),
                           WizardText("IDS_BkWizColLastName"), WizardText("IDS_BkWizColExtension")});
    const int widths[] = {110, 150, 100, 90};
    for (int c = 0; c < 4; ++c) list->setColumnWidth(c, widths[c]);
    // A click on a heading orders the rows by that column, a second click the
    // other way round; the checked mailboxes are taken in the order shown.
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(0, Qt::AscendingOrder);
    // Qt's own sorting stays off. The wizard sorts its rows and the list is built again from them,
    // so that a row's index on screen is still its index in the wizard.
    connect(list->header(), &QHeaderView::sectionClicked, this, [this, pageIndex, list](int column) {
        // The header has turned its own indicator already: the order is the page's.
        const size_t slot = Slot(pageIndex);
        // A new column starts ascending, and the same column turns round. With column 0 ascending,
        // a click on 0 gives descending, another click on 0 gives ascending again, and a click on
        // column 2 gives column 2 ascending.
        const bool ascending = !(m_sortColumn[slot] == column && m_sortAscending[slot]);
        m_sortColumn[slot] = column;
        m_sortAscending[slot] = ascending;
        m_wizard.SortRows(pageIndex, column, ascending);
        list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        // Without this reset FillMailboxList would return at once and the list would keep the old
        // order.
        m_listFilled[Slot(pageIndex)] = false;
        FillMailboxList(pageIndex);
    });
    connect(list, &QTreeWidget::itemChanged, this, [this, pageIndex, list](QTreeWidgetItem* item, int) {
        // Setting flags and check states while the list is being filled also emits itemChanged.
        // Those signals must not be written back to the wizard as if the user had ticked a row.
        if (m_filling) return;
        m_wizard.SetRowChecked(pageIndex, static_cast<size_t>(list->indexOfTopLevelItem(item)),
                               item->checkState(0) == Qt::Checked);
        // One tick can change whether all mailboxes count as chosen, so the box below the list is
        // set again from the wizard's answer.
        const QSignalBlocker block(m_allBox[Slot(pageIndex)]);
        m_allBox[Slot(pageIndex)]->setChecked(m_wizard.AllMailboxes(pageIndex));
    });
    m_mailboxList[slot] = list;
    layout->addWidget(list);
    auto* all = WithId(new QCheckBox("All mailboxes", page), 1138);
    // The signal is clicked, not toggled: setChecked does not emit it, so the code that updates
    // the box from the wizard never runs this handler. The list is built again because the choice
    // can change the check mark of many rows.
    connect(all, &QCheckBox::clicked, this, [this, pageIndex](bool on) {
        m_wizard.SetAllMailboxes(pageIndex, on);
        m_listFilled[Slot(pageIndex)] = false;
        FillMailboxList(pageIndex);
    });
    m_allBox[slot] = all;
    layout->addWidget(all);
    m_hint[slot] = new QLabel(page);
    layout->addWidget(m_hint[slot]);
    ::text::TranslateDialog(page, kMailboxSection);
    return page;
}

QWidget* BackupScheduleWizardDialog::MakeSchedulePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout();
    m_description = new QLineEdit(page);
    m_description->setObjectName("ScheduleDescription");
    form->addRow(WithId(new QLabel("Description:", page), 1278), m_description);
    m_overwrite = new QComboBox(page);
    m_overwrite->addItems({WizardText("IDS_BkWizYes"), WizardText("IDS_BkWizNo")});
    form->addRow(WithId(new QLabel("Overwrite existing files:", page), 1031), m_overwrite);
    layout->addLayout(form);

    const QDateTime now = QDateTime::currentDateTime();
    auto* grid = new QGridLayout();
    // The button ids are the kind numbers 0 to 4, so checkedId gives the kind directly. The same
    // number is the grid row and the index in m_kinds and m_times. Column 1 holds the day or date
    // field of a kind; Daily has none.
    m_kindGroup = new QButtonGroup(this);
    // The kinds' radio buttons, by kind number.
    const std::pair<const char*, int> kinds[] = {
        {"Daily", 1143}, {"Weekly", 1144}, {"Monthly", 1079}, {"Yearly", 1080}, {"On a date", 1081}};
    for (int k = 0; k < 5; ++k) {
        const auto& [english, id] = kinds[k];
        m_kinds[static_cast<size_t>(k)] = WithId(new QRadioButton(english, page), id);
        m_kindGroup->addButton(m_kinds[static_cast<size_t>(k)], k);
        grid->addWidget(m_kinds[static_cast<size_t>(k)], k, 0);
        auto* time = new QTimeEdit(now.time(), page);
        time->setDisplayFormat("HH:mm:ss");
        time->setAlignment(Qt::AlignRight);
        m_times[static_cast<size_t>(k)] = time;
        grid->addWidget(time, k, 2);
    }
    m_kinds[0]->setChecked(true);
    m_weekday = new QComboBox(page);
    // The text keys count from 1 to 7 but the combo box index from 0 to 6, and Form passes on the
    // index.
    for (int d = 1; d <= 7; ++d) m_weekday->addItem(WizardText(("IDS_BkWizDay" + std::to_string(d)).c_str()));
    grid->addWidget(m_weekday, 1, 1);
    m_dayOfMonth = new QComboBox(page);
    // The index is one less than the day shown: day 15 has index 14, and 14 is what Form stores in
    // dayOfMonth.
    for (int d = 1; d <= 31; ++d) m_dayOfMonth->addItem(QString::number(d));
    grid->addWidget(m_dayOfMonth, 2, 1);
    m_yearlyDate = new QDateEdit(now.date(), page);
    // The yearly date names a day of the current year.
    m_yearlyDate->setDateRange(QDate(now.date().year(), 1, 1), QDate(now.date().year(), 12, 31));
    m_yearlyDate->setAlignment(Qt::AlignRight);
    grid->addWidget(m_yearlyDate, 3, 1);
    m_specificDate = new QDateEdit(now.date(), page);
    m_specificDate->setAlignment(Qt::AlignRight);
    grid->addWidget(m_specificDate, 4, 1);
    layout->addLayout(grid);

    m_list = new QListWidget(page);
    m_list->setObjectName("ScheduleList");
    // Several rows can be selected for Delete, while Apply changes needs exactly one;
    // UpdateButtons enforces this at each change of the selection.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(new QLabel(WizardText("IDS_BkWizColumn"), page));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout();
    m_add = WithId(new QPushButton("Add", page), 1003);
    m_delete = WithId(new QPushButton("Delete", page), 1004);
    m_modify = WithId(new QPushButton("Apply changes", page), 1005);
    for (QPushButton* b : {m_add, m_delete, m_modify}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &BackupScheduleWizardDialog::AddSchedule);
    connect(m_delete, &QPushButton::clicked, this, &BackupScheduleWizardDialog::DeleteSchedules);
    connect(m_modify, &QPushButton::clicked, this, &BackupScheduleWizardDialog::ModifySchedule);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &BackupScheduleWizardDialog::UpdateButtons);
    ::text::TranslateDialog(page, kScheduleSection);
    return page;
}

// ---------------------------------------------------------------- flow

void BackupScheduleWizardDialog::ShowPage(int page) {
    // m_page must be set before UpdateButtons runs at the end, since the buttons depend on it.
    m_page = page;
    m_stack->setCurrentIndex(page);
    if (page == BackupScheduleWizard::kDataPage) {
        // The mailbox items are locked only at the first showing. The tree is refreshed afterwards
        // because it shows a state that was changed behind it.
        if (!m_dataShown) {
            m_dataShown = true;
            m_wizard.LockMailboxItems();
            m_tree->Refresh();
        }
        // Read again at each showing. Next stores the accepted folder before it leaves this page,
        // so a later Back brings it up again.
        m_folder->setText(QString::fromStdString(LastBackupFolder()));
    } else if (page == BackupScheduleWizard::kSchedulePage) {
        // The schedules are loaded when the page is first reached and not again, so schedules
        // added or changed here are not replaced by a new Load after Back and Next.
        if (!m_schedulesLoaded) {
            m_schedulesLoaded = true;
            m_schedules.Load();
            FillScheduleList();
        }
    } else {
        // The list is only built if it is marked as not filled, but the hint is asked for at each
        // showing, as its key comes from the wizard's present state.
        FillMailboxList(page);
        m_hint[Slot(page)]->setText(QString::fromStdString(S(m_wizard.MailboxHintKey(page).c_str())));
    }
    UpdateButtons();
}

// Builds the list from the wizard's rows, in their order, unless it is already filled. A caller
// that changed the rows must clear m_listFilled for the slot first.
void BackupScheduleWizardDialog::FillMailboxList(int page) {
    const size_t slot = Slot(page);
    if (m_listFilled[slot]) return;
    m_listFilled[slot] = true;
    // Must stay set until the last item has its check state, because the items belong to the list
    // from their creation and report each change.
    m_filling = true;
    QTreeWidget* list = m_mailboxList[slot];
    list->clear();
    for (const BackupScheduleWizard::MailboxRow& r : m_wizard.Rows(page)) {
        auto* item =
            new QTreeWidgetItem(list, {QString::fromStdString(r.number), QString::fromStdString(r.firstName),
                                       QString::fromStdString(r.lastName), QString::fromStdString(r.extension)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
    m_allBox[slot]->setChecked(m_wizard.AllMailboxes(page));
    m_filling = false;
}

// Back is off on the first page, Next on the last, and Finish is on only there. With two schedules
// selected Delete is enabled and Apply changes is not; with none both are off.
void BackupScheduleWizardDialog::UpdateButtons() {
    m_back->setEnabled(m_page != BackupScheduleWizard::kDataPage);
    m_next->setEnabled(m_page != BackupScheduleWizard::kSchedulePage);
    m_finish->setEnabled(m_page == BackupScheduleWizard::kSchedulePage);
    if (m_list) {
        const int selected = static_cast<int>(m_list->selectedItems().size());
        m_delete->setEnabled(selected >= 1);
        m_modify->setEnabled(selected == 1);
    }
}

void BackupScheduleWizardDialog::Next() {
    if (m_page == BackupScheduleWizard::kDataPage) {
        std::string key;
        const std::string folder = m_folder->text().toStdString();
        // DataNext either gives the page to show or returns nothing and leaves the key of the
        // message in key. In that case the page stays and the folder isn't remembered.
        std::optional<int> next = m_wizard.DataNext(folder, key);
        if (!next) {
            WizardBox(this, S(key.c_str()), mb::kOk);
            return;
        }
        // The folder is taken from the wizard's selection, not from the field, and only after
        // DataNext has accepted the page.
        SetLastBackupFolder(m_wizard.Selection().folder);
        ShowPage(*next);
    } else if (m_page == BackupScheduleWizard::kPromptsPage || m_page == BackupScheduleWizard::kMessagesPage) {
        ShowPage(m_wizard.MailboxNext(m_page));
    }
}

void BackupScheduleWizardDialog::Back() {
    // The page before depends on the wizard's answer, as a step forward does, so a page passed
    // over on the way need not turn up on the way back. Going back checks and stores nothing.
    if (m_page == BackupScheduleWizard::kSchedulePage)
        ShowPage(m_wizard.ScheduleBackPage());
    else if (m_page == BackupScheduleWizard::kPromptsPage || m_page == BackupScheduleWizard::kMessagesPage)
        ShowPage(m_wizard.MailboxBackPage(m_page));
}

// ---------------------------------------------------------------- schedule page

ScheduleForm BackupScheduleWizardDialog::Form() const {
    // Collects the fields of all five kinds, whichever is checked; kind says which of them counts.
    // The combo boxes give positions from 0, so overwrite is 0 for Yes and 1 for No.
    ScheduleForm f;
    f.description = m_description->text().toStdString();
    f.overwrite = m_overwrite->currentIndex();
    // checkedId is -1 when no button is checked; that is taken as kind 0, Daily.
    f.kind = m_kindGroup->checkedId() < 0 ? 0 : m_kindGroup->checkedId();
    f.weekday = m_weekday->currentIndex();
    f.dayOfMonth = m_dayOfMonth->currentIndex();
    f.daily = TimeParts(m_times[0]->time());
    f.weekly = TimeParts(m_times[1]->time());
    f.monthly = TimeParts(m_times[2]->time());
    f.yearly = TimeParts(m_times[3]->time());
    // TimeParts has set only the time, so the date is added after it; the other order would lose
    // the date, as the whole struct is assigned.
    f.yearly.year = m_yearlyDate->date().year();
    f.yearly.month = m_yearlyDate->date().month();
    f.yearly.day = m_yearlyDate->date().day();
    f.specific = TimeParts(m_times[4]->time());
    f.specific.year = m_specificDate->date().year();
    f.specific.month = m_specificDate->date().month();
    f.specific.day = m_specificDate->date().day();
    return f;
}

void BackupScheduleWizardDialog::FillScheduleList() {
    // Clearing also drops the selection, so a caller that wants a row selected must select it
    // afterwards.
    m_list->clear();
    for (const std::string& row : m_schedules.Rows()) m_list->addItem(QString::fromStdString(row));
    UpdateButtons();
}

void BackupScheduleWizardDialog::ShowResult(BackupSchedulePageLogic::Result result) {
    // A result without a message key shows nothing.
    if (const char* key = BackupSchedulePageLogic::MessageKey(result)) WizardBox(this, S(key), mb::kOk);
}

void BackupScheduleWizardDialog::AddSchedule() {
    const BackupSchedulePageLogic::Result r = m_schedules.Add(Form());
    if (r != BackupSchedulePageLogic::Result::kDone) return ShowResult(r);
    // A successful Add leaves the new schedule last in Rows, so appending that one text keeps the
    // list and the schedules in step without a refill.
    m_list->addItem(QString::fromStdString(m_schedules.Rows().back()));
    // In this selection mode setSelected adds to what is selected. Without clearing first, an
    // older selection would remain and Apply changes would be disabled.
    m_list->clearSelection();
    QListWidgetItem* added = m_list->item(m_list->count() - 1);
    added->setSelected(true);
    m_list->setCurrentItem(added);
    m_list->scrollToItem(added);
    UpdateButtons();
}

void BackupScheduleWizardDialog::ModifySchedule() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    // Finds the lowest selected row, starting from a value above every valid row. With 6 rows and
    // rows 4 and 2 selected, row goes from 6 to 4 to 2.
    int row = m_list->count();
    for (QListWidgetItem* item : selected) row = std::min(row, m_list->row(item));
    const BackupSchedulePageLogic::Result r = m_schedules.Modify(static_cast<size_t>(row), Form());
    if (r != BackupSchedulePageLogic::Result::kDone) return ShowResult(r);
    FillScheduleList();
    // The refill dropped the selection; the changed schedule is selected again so that it can be
    // edited further.
    m_list->setCurrentRow(row);
}

void BackupScheduleWizardDialog::DeleteSchedules() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    // Any answer but Yes leaves both the schedules and the list untouched.
    if (WizardBox(this, S("IDS_BkWizDeleteAsk"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) return;
    std::vector<size_t> rows;
    for (QListWidgetItem* item : selected) rows.push_back(static_cast<size_t>(m_list->row(item)));
    // selectedItems promises no order by row. Sorted rows let the loop below remove from the end,
    // so the smaller indexes stay valid: for rows 1 and 3 it takes 3, then 1. Taking 1 first would
    // move the old row 4 to index 3. takeItem hands the item to the caller, which must delete it.
    std::sort(rows.begin(), rows.end());
    m_schedules.Delete(rows);
    // The rows that stay keep the texts they showed.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete m_list->takeItem(static_cast<int>(*it));
    // An empty list has no row to select, and UpdateButtons then disables Delete and Apply
    // changes.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    UpdateButtons();
}

void BackupScheduleWizardDialog::Finish() {
    // The schedules are handed over only here, so leaving by Cancel never reaches this call. A
    // result other than kDone is shown to the user before the window closes.
    const BackupSchedulePageLogic::Result r = m_schedules.Finish();
    if (r != BackupSchedulePageLogic::Result::kDone) {
        // The document's list stays as it was and the wizard ends: a posted
        // run starts only once no modal window is open, so while the wizard
        // stays open a second Finish could never be taken. A list the
        // schedule file cannot hold ends it the same way, with its own text.
        ShowResult(r);
        reject();
        return;
    }
    accept();
}

}  // namespace radurad
