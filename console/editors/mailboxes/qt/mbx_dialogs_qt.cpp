/*
 * Builds three modal windows: an editor for one extension, a list of alternate extensions that
 * opens that editor to add or change a row, and a tick list of mailboxes. Widgets only show and
 * collect; the rows, selection and sort order live in an m_logic object that the handlers ask and
 * change. In the list window the tree's selection is copied into the logic, a handler changes the
 * logic, and Refill() rebuilds the tree from it. OK runs the virtual accept(), which checks the
 * text or writes the result to the object the caller passed in; Cancel skips that step.
 */
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/controls/qt/flat_header.h"
#include "console/common/qt/dialog_placement.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/controls/models/list_model.h"
#include "console/document/schedules.h"
#include "console/tables/mailbox_list.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/schema/schema_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

#include <algorithm>

namespace mailboxes {

namespace {

// Reads the bytes as UTF-8, which is what QString::fromStdString expects.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The box is a child of the dialog, which deletes it. Both signals go to QDialog's virtual slots,
// so OK reaches the accept() override of the dialog that called this.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Q(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Q(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// A label "E&xtension: " becomes "Extension": each '&' goes first, then colons and spaces are
// taken off the end until another character stands there. The result and the message fill the
// translated frame text in that order.
std::string ExtensionRefusal(const std::string& message, std::string field) {
    // The field as its label names it, without the colon.
    field.erase(std::remove(field.begin(), field.end(), '&'), field.end());
    while (!field.empty() && (field.back() == ':' || field.back() == ' ')) field.pop_back();
    // A message that already holds the field name stays as it is, so the name is not shown twice.
    // The comparison is exact, case included. A label with nothing left after trimming also
    // returns the bare message.
    if (field.empty() || message.find(field) != std::string::npos) return message;
    return schema::FormatTranslatedText("IDMsgTreeRowRefused", {field, message});
}

// ---------------------------------------------------------------- one extension

CEditExtensionDialog::CEditExtensionDialog(radurad::MessageBoxService* boxes, CMailboxList* owner, QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_owner(owner) {
    setObjectName("EditExtensionDialog");
    setWindowTitle(QStringLiteral("Extension"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("Extension");
    // At most 5 characters: a longer extension cannot be typed or pasted.
    m_edit->setMaxLength(kMaxExtensionChars);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(QStringLiteral("Extension (up to 5 digits):"), this);
    text::SetControlId(m_label, 5016);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this));
    // Runs last, when the label and the buttons exist and carry the control ids their texts are
    // found by.
    text::TranslateDialogResource(this, "IDD_EXTENSION");
}

// Only the first text is shown and can change; the second is carried through to Second()
// untouched. When this is not called, as for a new extension, both stay empty.
void CEditExtensionDialog::SetTexts(const std::string& first, const std::string& second) {
    m_first = first;
    m_second = second;
    m_edit->setText(controls::ToDisplayText(first));
}

// Checks the typed text and closes only when it passes. A refusal returns before
// QDialog::accept(), so the window stays open and exec() in the caller goes on waiting.
void CEditExtensionDialog::accept() {
    const std::string kept = m_first;
    const std::string typed = controls::FromDisplayText(m_edit->text());
    CValidateParams& validator = GetValidateParams();
    // The validator is shared, so this dialog's mailbox list is its owner only for the one check.
    // The previous owner is back before the message box opens, because code running while the box
    // is up may use the validator too. Without an m_owner the check uses the owner already set.
    schema::IMailboxLookup* previous = validator.GetOwner();
    if (m_owner) validator.SetOwner(m_owner);
    schema::ValidateResult refusal = validator.ValidateExtensionConflicts(typed);
    validator.SetOwner(previous);
    // The validator alone decides (digits, length, conflicts); a refused
    // text gives the edit back what it held when the dialog opened.
    if (refusal) {
        // The label is read now, not at construction, so the message names the field with the text
        // currently on screen.
        if (m_boxes) m_boxes->Show(ExtensionRefusal(refusal->text, m_label->text().toStdString()), radurad::mb::kOk);
        m_edit->setText(controls::ToDisplayText(kept));
        return;
    }
    // m_first changes only here, after the check has passed; until then it holds the opening text
    // that a refusal puts back.
    m_first = typed;
    QDialog::accept();
}

// ---------------------------------------------------------------- alternate extensions

CAlternateExtensionsDialog::CAlternateExtensionsDialog(radurad::CStringPairList& list,
                                                       radurad::MessageBoxService* boxes, CMailboxList* owner,
                                                       QWidget* parent)
    : QDialog(parent), m_target(list), m_logic(list), m_boxes(boxes), m_owner(owner) {
    setObjectName("AlternateExtensionsDialog");
    setWindowTitle(QStringLiteral("Alternate Extensions"));
    radurad::RememberDialogPlacement(this);
    auto* bar = new QToolBar(this);
    // The key does double duty: it finds the button's text in the toolbar section and becomes the
    // action's object name.
    auto tool = [&](const char* key, auto fn) {
        QAction* a = bar->addAction(Q(radurad::TS("TOOLBAR.IDR_TOOLBAR_ALT_EXTN", key)));
        a->setObjectName(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    m_add = tool("Add", [this] { OnAdd(); });  // text section: TOOLBAR.IDR_TOOLBAR_ALT_EXTN
    m_edit = tool("Edit", [this] { OnEdit(); });
    m_delete = tool("Delete", [this] { OnDelete(); });
    bar->addSeparator();
    m_up = tool("MoveUp", [this] { OnMoveUp(); });
    m_down = tool("MoveDown", [this] { OnMoveDown(); });

    m_list = new QTreeWidget(this);
    // Runs before header() is used below, so the clickable flag and the click connection land on
    // the header this call leaves in place.
    m_header = controls::UseFlatHeader(m_list);
    m_list->setObjectName("ExtensionList");
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({Q(text::GetTranslatedText("IDMessage1AlternateExntensionsDlg_01"))});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_logic.HeaderClicked(column);
        Refill();
    });
    // The logic must know the new selection before UpdateActions() asks it what is possible.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        TakeSelection();
        UpdateActions();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_list, 1);
    layout->addWidget(OkCancel(this));
    text::TranslateDialogResource(this, "IDD_ALTERNATE_EXTENSIONS");
    // Needs the list, the header and all five actions, so it comes after they are made.
    Refill();
}

// Runs after Cancel as well as after OK, so the state is saved either way; the extensions
// themselves are written only in accept().
CAlternateExtensionsDialog::~CAlternateExtensionsDialog() {
    m_logic.SaveState();
}

// Rebuilds the tree from the logic after a change. The rows to mark come from m_logic.selection,
// not from the old tree items, so the row numbers left by the last logic call are the ones shown.
void CAlternateExtensionsDialog::Refill() {
    const std::set<int> keep = m_logic.selection;
    {
        // Without the blocker, clear() and setSelected() would fire itemSelectionChanged, and
        // TakeSelection() would overwrite the logic's selection with a half-built one.
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (const radurad::CStringPair& p : m_logic.Rows())
            m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{controls::ToDisplayText(p.first)}));
        // The arrow shows the order the rows were sorted in; none after a move.
        m_header->SetSortColumn(m_logic.SortColumn(), m_logic.Ascending());
        // A kept row number past the end, possible after rows were removed, finds no item and is
        // skipped.
        for (int row : keep)
            if (QTreeWidgetItem* item = m_list->topLevelItem(row)) item->setSelected(true);
        // The set is ordered, so begin() is the lowest selected row: with rows 2 and 5 kept, row 2
        // becomes current.
        if (!keep.empty())
            if (QTreeWidgetItem* item = m_list->topLevelItem(*keep.begin())) m_list->setCurrentItem(item);
    }
    m_logic.selection = keep;
    m_list->header()->setSortIndicatorShown(m_logic.Sorted());
    m_list->header()->setSortIndicator(m_logic.Sorted() ? 0 : -1,
                                       m_logic.Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The blocked selection signal did not update the actions, so it is done here.
    UpdateActions();
}

// Stores positions, which is sound because Refill() adds the items in the order of m_logic.Rows():
// item 3 of the tree is row 3 of the logic.
void CAlternateExtensionsDialog::TakeSelection() {
    m_logic.selection.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected()) m_logic.selection.insert(i);
}

void CAlternateExtensionsDialog::UpdateActions() {
    m_add->setEnabled(true);
    m_edit->setEnabled(m_logic.CanEdit());
    m_delete->setEnabled(m_logic.CanDelete());
    m_up->setEnabled(m_logic.CanMoveUp());
    m_down->setEnabled(m_logic.CanMoveDown());
}

// Room is checked before the editor opens, so nobody types an extension that has no place to go.
// Without a message box service a full list is refused silently.
void CAlternateExtensionsDialog::OnAdd() {
    if (!m_logic.HasRoom()) {
        if (m_boxes) m_boxes->Show(text::GetTranslatedText("IDMessageAlternateExtensionsDlgCpp00"), radurad::mb::kOk);
        return;
    }
    CEditExtensionDialog edit(m_boxes, m_owner, this);
    if (edit.exec() != QDialog::Accepted) return;
    m_logic.Add(edit.First(), edit.Second());
    Refill();
}

void CAlternateExtensionsDialog::OnEdit() {
    if (!m_logic.CanEdit()) return;
    // Relies on CanEdit() having required a selected row; begin() of an empty set must not be
    // dereferenced.
    const int row = *m_logic.selection.begin();
    const radurad::CStringPair pair = m_logic.Rows()[static_cast<size_t>(row)];
    CEditExtensionDialog edit(m_boxes, m_owner, this);
    edit.SetTexts(pair.first, pair.second);
    if (edit.exec() != QDialog::Accepted) return;
    m_logic.Edit(row, edit.First(), edit.Second());
    Refill();
}

// Asks before deleting, and any answer but Yes keeps the rows. When no message box service was
// given, the question is skipped and the rows are deleted.
void CAlternateExtensionsDialog::OnDelete() {
    if (!m_logic.CanDelete()) return;
    if (m_boxes && m_boxes->Show(text::GetTranslatedText("IDMessageAlternateExtensionsDlgCpp01"),
                                 radurad::mb::kYesNo | radurad::mb::kIconQuestion) != radurad::mb::kIdYes)
        return;
    m_logic.DeleteSelected();
    Refill();
}

// A negative result means nothing moved, and the tree is left alone.
void CAlternateExtensionsDialog::OnMoveUp() {
    if (m_logic.MoveUp() >= 0) Refill();
}

void CAlternateExtensionsDialog::OnMoveDown() {
    if (m_logic.MoveDown() >= 0) Refill();
}

// The caller's list is changed here, so it must outlive the dialog.
void CAlternateExtensionsDialog::accept() {
    m_logic.WriteBack(m_target);
    QDialog::accept();
}

// ---------------------------------------------------------------- select mailboxes

CSelectMailboxesDialog::CSelectMailboxesDialog(CMailboxList& mailboxes, int kind, radurad::CBackupSelection& selection,
                                               QWidget* parent)
    : QDialog(parent), m_logic(mailboxes, kind), m_selection(selection) {
    setObjectName("SelectMailboxesDialog");
    setWindowTitle(QStringLiteral("Select Mailboxes"));
    radurad::RememberDialogPlacement(this);
    const char* labelKey = m_logic.LabelKey();
    // An empty key gives a blank label without a lookup. The key is dereferenced, so LabelKey()
    // must not return null.
    auto* label = new QLabel(*labelKey ? Q(text::GetTranslatedText(labelKey)) : QString(), this);
    m_all = new QCheckBox(QStringLiteral("All mailboxes"), this);
    m_all->setObjectName("AllMailboxes");
    text::SetControlId(m_all, 1138);
    m_list = new QTreeWidget(this);
    controls::UseFlatHeader(m_list);
    m_list->setObjectName("MailboxList");
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({Q(text::GetTranslatedText("IDS_SelectMailboxes_cpp_Col_Mbx")),
                             Q(text::GetTranslatedText("IDS_SelectMailboxes_cpp_Col_FN")),
                             Q(text::GetTranslatedText("IDS_SelectMailboxes_cpp_Col_LN")),
                             Q(text::GetTranslatedText("IDS_SelectMailboxes_cpp_Col_Ext"))});
    // In pixels, in column order: number 80, first name 150, last name 100, extension 90.
    const int widths[] = {80, 150, 100, 90};
    for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, widths[c]);
    m_filling = true;
    // Items go in the order of Rows(), and the change handler below passes an item's position to
    // SetChecked(). Sorting the tree on its own would tick the wrong mailboxes.
    for (const CSelectMailboxesLogic::Row& r : m_logic.Rows()) {
        auto* item =
            new QTreeWidgetItem(QStringList{controls::ToDisplayText(r.number), controls::ToDisplayText(r.firstName),
                                            controls::ToDisplayText(r.lastName), controls::ToDisplayText(r.extension)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.checked ? Qt::Checked : Qt::Unchecked);
        m_list->addTopLevelItem(item);
    }
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    m_all->setChecked(m_logic.AllMailboxes());
    m_filling = false;

    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // itemChanged also fires for ticks set by code; those are ignored while m_filling is set.
        if (m_filling) return;
        m_logic.SetChecked(m_list->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
        // The "all" box follows the rows here. setChecked() does not emit clicked, so this cannot
        // come back as SetAll(); the blocker holds back its other signals.
        const QSignalBlocker block(m_all);
        m_all->setChecked(m_logic.AllMailboxes());
    });
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        // The logic is told once, then the ticks are drawn to match. With 200 rows, m_filling
        // keeps up to 200 itemChanged signals from each calling SetChecked().
        m_logic.SetAll(on);
        m_filling = true;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            m_list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_all);
    layout->addWidget(m_list, 1);
    layout->addWidget(OkCancel(this));
    text::TranslateDialogResource(this, "IDD_SELECT_MAILBOXES");
    resize(480, 420);
}

// The ticks reach the caller's selection only here, so Cancel leaves them unwritten. The selection
// must outlive the dialog.
void CSelectMailboxesDialog::accept() {
    m_logic.WriteSelection(m_selection);
    QDialog::accept();
}

}  // namespace mailboxes
