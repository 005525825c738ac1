/*
 * Builds and drives two modal dialogs over a CSubscribersLogic: one moves mailboxes between a
 * directory and a member list, the other collects the terms of a search. The lists show the
 * logic's own models, so a move passes the selected rows to Add or Remove and then selects the row
 * they hand back. The free functions at the end fill and prune the directory and refresh the
 * members before the main dialog is constructed, because its constructor copies those records into
 * the models. Finish runs only when the dialog is accepted, and callers read the result from the
 * logic after exec returns.
 */
#include "console/editors/mailboxes/qt/subscribers_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "console/controls/qt/alt_list_view.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/shell/help_topics.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

namespace mailboxes {

namespace {

constexpr const char* kSubscribersSection = "DIALOGS.IDD_SUBSCRIBERS";
constexpr const char* kSearchSection = "DIALOGS.IDD_SEARCH_SUBSCRIBERS";
// The limit EditDistributionListMembers gives to the logic. Add compares the members already
// listed plus the selected rows with it, so the fortieth member is accepted and the forty-first
// refused.
constexpr int kDistributionListMaximum = 40;

// Reads the bytes as UTF-8, as QString::fromStdString does, so text handed in here has to be in
// that encoding.
QString SubscribersQ(const std::string& s) {
    return QString::fromStdString(s);
}

// The titles of the two lists (1029, 1030); the skin shows them bold.
QLabel* TitleLabel(const QString& text, int controlId, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    ::text::SetControlId(label, controlId);
    return label;
}

// The directory's help id and the search dialog's: the help topic of a
// directory whose caller names none, and of every search.
constexpr uint32_t kSubscribersHelpId = 136;
constexpr uint32_t kSearchSubscribersHelpId = 137;

// Gives the box a Help button (57670); it and F1 run `help`. The dialogs run
// modal, so F1 is theirs alone.
void AddHelp(QDialog* dialog, QDialogButtonBox* buttons, const std::function<void()>& help) {
    // The standard Help button reports through the box's helpRequested signal, not through
    // accepted or rejected, so pressing it leaves the dialog open.
    QPushButton* button = buttons->addButton(QDialogButtonBox::Help);
    button->setText(SubscribersQ(radurad::TS("DIALOGS.WizardButtons", "ID_HELP")));
    button->setObjectName("Help");
    // Without this the button could become the default when it has the focus and take the Enter
    // key from OK.
    button->setAutoDefault(false);
    // Both connections keep their own copy of the function, so the caller may pass a temporary
    // lambda. The dialog is the context object, which ends the connections with it; whatever the
    // lambda captures must live as long as the dialog.
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog, help);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(f1, &QShortcut::activated, dialog, help);
}

QFrame* Line(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// ---- the search dialog -------------------------------------------------------

SearchSubscribersDialog::SearchSubscribersDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_SEARCH_SUBSCRIBERS");
    setWindowTitle(QStringLiteral("Search Subscribers"));
    // The position in these arrays ties everything together: it is the grid row, the index into
    // m_boxes and m_edits and the offset of the control id, and search() reads the fields back by
    // the same numbers. First name comes before last name here, while the lists show last name
    // first.
    const char* keys[4] = {"MailboxNumber", "Extension", "FirstName", "LastName"};
    const char* english[4] = {"Mailbox number", "Extension", "First name", "Last name"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromUtf8(english[i]), this);
        m_boxes[i]->setObjectName(QString("check") + keys[i]);
        ::text::SetControlId(m_boxes[i], 1061 + i);
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString("edit") + keys[i]);
        grid->addWidget(m_boxes[i], i, 0);
        grid->addWidget(m_edits[i], i, 1);
        // A text typed checks its box; an emptied field clears it.
        connect(m_edits[i], &QLineEdit::textChanged, this,
                [this, i](const QString& text) { m_boxes[i]->setChecked(!text.isEmpty()); });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(SubscribersQ(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(SubscribersQ(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The search has no page of its own: its topic follows the page shown.
    setProperty("raduradHelpId", kSearchSubscribersHelpId);
    AddHelp(this, buttons, [] { radurad::ShowContextHelp(kSearchSubscribersHelpId, false); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    ::text::TranslateDialog(this, kSearchSection);
}

// Takes the ticks and the texts separately. A box cleared by hand drops its field from the search
// even though text is still in it, and a box ticked over an empty field asks for rows where that
// field is empty. The texts go through FromDisplayText, as the quick search text does, before the
// logic compares them.
CSubscribersLogic::Search SearchSubscribersDialog::search() const {
    CSubscribersLogic::Search s;
    s.useNumber = m_boxes[0]->isChecked();
    s.useExtension = m_boxes[1]->isChecked();
    s.useFirstName = m_boxes[2]->isChecked();
    s.useLastName = m_boxes[3]->isChecked();
    s.number = controls::FromDisplayText(m_edits[0]->text());
    s.extension = controls::FromDisplayText(m_edits[1]->text());
    s.firstName = controls::FromDisplayText(m_edits[2]->text());
    s.lastName = controls::FromDisplayText(m_edits[3]->text());
    return s;
}

// ---- the directory dialog ----------------------------------------------------

SubscribersDialog::SubscribersDialog(CSubscribersLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_boxes(boxes ? boxes : MailboxSheetMessageBoxes()) {
    setObjectName("IDD_SUBSCRIBERS");
    radurad::SetBoldStatics(this, {1029, 1030});
    setWindowTitle(QStringLiteral("Subscribers"));
    // Must come before the views are made: it creates the columns that ApplyColumnWidths works on,
    // and once the views exist, refilling the models would disturb their selections.
    m_logic.FillLists();

    // Makes one of the two list views. The view does not own the model, which stays a part of the
    // logic; that is why the logic has to outlive the dialog.
    auto makeList = [this](controls::CAltExtListModel& model, const char* name) {
        auto* list = new controls::CAltExtListCtrl(this);
        list->setObjectName(name);
        list->setModel(&model);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->ApplyColumnWidths();
        // Connected after setModel because setting a model gives the view a new selection model; a
        // connection made earlier would listen to the old one.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
        return list;
    };
    m_left = makeList(m_logic.Directory(), "DirectoryList");
    m_right = makeList(m_logic.Members(), "MembersList");
    connect(m_left, &QAbstractItemView::doubleClicked, this, [this] { addSelected(); });
    connect(m_right, &QAbstractItemView::doubleClicked, this, [this] { removeSelected(); });

    m_leftSearch = new QLineEdit(this);
    m_leftSearch->setObjectName("DirectorySearch");
    m_rightSearch = new QLineEdit(this);
    m_rightSearch->setObjectName("MembersSearch");
    // textEdited fires for the user's typing only, so a text set by code does not move the
    // selection.
    connect(m_leftSearch, &QLineEdit::textEdited, this, [this](const QString& t) { quickSearch(false, t); });
    connect(m_rightSearch, &QLineEdit::textEdited, this, [this](const QString& t) { quickSearch(true, t); });

    m_add = new QPushButton(QStringLiteral("Add >>"), this);
    m_add->setObjectName("Add");
    ::text::SetControlId(m_add, 1003);
    m_remove = new QPushButton(QStringLiteral("<< Remove"), this);
    m_remove->setObjectName("Remove");
    ::text::SetControlId(m_remove, 1061);
    auto* searchLeft = new QPushButton(QStringLiteral("Search..."), this);
    searchLeft->setObjectName("SearchDirectory");
    ::text::SetControlId(searchLeft, 3);
    auto* searchRight = new QPushButton(QStringLiteral("Search..."), this);
    searchRight->setObjectName("SearchMembers");
    ::text::SetControlId(searchRight, 4);
    // Enter belongs to OK, which decides by the focus what it does.
    for (QPushButton* b : {m_add, m_remove, searchLeft, searchRight}) b->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &SubscribersDialog::addSelected);
    connect(m_remove, &QPushButton::clicked, this, &SubscribersDialog::removeSelected);
    connect(searchLeft, &QPushButton::clicked, this, [this] { searchList(false); });
    connect(searchRight, &QPushButton::clicked, this, [this] { searchList(true); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept in a member for okButton(). As the default button it receives Enter from the quick
    // search fields, which is how accept() comes to run for them.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(SubscribersQ(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    m_ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(SubscribersQ(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    ::text::SetControlId(m_ok, 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // Goes to this class's accept(), not straight to QDialog, because the press may mean a move
    // between the lists and not the end of the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &SubscribersDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The caller's help page; without one, the dialog's own topic.
    setProperty("raduradHelpId", kSubscribersHelpId);
    AddHelp(this, buttons, [this] {
        if (m_logic.helpTopic.empty())
            radurad::ShowContextHelp(kSubscribersHelpId, false);
        else
            radurad::OpenHelpTopic(m_logic.helpTopic);
    });

    // Lays out one half of the dialog: title and rule, quick search row, list, then the search and
    // move buttons. The widgets already have the dialog as parent, so the layouts only place them.
    // The stretch of 1 on the list gives it the spare height, and the two halves share the width
    // equally.
    auto side = [this](const char* title, int titleId, int searchId, QLineEdit* search, controls::CAltExtListCtrl* list,
                       QPushButton* move, QPushButton* find) {
        auto* box = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(TitleLabel(QString::fromUtf8(title), titleId, this));
        head->addWidget(Line(this), 1);
        box->addLayout(head);
        auto* quick = new QHBoxLayout;
        quick->addWidget(TitleLabel(QStringLiteral("Mailbox:"), searchId, this));
        quick->addWidget(search, 1);
        box->addLayout(quick);
        box->addWidget(list, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(find);
        row->addStretch(1);
        row->addWidget(move);
        box->addLayout(row);
        return box;
    };
    auto* lists = new QHBoxLayout;
    lists->addLayout(side("Directory", 1029, 1031, m_leftSearch, m_left, m_add, searchLeft), 1);
    lists->addLayout(side("Members", 1030, 1032, m_rightSearch, m_right, m_remove, searchRight), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(buttons);
    resize(720, 440);
    ::text::TranslateDialog(this, kSubscribersSection);
    // A caller's title stands for the caption.
    if (!m_logic.title.empty()) setWindowTitle(SubscribersQ(m_logic.title));

    // Fitting waits until the dialog has its size and its translated texts. Row 0 is then selected
    // on both sides, so a move is possible at once without a click.
    for (controls::CAltExtListCtrl* list : {m_left, m_right}) {
        list->FitColumnsToWidth();
        list->SelectItem(0, true);
    }
    updateButtons();
}

// Gives the row numbers in ascending order; the selection model reports them in no promised order.
// They are positions in the current display order and go stale as soon as a row is moved or the
// list is sorted.
std::vector<int> SubscribersDialog::selectedRows(controls::CAltExtListCtrl* list) const {
    std::vector<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SubscribersDialog::selectAlone(controls::CAltExtListCtrl* list, int row) {
    list->SetCurSel(row, true);
    updateButtons();
}

// Each move button follows the selection of its own list. This runs on each selection change and
// again after the moves, where rows vanish from the model as well.
void SubscribersDialog::updateButtons() {
    m_add->setEnabled(m_left->selectionModel()->hasSelection());
    m_remove->setEnabled(m_right->selectionModel()->hasSelection());
}

// Moves the selected directory rows to the members. The logic checks the limit before it touches
// anything, so after a refusal both lists and their selections are as they were and the user can
// select fewer rows.
void SubscribersDialog::addSelected() {
    int select = -1;
    if (auto refusal = m_logic.Add(selectedRows(m_left), &select)) {
        m_boxes->Show(*refusal, radurad::mb::kOk);
        return;
    }
    // The move has deleted rows on one side and sorted the other, so the old selections no longer
    // stand for the rows the user chose. Both are cleared before the neighbour of the moved rows
    // is selected; with -1 the directory is empty, nothing is selected and Add is disabled.
    m_left->clearSelection();
    m_right->clearSelection();
    if (select >= 0) selectAlone(m_left, select);
    m_left->viewport()->update();
    updateButtons();
}

// The mirror of addSelected, with no refusal to handle because the directory side has no limit.
// The selection stays on the member side, so several members can be removed one after another.
void SubscribersDialog::removeSelected() {
    int select = -1;
    m_logic.Remove(selectedRows(m_right), &select);
    m_left->clearSelection();
    m_right->clearSelection();
    if (select >= 0) selectAlone(m_right, select);
    m_right->viewport()->update();
    updateButtons();
}

// Runs on each edit of a quick search field. A text that no mailbox number begins with leaves the
// selection where it was, while an emptied field matches the first row and goes back to the top.
void SubscribersDialog::quickSearch(bool membersList, const QString& text) {
    const int row = m_logic.QuickSearch(membersList, controls::FromDisplayText(text));
    if (row >= 0) selectAlone(membersList ? m_right : m_left, row);
}

void SubscribersDialog::searchList(bool membersList) {
    SearchSubscribersDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const CSubscribersLogic::Search s = dialog.search();
    // Accepting with no box ticked counts as no search, and the current selection survives. Past
    // this point the selection is replaced, so a search without a match leaves nothing selected.
    if (!s.useNumber && !s.useExtension && !s.useFirstName && !s.useLastName) return;
    controls::CAltExtListCtrl* list = membersList ? m_right : m_left;
    list->clearSelection();
    const std::vector<int> rows = m_logic.Find(membersList, s);
    for (int r : rows) list->SelectItem(r, true);
    // With the focus in the list, the next Enter moves the rows just found, since accept() decides
    // by the focus.
    list->setFocus();
    updateButtons();
}

void SubscribersDialog::accept() {
    // Enter in a quick-search field or a list moves the selected rows of
    // that side; the dialog stays open.
    QWidget* focus = focusWidget();
    if (focus && (focus == m_leftSearch || focus == m_left || m_left->isAncestorOf(focus))) {
        addSelected();
        return;
    }
    if (focus && (focus == m_rightSearch || focus == m_right || m_right->isAncestorOf(focus))) {
        removeSelected();
        return;
    }
    // Finish has to come before the dialog closes, because the caller uses the members and slots
    // as soon as exec returns.
    m_logic.Finish();
    QDialog::accept();
}

// Accepting and rejecting both end here in QDialog, so the column layouts are saved on Cancel too.
// A press of Enter that only moves rows does not reach it.
void SubscribersDialog::done(int result) {
    m_left->SaveColumnSettings("Settings", kSubscribersListEntry);
    m_right->SaveColumnSettings("Settings", kDistributionListEntry);
    QDialog::done(result);
}

int RunSubscribersDialog(QWidget* parent, CSubscribersLogic& logic, CMailboxList* directorySource,
                         const std::string& messageManager, const std::string& systemManager,
                         radurad::MessageBoxService* boxes) {
    radurad::MessageBoxService* shown = boxes ? boxes : MailboxSheetMessageBoxes();
    // Skipped when the caller has filled the directory already, as EditDistributionListMembers
    // has; it passes a null source for that reason.
    if (logic.directory.GetCount() == 0 && directorySource) FillMailboxDirectory(*directorySource, logic.directory);
    // Has to precede the dialog's constructor, which copies the directory into the left list.
    // Records pruned later would still be shown.
    if (!logic.PrepareDirectory(messageManager, systemManager)) {
        shown->Show(radurad::T("IDMsgSubscribersDlg_cpp1"), radurad::mb::kOk);
        return -1;
    }
    SubscribersDialog dialog(logic, shown, parent);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int EditDistributionListMembers(QWidget* parent, CMailboxList* list, CParameterDescriptor& node,
                                const CParametersTree& values, CMailboxList* directorySource,
                                const std::string& messageManager, const std::string& systemManager,
                                radurad::MessageBoxService* boxes) {
    radurad::MessageBoxService* shown = boxes ? boxes : MailboxSheetMessageBoxes();
    CSubscribersLogic logic(radurad::T("IDNewMessageParametersPage38"), kDistributionListMaximum);
    // A distribution list has no slots in the unit, so Finish returns at once and the members keep
    // the slot and mark they have.
    logic.assignSlots = false;
    logic.excludeManagers = true;
    logic.helpTopic = "data/12.htm#pg50_200pg-te0008";
    // Needed before the directory is pruned, since the owner is left out of it together with the
    // managers. Without an owner number the dialog does not open.
    logic.ownerNumber = DistributionListOwner(values);
    if (logic.ownerNumber.empty()) {
        shown->Show(radurad::T("IDMsgparameterspage_cpp3"), radurad::mb::kOk);
        return 0;
    }
    if (!directorySource || !FillMailboxDirectory(*directorySource, logic.directory)) {
        shown->Show(radurad::T("IDMsgparameterspage_cpp4"), radurad::mb::kOk);
        return 0;
    }
    // A failed read is reported but does not stop the edit: the records read so far are dropped
    // and the user starts from an empty list. A node without a stream is no failure and gives an
    // empty list silently.
    if (!LoadDistributionListMembers(node, logic.members)) {
        shown->Show(radurad::T("IDMsgparameterspage_cpp5"), radurad::mb::kOk);
        logic.members.RemoveAll();
    }
    // Done before the dialog runs, so that the lists show the current texts and the same texts are
    // stored on OK.
    if (list) RefreshMemberNames(*list, logic.members);
    // Cancel and a directory without candidates both end here, before the node's stream is
    // touched.
    if (RunSubscribersDialog(parent, logic, nullptr, messageManager, systemManager, shown) != 1) return 0;
    if (!StoreDistributionListMembers(node, logic.members)) {
        shown->Show(radurad::T("IDMsgparameterspage_cpp6"), radurad::mb::kOk);
        return 0;
    }
    return 1;
}

}  // namespace mailboxes
