#include "console/editors/groups/qt/group_tabs.h"

#include "console/controls/models/list_model.h"
#include "console/document/deleted_groups.h"

#include "console/editors/groups/qt/system_group_dialogs.h"
#include "console/editors/groups/system_group_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QStyle>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "console/common/qt/dialog_helpers.h"
#include "console/controls/models/column_settings.h"
#include "console/controls/qt/flat_header.h"
#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/document/validation_host.h"
#include "console/editors/prompts/qt/play_dialog.h"
#include "console/schema/schema_text.h"
#include "console/shell/help_topics.h"
#include "console/text/qt/qt_translate.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"

namespace groups {

namespace {

// The extension member dialog's help id (its resource id).
constexpr uint32_t kExtensionMemberHelpId = 263;
// The members list of the extension groups.
constexpr const char* kExtMembersLayout = "ExtGroupMembers";
// The extension member dialog's list of reserved extensions.
constexpr const char* kReservedLayout = "ExtensionGroupMembers";

QString Tr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// Every list of the tabs has the console's flat header; a list that sorts by
// its titles switches the header's no-sort flag off and sets its arrow.
QTableWidget* MakeList(QWidget* parent, const std::vector<const char*>& titles) {
    auto* list = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    // HeaderOf and the sorting code count on this header type, so a list made without MakeList
    // cannot be passed to them.
    auto* header = new controls::CFlatHeaderCtrl(list);
    list->setHorizontalHeader(header);
    QStringList labels;
    for (const char* key : titles) labels << Tr(key);
    list->setHorizontalHeaderLabels(labels);
    // Whole-row selection matters to SelectedRows: Qt reports a row as selected only when all its
    // columns are.
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->setVisible(false);
    header->setStretchLastSection(true);
    header->SetNoSort(true);
    return list;
}

// Answers null when the list's header is of another type. SaveLayout checks for that; the other
// callers use the result directly and so need a list from MakeList.
controls::CFlatHeaderCtrl* HeaderOf(const QTableWidget* list) {
    return qobject_cast<controls::CFlatHeaderCtrl*>(list->horizontalHeader());
}

// The number a text begins with (0 when it does not begin with digits).
unsigned long LeadingNumber(const std::string& text) {
    // The product with the digit test is what turns signs and leading blanks into 0, which strtoul
    // alone would accept. "12a" gives 12 * 1 = 12, "-3" gives 0 whatever strtoul makes of it, and
    // an empty text gives 0. A number too large for unsigned long becomes its maximum, so such
    // texts compare equal.
    return std::strtoul(text.c_str(), nullptr, 10) * (!text.empty() && text[0] >= '0' && text[0] <= '9');
}

// The rows come in the order of the selection model, which need not be ascending; a caller that
// needs an order must sort them.
std::vector<int> SelectedRows(QTableWidget* list) {
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows.push_back(index.row());
    return rows;
}

// Selects and focuses one row alone (none when the list has no such row):
// rows selected before a refill would otherwise stay selected by position.
void SelectRowAlone(QTableWidget* list, int row) {
    // Going through the selection model with ClearAndSelect gives one selected row whatever keys
    // are held down, and moves the current index along with the selection. Row 0 of an empty list
    // falls under the range check and merely clears the selection, so callers may ask for row 0
    // without checking the count.
    QItemSelectionModel* selection = list->selectionModel();
    if (row < 0 || row >= list->rowCount()) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = list->model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
}

// The row must exist already, so callers set the row count first. The table takes ownership of
// each item and deletes the one it replaces.
void SetRow(QTableWidget* list, int row, const std::vector<std::string>& texts) {
    for (size_t c = 0; c < texts.size(); ++c)
        list->setItem(row, static_cast<int>(c), new QTableWidgetItem(controls::ToDisplayText(texts[c])));
}

// The two people of a group's picture, drawn into a square of `side` pixels
// (the front one in the given colours, the one behind it paler).
void PaintPeople(QPainter& p, int side, const QColor& line, const QColor& fill) {
    const qreal k = side / 16.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(line.lighter(130), k));
    p.setBrush(fill.lighter(125));
    p.drawEllipse(QRectF(7.5 * k, 0.5 * k, 5 * k, 5 * k));
    p.drawRoundedRect(QRectF(6.5 * k, 6 * k, 8 * k, 5 * k), 2.5 * k, 2.5 * k);
    p.setPen(QPen(line, k));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5 * k, 2.5 * k, 6 * k, 6 * k));
    p.drawRoundedRect(QRectF(1 * k, 9 * k, 9 * k, 6 * k), 3 * k, 3 * k);
}

// The 16-pixel picture of a group row: its people with an envelope for a
// mailbox group, with a telephone handset for an extension group.
QIcon GroupRowImage(bool extensionGroups) {
    auto draw = [](bool ext) {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        PaintPeople(p, 16, QColor(0x1F, 0x4E, 0x8C), QColor(0x5B, 0x9B, 0xD5));
        if (ext) {
            // A handset: two ear pieces on a curved grip.
            p.setPen(QPen(QColor(0x2E, 0x2E, 0x2E), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(8.5, 7.5, 7, 7), 200 * 16, 140 * 16);
            p.setBrush(QColor(0x2E, 0x2E, 0x2E));
            p.drawEllipse(QRectF(8.3, 10.5, 2.4, 2.4));
            p.drawEllipse(QRectF(13.3, 10.5, 2.4, 2.4));
        } else {
            // An envelope with its flap.
            p.setPen(QPen(QColor(0x8A, 0x5A, 0x00), 1));
            p.setBrush(QColor(0xFF, 0xE0, 0x8A));
            p.drawRect(QRectF(8.5, 9.5, 7, 5));
            p.drawLine(QPointF(8.5, 9.5), QPointF(12, 12.5));
            p.drawLine(QPointF(15.5, 9.5), QPointF(12, 12.5));
        }
        return QIcon(QPixmap::fromImage(img));
    };
    static const QIcon kMailbox = draw(false);
    static const QIcon kExtension = draw(true);
    return extensionGroups ? kExtension : kMailbox;
}

// The 16-pixel picture of a caller-name row: a person with the speech
// bubble of the name announced.
QIcon CallerNameRowImage() {
    static const QIcon kImage = [] {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x1F, 0x4E, 0x8C));
        p.setBrush(QColor(0x5B, 0x9B, 0xD5));
        p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
        p.drawRoundedRect(QRectF(0.5, 11, 9, 4.5), 2.5, 2.5);
        p.setPen(QColor(0x6B, 0x6B, 0x6B));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(8.5, 0.5, 7, 5.5), 2, 2);
        p.drawLine(QPointF(9.5, 6), QPointF(8, 8));
        p.drawLine(QPointF(10.5, 3.25), QPointF(13.5, 3.25));
        return QIcon(QPixmap::fromImage(img));
    }();
    return kImage;
}

// The page's icon at its top left: the people of a group.
QLabel* PageIcon(QWidget* parent) {
    constexpr int kSide = 32;
    QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        PaintPeople(p, kSide, QColor(0x1F, 0x4E, 0x8C), QColor(0x5B, 0x9B, 0xD5));
    }
    auto* icon = new QLabel(parent);
    icon->setObjectName("PageIcon");
    icon->setPixmap(QPixmap::fromImage(img));
    icon->setFixedSize(kSide, kSide);
    return icon;
}

// The layout saved under `name`, else under one of the older names the list
// had (read, never written).
bool LoadLayout(controls::CListColumnSettings& layout, const char* name, int columns) {
    if (layout.Load(controls::kLayoutSection, name, columns)) return true;
    if (std::string(name) == kExtMembersLayout)
        for (const char* older : {"ExtMembersList", "ExtensionGroupMembers"})
            if (layout.Load(controls::kLayoutSection, older, columns)) return true;
    return false;
}

// The columns' widths of a list, kept under "Settings" by the list's name;
// the columns are known by their title keys.
void RestoreLayout(QTableWidget* list, const char* name, const std::vector<const char*>& titles,
                   const std::vector<int>& widths) {
    // The default widths, widened where a title would not show whole.
    const auto* header = qobject_cast<const controls::CFlatHeaderCtrl*>(list->horizontalHeader());
    // The defaults are set before the saved layout is read, so a list without one, or a column
    // missing from it, still has a usable width. A default of 40 under a title that needs 65 gives
    // 65.
    for (size_t c = 0; c < widths.size() && c < titles.size(); ++c)
        list->setColumnWidth(static_cast<int>(c),
                             std::max(widths[c], header ? header->TitleWidth(static_cast<int>(c)) : 0));
    controls::CListColumnSettings layout;
    if (!LoadLayout(layout, name, static_cast<int>(titles.size()))) return;
    for (size_t c = 0; c < titles.size(); ++c) {
        const int found = layout.FindColumn(titles[c]);
        if (found < 0) continue;
        const int width = layout.m_columns[static_cast<size_t>(found)].width;
        // A saved width replaces the default even when it is narrower than the title, since the
        // user chose it. A width below the minimum is ignored and the default stays.
        if (width >= controls::kMinColumnWidth) list->setColumnWidth(static_cast<int>(c), width);
    }
}

// The sort column and direction a saved layout gives a list (column 0
// ascending when it names none), else the list's own defaults.
void RestoreSort(QTableWidget* list, const char* name, const std::vector<const char*>& titles, int column,
                 bool ascending) {
    controls::CListColumnSettings layout;
    if (LoadLayout(layout, name, static_cast<int>(titles.size()))) {
        // Once a layout is found the caller's defaults no longer count, even if its sort title
        // matches none of the columns. The reserved list, for example, starts at column 0
        // descending without a layout, but at column 0 ascending with a layout that names no known
        // column.
        column = 0;
        ascending = true;
        for (size_t c = 0; c < titles.size(); ++c)
            if (!layout.m_sortTitle.empty() &&
                QString::fromStdString(layout.m_sortTitle).compare(QLatin1String(titles[c]), Qt::CaseInsensitive) == 0) {
                column = static_cast<int>(c);
                ascending = layout.m_sortAscending;
            }
    }
    HeaderOf(list)->SetSortColumn(column, ascending);
}

// Builds a new layout in the order of the titles, starting each column from its saved entry.
// Titles must be the ones the list was made and restored with, in the same order, because the
// index is used both as table column and as title position.
void SaveLayout(QTableWidget* list, const char* name, const std::vector<const char*>& titles) {
    // What the list does not change of a saved column is kept as it was.
    controls::CListColumnSettings saved;
    // The result is not needed: with no layout to load, the column lookups below find nothing and
    // each column starts from a default entry.
    LoadLayout(saved, name, static_cast<int>(titles.size()));
    controls::CListColumnSettings layout;
    for (size_t c = 0; c < titles.size(); ++c) {
        controls::ListColumnInfo column;
        const int found = saved.FindColumn(titles[c]);
        if (found >= 0) column = saved.m_columns[static_cast<size_t>(found)];
        column.title = titles[c];
        // Kept at the minimum or above because RestoreLayout drops smaller widths; a column
        // dragged almost shut comes back at the minimum instead of its default.
        column.width = std::max(list->columnWidth(static_cast<int>(c)), controls::kMinColumnWidth);
        column.baseWidth = column.width;
        column.listPosition = static_cast<int>(c);
        layout.m_columns.push_back(column);
    }
    // For a list that does not sort, the saved sort is passed through unchanged. With nothing
    // saved, it becomes the first title, ascending.
    layout.m_sortTitle = !saved.m_sortTitle.empty() ? saved.m_sortTitle
                         : titles.empty()            ? std::string()
                                                     : titles.front();
    layout.m_sortAscending = saved.m_columns.empty() || saved.m_sortAscending;
    // A list that sorts keeps the column and direction its arrow shows.
    const controls::CFlatHeaderCtrl* header = HeaderOf(list);
    bool ascending = true;
    const int sortColumn = header ? header->GetSortColumn(&ascending) : -1;
    // The no-sort flag decides here: the arrow's column and direction are stored for a list that
    // had the flag switched off, and a stored sort is not overwritten by a list that cannot sort.
    if (header && !header->IsNoSort() && sortColumn >= 0 && sortColumn < static_cast<int>(titles.size())) {
        layout.m_sortTitle = titles[static_cast<size_t>(sortColumn)];
        layout.m_sortAscending = ascending;
    }
    layout.Save(controls::kLayoutSection, name);
}

constexpr const char* kCallerNamesLayout = "SCNAList";
// One shared title list keeps making, restoring and saving the caller-name table in step; the
// layout is matched by these keys, so changing a key loses that column's saved width.
const std::vector<const char*>& CallerNameTitles() {
    static const std::vector<const char*> titles = {"IDNewMessageTabSCNAGroupPage00", "IDNewMessageTabSCNAGroupPage01"};
    return titles;
}

// A static inside the function is created at the first call, so it can be set from other static
// initialisers without depending on their order. The one runner is shared by the whole program.
VoiceLabelRunner& Runner() {
    static VoiceLabelRunner runner;
    return runner;
}

// The mailboxes of a mailbox group: every mailbox number, the members ticked.
class MemberPickDialog : public QDialog {
public:
    MemberPickDialog(const QString& caption, const std::vector<std::string>& numbers,
                     const std::vector<std::string>& members, QWidget* parent)
        : QDialog(parent), m_list(new QListWidget(this)) {
        setWindowTitle(caption);
        setObjectName("MemberPickDialog");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_list);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // The members go in first, in their own order, and the remaining mailbox numbers follow. A
        // member whose mailbox is no longer in the list therefore still appears, ticked, and is
        // not dropped by pressing OK. With members 200 and 900 and mailboxes 100 and 200, the list
        // shows 200 and 900 ticked, then 100 unticked.
        std::vector<std::string> all = members;
        for (const std::string& n : numbers)
            if (std::find(all.begin(), all.end(), n) == all.end()) all.push_back(n);
        for (const std::string& n : all) {
            auto* item = new QListWidgetItem(QString::fromStdString(n), m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(std::find(members.begin(), members.end(), n) != members.end() ? Qt::Checked
                                                                                              : Qt::Unchecked);
        }
    }
    // Returns the ticked numbers in list order: former members still ticked come first, newly
    // ticked ones after them. The item text is the number itself, so it must not be decorated for
    // display.
    std::vector<std::string> Chosen() const {
        std::vector<std::string> chosen;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->checkState() == Qt::Checked) chosen.push_back(m_list->item(i)->text().toStdString());
        return chosen;
    }

private:
    QListWidget* m_list;
};

// The Play button at the end of a tab's button row: plays the selected
// entry's recorded label over an extension. Off until an entry on the unit
// is selected.
QPushButton* AddPlayButton(QWidget* row, int controlId) {
    auto* play = new QPushButton(QStringLiteral("Play..."), row);
    text::SetControlId(play, controlId);
    play->setObjectName("PlayLabel");
    play->setEnabled(false);
    auto* layout = static_cast<QHBoxLayout*>(row->layout());
    layout->insertWidget(layout->count() - 1, play);
    return play;
}

// A page's buttons, each with its English text and its control id (the
// page's section translates them).
struct PageButton {
    const char* english;
    int controlId;
};

QWidget* ButtonRow(QWidget* parent, QPushButton** buttons, const std::vector<PageButton>& kinds) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < kinds.size(); ++i) {
        buttons[i] = new QPushButton(QString::fromUtf8(kinds[i].english), row);
        text::SetControlId(buttons[i], kinds[i].controlId);
        layout->addWidget(buttons[i]);
    }
    layout->addStretch(1);
    return row;
}

}  // namespace

// Holds the one member editor shared by all mailbox group tabs. While it is empty,
// GroupTabWidget::EditMembers uses the plain pick list instead.
MailboxMemberEditor& MemberEditor() {
    static MailboxMemberEditor editor;
    return editor;
}

void SetMailboxMemberEditor(MailboxMemberEditor editor) {
    // Replaces any editor set before. EditMembers looks it up at each use, so the change also
    // reaches tabs that are already open.
    MemberEditor() = std::move(editor);
}

void SetVoiceLabelRunner(VoiceLabelRunner runner) {
    Runner() = std::move(runner);
}

const VoiceLabelRunner& GetVoiceLabelRunner() {
    return Runner();
}

// ---- the extension member dialog

ExtensionMemberDialog::ExtensionMemberDialog(const ExtensionGroupsLogic& logic, const std::string& groupName,
                                             radurad::MessageBoxService* messages, QWidget* parent)
    : QDialog(parent),
      m_logic(logic),
      m_messages(messages),
      m_rows(logic.ReservedExtensions()),
      m_extension(new QLineEdit(this)),
      m_search(new QLineEdit(this)),
      m_reserved(MakeList(this, {"IDMessageExtensionGroupMemberDlgCpp02", "IDMessageExtensionGroupMemberDlgCpp03"})) {
    setObjectName("ExtensionMemberDialog");
    setWindowTitle(QStringLiteral("Add Extension Group Member"));
    auto* layout = new QVBoxLayout(this);
    auto label = [this](const char* english, int controlId) {
        auto* l = new QLabel(QString::fromUtf8(english), this);
        text::SetControlId(l, controlId);
        return l;
    };
    auto* form = new QFormLayout;
    form->addRow(label("Extension:", 1032), m_extension);
    layout->addLayout(form);
    // The list's heading, in bold, with a line to its right.
    auto* headingRow = new QHBoxLayout;
    QLabel* heading = label("Reserved extensions", 1029);
    heading->setObjectName("ReservedHeading");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    radurad::SetBoldStatics(this, {1029});
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    headingRow->addWidget(heading);
    headingRow->addWidget(line, 1);
    layout->addLayout(headingRow);
    // The information icon beside the explanation of the list.
    auto* hintRow = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName("InformationIcon");
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    QLabel* hint = label("The list shows the extensions that cannot be set. An extension typed into the quick search "
                         "that is not marked in the list is valid.",
                         5084);
    hint->setWordWrap(true);
    hintRow->addWidget(icon);
    hintRow->addWidget(hint, 1);
    layout->addLayout(hintRow);
    auto* search = new QFormLayout;
    search->addRow(label("Quick search:", 1031), m_search);
    layout->addLayout(search);
    layout->addWidget(m_reserved);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ExtensionMemberDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExtensionMemberDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // Help and F1 open the dialog's topic (the dialog runs modal, so F1 is
    // its alone).
    setProperty("raduradHelpId", kExtensionMemberHelpId);
    QPushButton* help = buttons->button(QDialogButtonBox::Help);
    help->setText(QStringLiteral("Help"));
    text::SetControlId(help, 57670);
    help->setObjectName("Help");
    const auto showHelp = [] { radurad::ShowContextHelp(kExtensionMemberHelpId, false); };
    connect(buttons, &QDialogButtonBox::helpRequested, this, showHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, showHelp);
    // A text the dialog's section lacks stays the control's own; the caption
    // names the group.
    text::TranslateDialogResource(this, "IDD_EXTENSION_GROUP_MEMBERS");
    if (!groupName.empty())
        setWindowTitle(
            QString::fromStdString(schema::FormatTranslatedText("IDMessageExtensionGroupMemberDlgCpp01", {groupName})));
    // The reserved list's columns: their saved widths, or 40 and 90 pixels.
    // Its rows come in the order they were found, under no arrow; the column
    // and direction of a saved layout (or column 0 descending) are only
    // remembered, for the first click on a title: the remembered column turns
    // its direction, another sorts ascending, and the arrow then shows.
    static const std::vector<const char*> reservedTitles = {"IDMessageExtensionGroupMemberDlgCpp02",
                                                            "IDMessageExtensionGroupMemberDlgCpp03"};
    RestoreLayout(m_reserved, kReservedLayout, reservedTitles, {40, 90});
    HeaderOf(m_reserved)->SetNoSort(false);
    RestoreSort(m_reserved, kReservedLayout, reservedTitles, 0, false);
    m_rememberedColumn = HeaderOf(m_reserved)->GetSortColumn(&m_rememberedAscending);
    HeaderOf(m_reserved)->SetSortColumn(-1, true);
    ShowReserved();
    connect(m_reserved->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        bool ascending = true;
        int was = HeaderOf(m_reserved)->GetSortColumn(&ascending);
        if (was < 0) {
            was = m_rememberedColumn;
            ascending = m_rememberedAscending;
        }
        HeaderOf(m_reserved)->SetSortColumn(column, was == column ? !ascending : true);
        ShowReserved();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int row = ExtensionGroupsLogic::QuickSearch(m_rows, text.toStdString());
        m_reserved->clearSelection();
        if (row < 0) return;
        m_reserved->selectRow(row);
        m_reserved->scrollToItem(m_reserved->item(row, 0));
    });
    resize(440, 460);
}

void ExtensionMemberDialog::ShowReserved() {
    bool ascending = true;
    const int column = HeaderOf(m_reserved)->GetSortColumn(&ascending);
    if (column >= 0)
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [column, ascending](const ExtensionGroupsLogic::Reserved& a,
                                             const ExtensionGroupsLogic::Reserved& b) {
                             const auto& [x, y] = ascending ? std::tie(a, b) : std::tie(b, a);
                             if (column == 1) return x.reason < y.reason;
                             return LeadingNumber(x.extension) < LeadingNumber(y.extension);
                         });
    m_reserved->clearSelection();
    m_reserved->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        SetRow(m_reserved, r, {m_rows[static_cast<size_t>(r)].extension, m_rows[static_cast<size_t>(r)].reason});
}

// Leaves the dialog open on a refusal by not calling QDialog::accept, so the typed text can be
// corrected. Without a message service the refusal is silent but still holds. m_accepted is set on
// success alone and holds the extension with the blanks around it removed.
void ExtensionMemberDialog::accept() {
    std::string cleaned;
    const std::string refusal = m_logic.CheckMemberExtension(m_extension->text().toStdString(), &cleaned);
    if (!refusal.empty()) {
        if (m_messages) m_messages->Show(refusal, radurad::mb::kOk);
        return;
    }
    m_accepted = cleaned;
    QDialog::accept();
}

// ---- mailbox and extension groups

GroupTabWidget::GroupTabWidget(std::unique_ptr<GroupTabLogic> logic, radurad::MessageBoxService* messages,
                               QWidget* parent)
    : QWidget(parent), m_logic(std::move(logic)), m_messages(messages) {
    const bool ext = m_logic->extensionGroups();
    setObjectName(ext ? "ExtensionGroupsTab" : "MailboxGroupsTab");
    auto* layout = new QVBoxLayout(this);
    QWidget* buttonRow = ButtonRow(this, m_buttons,
                                   {{"A&dd", 1100},
                                    {"Delete Grou&p", 1101},
                                    {"Ed&it", 1102},
                                    {"&Members", 1104},
                                    {"&Remove Members", 1105}});
    m_play = AddPlayButton(buttonRow, 1110);
    static_cast<QHBoxLayout*>(buttonRow->layout())->insertWidget(0, PageIcon(buttonRow));
    layout->addWidget(buttonRow);
    auto* lists = new QHBoxLayout;
    m_groupTitles = {ext ? "IDMEssageTabExtnGroupPage_01" : "IDMessageTabMailboxGroupPage_01",
                     ext ? "IDMEssageTabExtnGroupPage_02" : "IDMessageTabMailboxGroupPage_02"};
    if (ext)
        m_memberTitles = {"IDMEssageTabExtnGroupPage_03"};
    else
        m_memberTitles = {"IDMessagememberslistctrlCpp01", "IDMessagememberslistctrlCpp02",
                          "IDMessagememberslistctrlCpp03", "IDMessagememberslistctrlCpp04"};
    m_groupLayout = ext ? "ExtGroupsList" : "MBoxGroupsList";
    m_memberLayout = ext ? kExtMembersLayout : "MBoxMembersList";
    m_groups = MakeList(this, m_groupTitles);
    m_groups->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_members = MakeList(this, m_memberTitles);
    m_members->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RestoreLayout(m_groups, m_groupLayout, m_groupTitles, {80, 140});
    // The groups show sorted by a column (its title clicked), column 0
    // ascending unless a layout says otherwise.
    HeaderOf(m_groups)->SetNoSort(false);
    RestoreSort(m_groups, m_groupLayout, m_groupTitles, 0, true);
    RestoreLayout(m_members, m_memberLayout, m_memberTitles,
                  ext ? std::vector<int>{100} : std::vector<int>{70, 70, 200, 200});
    // The members sort by their first column: mailbox numbers, or the
    // extensions as numbers; column 0 ascending unless a layout says otherwise.
    HeaderOf(m_members)->SetNoSort(false);
    RestoreSort(m_members, m_memberLayout, m_memberTitles, 0, true);
    if (!ext) m_members->viewport()->installEventFilter(this);
    // The groups list keeps its width; the members list takes what the page
    // grows by.
    lists->addWidget(m_groups, 0);
    lists->addWidget(m_members, 1);
    layout->addLayout(lists);
    connect(m_groups, &QTableWidget::itemSelectionChanged, this, [this] { ShowMembers(); });
    // Only the first column sorts; a click turns its direction. A mailbox
    // group's records are sorted themselves (the unit gets them in the shown
    // order); an extension group's members keep their slots and only the rows
    // follow.
    connect(m_members->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column != 0) return;
        bool ascending = true;
        HeaderOf(m_members)->GetSortColumn(&ascending);
        HeaderOf(m_members)->SetSortColumn(0, !ascending);
        if (!m_logic->extensionGroups())
            static_cast<MailboxGroupsLogic&>(*m_logic).SortMembers(CurrentGroup(), 0, !ascending);
        ShowMembers();
    });
    connect(m_groups->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        bool ascending = true;
        const int shown = HeaderOf(m_groups)->GetSortColumn(&ascending);
        HeaderOf(m_groups)->SetSortColumn(column, shown == column ? !ascending : true);
        // The groups selected stay selected in their new rows.
        std::vector<int> chosen;
        for (int row : SelectedRows(m_groups)) chosen.push_back(GroupOfRow(row));
        Refill();
        const QSignalBlocker block(m_groups);
        m_groups->clearSelection();
        for (int group : chosen)
            m_groups->selectionModel()->select(m_groups->model()->index(RowOfGroup(group), 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The refill showed the members of whatever group came to the
        // selected row; the group selected again shows its own.
        ShowMembers();
    });
    connect(m_groups, &QTableWidget::cellDoubleClicked, this, [this] { EditGroup(); });
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { AddGroup(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { DeleteGroups(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { EditGroup(); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { EditMembers(); });
    connect(m_buttons[4], &QPushButton::clicked, this, [this] { DeleteMembers(); });
    connect(m_play, &QPushButton::clicked, this, [this] { PlayLabel(); });
    // The buttons follow the selections at once.
    connect(m_groups, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_members, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A text the page's section lacks stays the button's own.
    text::TranslateDialogResource(this, ext ? "IDD_TAB_EXTN_GROUP" : "IDD_TAB_MAILBOXGROUP");
    m_logic->Fill();
    Refill();
    // The page opens on its first group, whose members show.
    SelectRowAlone(m_groups, 0);
    UpdateButtons();
}

void GroupTabWidget::UpdateButtons() {
    const size_t groups = SelectedRows(m_groups).size();
    m_buttons[1]->setEnabled(groups >= 1);
    m_buttons[2]->setEnabled(groups == 1);
    m_buttons[3]->setEnabled(groups == 1);
    m_buttons[4]->setEnabled(groups == 1 && !SelectedRows(m_members).empty());
    // Play only for one group that is on the unit (a new one has no label yet).
    const CSystemGroup* group = m_logic->Group(CurrentGroup());
    m_play->setEnabled(group && group->value2 == 0);
}

void GroupTabWidget::Applied() {
    m_logic->Applied();
    UpdateButtons();
}

// The lists are child widgets and are deleted later, by the QWidget destructor, so their widths
// can still be read here.
GroupTabWidget::~GroupTabWidget() {
    SaveLayout(m_groups, m_groupLayout, m_groupTitles);
    SaveLayout(m_members, m_memberLayout, m_memberTitles);
}

// Ignores an empty text, so callers can pass a result of the logic straight in without testing it.
void GroupTabWidget::Show(const std::string& text) {
    if (m_messages && !text.empty()) m_messages->Show(text, radurad::mb::kOk);
}

// Counts a missing message service as No, so nothing is deleted without a confirmation. `more`
// goes below the question after a blank line.
bool GroupTabWidget::Ask(const char* key, const std::string& more) {
    const std::string text = schema::GetTranslatedText(key) + (more.empty() ? "" : "\n\n" + more);
    return m_messages &&
           m_messages->Show(text, radurad::mb::kYesNo | radurad::mb::kIconQuestion) == radurad::mb::kIdYes;
}

int GroupTabWidget::CurrentGroup() const {
    const std::vector<int> rows = SelectedRows(m_groups);
    return rows.size() == 1 ? GroupOfRow(rows.front()) : -1;
}

int GroupTabWidget::GroupOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(m_groupOrder.size()) ? m_groupOrder[static_cast<size_t>(row)] : -1;
}

int GroupTabWidget::RowOfGroup(int group) const {
    const auto at = std::find(m_groupOrder.begin(), m_groupOrder.end(), group);
    return at == m_groupOrder.end() ? -1 : static_cast<int>(at - m_groupOrder.begin());
}

void GroupTabWidget::Refill(bool sort) {
    const int count = m_logic->Count();
    if (sort || static_cast<int>(m_groupOrder.size()) != count) {
        m_groupOrder.resize(static_cast<size_t>(count));
        for (int g = 0; g < count; ++g) m_groupOrder[static_cast<size_t>(g)] = g;
        bool ascending = true;
        const int column = HeaderOf(m_groups)->GetSortColumn(&ascending);
        // Mailbox group numbers sort as numbers, extension group numbers
        // and names as texts.
        const bool numeric = column == 0 && !m_logic->extensionGroups();
        auto less = [&](int a, int b) {
            const CSystemGroup* x = m_logic->Group(a);
            const CSystemGroup* y = m_logic->Group(b);
            if (numeric) return LeadingNumber(x->number) < LeadingNumber(y->number);
            const QString tx = QString::fromStdString(column == 1 ? std::string(x->name) : std::string(x->number));
            const QString ty = QString::fromStdString(column == 1 ? std::string(y->name) : std::string(y->number));
            return QString::compare(tx, ty, Qt::CaseInsensitive) < 0;
        };
        if (column == 0 || column == 1)
            std::stable_sort(m_groupOrder.begin(), m_groupOrder.end(),
                             [&](int a, int b) { return ascending ? less(a, b) : less(b, a); });
    }
    const QSignalBlocker block(m_groups);
    m_groups->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const CSystemGroup* group = m_logic->Group(GroupOfRow(r));
        SetRow(m_groups, r, {group->number, group->name});
        m_groups->item(r, 0)->setIcon(GroupRowImage(m_logic->extensionGroups()));
    }
    ShowMembers();
}

// `member` is a record position and not a list row; callers translate through m_memberOrder first.
// The number of texts matches m_memberTitles: one for extension groups, four for mailbox groups.
std::vector<std::string> GroupTabWidget::MemberTexts(int group, int member) const {
    if (m_logic->extensionGroups()) {
        const CSystemGroup* g = m_logic->Group(group);
        const CMemberRecord* record = g ? g->members.GetAt(member) : nullptr;
        return {record ? record->extension : std::string()};
    }
    auto& mailbox = static_cast<const MailboxGroupsLogic&>(*m_logic);
    return {mailbox.MemberCell(group, member, 0), mailbox.MemberCell(group, member, 1),
            mailbox.MemberCell(group, member, 2), mailbox.MemberCell(group, member, 3)};
}

void GroupTabWidget::ShowMembers() {
    const int row = CurrentGroup();
    CSystemGroup* group = m_logic->Group(row);
    // The rows are another list now: no selection is carried over by position.
    m_members->clearSelection();
    const int count = group ? group->members.GetCount() : 0;
    m_memberOrder.resize(static_cast<size_t>(count));
    for (int m = 0; m < count; ++m) m_memberOrder[static_cast<size_t>(m)] = m;
    bool ascending = true;
    const bool ext = m_logic->extensionGroups();
    auto key = [group, ext](int m) {
        const CMemberRecord* r = group->members.GetAt(m);
        return LeadingNumber(ext ? r->extension : r->mailboxNumber);
    };
    if (group && HeaderOf(m_members)->GetSortColumn(&ascending) == 0)
        std::stable_sort(m_memberOrder.begin(), m_memberOrder.end(), [&key, ascending](int a, int b) {
            return ascending ? key(a) < key(b) : key(b) < key(a);
        });
    m_members->setRowCount(count);
    for (int m = 0; m < count; ++m) SetRow(m_members, m, MemberTexts(row, m_memberOrder[static_cast<size_t>(m)]));
    SelectRowAlone(m_members, 0);
    UpdateButtons();
}

// Re-reads the cells of the shown members, since extension and names come from the mailbox list
// and may have changed while the members stayed the same. It changes texts only and leaves rows,
// order and selection alone.
void GroupTabWidget::RefreshMemberTexts() {
    const int row = CurrentGroup();
    const CSystemGroup* group = m_logic->Group(row);
    // When the group's record count no longer fits m_memberOrder or the table, the positions
    // cannot be trusted, so the cells are left until ShowMembers rebuilds them.
    if (!group || group->members.GetCount() != static_cast<int>(m_memberOrder.size()) ||
        m_members->rowCount() != static_cast<int>(m_memberOrder.size()))
        return;
    for (int r = 0; r < m_members->rowCount(); ++r) {
        const std::vector<std::string> texts = MemberTexts(row, m_memberOrder[static_cast<size_t>(r)]);
        for (size_t c = 0; c < texts.size(); ++c) {
            const QString text = controls::ToDisplayText(texts[c]);
            QTableWidgetItem* item = m_members->item(r, static_cast<int>(c));
            // This runs during painting, and setText asks for another paint. Writing only texts
            // that differ ends the cycle: the next paint finds them equal and does nothing.
            if (item && item->text() != text) item->setText(text);
        }
    }
}

bool GroupTabWidget::eventFilter(QObject* watched, QEvent* event) {
    // Refreshes before the paint is handled, then lets the event pass on to the table. The filter
    // is installed for mailbox groups alone, as extension members have no looked-up texts.
    if (watched == m_members->viewport() && event->type() == QEvent::Paint) RefreshMemberTexts();
    return QWidget::eventFilter(watched, event);
}

// Turns the selected list rows into record positions, in ascending order. With m_memberOrder 1, 2,
// 0, selecting rows 0 and 2 gives records 0 and 1.
std::vector<int> GroupTabWidget::SelectedMembers() const {
    std::vector<int> records;
    for (int r : SelectedRows(m_members))
        if (r >= 0 && r < static_cast<int>(m_memberOrder.size())) records.push_back(m_memberOrder[static_cast<size_t>(r)]);
    std::sort(records.begin(), records.end());
    return records;
}

void GroupTabWidget::AddGroup() {
    std::string refusal = m_logic->AddLimitText();
    if (!refusal.empty()) return Show(refusal);
    const bool ext = m_logic->extensionGroups();
    CSystemGroupAddDlg dialog(this);
    dialog.m_caption = Tr(ext ? "IDMEssageTabExtnGroupPage_09" : "IDMessageTabMailboxGroupPage_07").toStdString();
    dialog.m_mode = ext ? kExtensionGroupMode : kMailboxGroupMode;
    dialog.m_mailboxNumberLength = m_logic->MailboxNumberLength();
    dialog.m_messages = m_messages;
    // Duplicates and clashes with mailboxes are this tab's checks.
    dialog.m_owner = [this](QDialog& d, int) {
        auto& add = static_cast<CSystemGroupAddDlg&>(d);
        std::string notice;
        const std::string text = m_logic->CheckGroupDialog(add.m_number, add.m_name, -1, &notice);
        Show(text.empty() ? notice : text);
        return text.empty() ? 0 : 1;
    };
    if (dialog.exec() != QDialog::Accepted) return;
    const int row = m_logic->AddGroup(dialog.m_number, dialog.m_name, &refusal);
    if (row < 0) return Show(refusal);
    // The new group takes a row after the others, which keep theirs (a
    // group's label is named by its row) until the list is sorted again.
    if (static_cast<int>(m_groupOrder.size()) + 1 == m_logic->Count()) m_groupOrder.push_back(row);
    Refill(false);
    SelectRowAlone(m_groups, RowOfGroup(row));
    UpdateButtons();
}

void GroupTabWidget::PlayLabel() {
    const int row = CurrentGroup();
    const CSystemGroup* group = m_logic->Group(row);
    // A group not yet on the unit has no label to play.
    if (!group || group->value2 != 0 || !document) return;
    prompts::RunPlayPromptDialog(this, *document, m_logic->extensionGroups() ? 6 : 5, RowOfGroup(row));
}

void GroupTabWidget::EditGroup() {
    const int row = CurrentGroup();
    CSystemGroup* group = m_logic->Group(row);
    if (!group) return;
    const bool ext = m_logic->extensionGroups();
    CSystemGroupDlg dialog(Tr(ext ? "IDMEssageTabExtnGroupPage_10" : "IDMessageTabMailboxGroupPage_08").toStdString(),
                           this);
    dialog.m_mode = ext ? kExtensionGroupMode : kMailboxGroupMode;
    dialog.m_number = group->number;
    dialog.m_name = group->name;
    dialog.m_mailboxNumberLength = m_logic->MailboxNumberLength();
    dialog.m_messages = m_messages;
    // The name prompt is named by the group's row (kind 5 mailbox groups, 6
    // extension groups); a group not yet on the unit has none to record.
    dialog.m_promptKind = ext ? 6 : 5;
    dialog.m_promptNumber = RowOfGroup(row);
    dialog.m_notSent = group->value2 != 0;
    dialog.m_document = document;
    dialog.m_owner = [this, row](QDialog& d, int) {
        auto& edit = static_cast<CSystemGroupDlg&>(d);
        std::string notice;
        const std::string text = m_logic->CheckGroupDialog(edit.m_number, edit.m_name, row, &notice);
        Show(text.empty() ? notice : text);
        return text.empty() ? 0 : 1;
    };
    if (dialog.exec() != QDialog::Accepted) return;
    Show(m_logic->EditGroup(row, dialog.m_number, dialog.m_name));
    // An edited extension group takes its place in the sorted list; a
    // mailbox group stays in its row.
    Refill(ext);
    SelectRowAlone(m_groups, RowOfGroup(row));
    UpdateButtons();
}

void GroupTabWidget::DeleteGroups() {
    std::vector<int> rows;
    for (int row : SelectedRows(m_groups)) rows.push_back(GroupOfRow(row));
    if (rows.empty()) return;
    // The places that still send callers to these groups are said first.
    std::vector<std::string> numbers;
    for (int row : rows)
        if (const CSystemGroup* group = m_logic->Group(row)) numbers.push_back(group->number);
    const std::string named = referencesOf ? referencesOf(numbers) : std::string();
    if (!Ask(m_logic->extensionGroups() ? "IDMsgTabExtnGroupPage_cpp3" : "IDMsgTabMailboxGroupPage_cpp1", named))
        return;
    // The rows left keep their places: the groups after a deleted one move
    // down by one in the working copy.
    std::vector<int> kept;
    for (int group : m_groupOrder) {
        if (std::find(rows.begin(), rows.end(), group) != rows.end()) continue;
        kept.push_back(group - static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                                              [group](int gone) { return gone < group; })));
    }
    m_logic->DeleteGroups(rows);
    if (static_cast<int>(kept.size()) == m_logic->Count()) m_groupOrder = std::move(kept);
    Refill(false);
    SelectRowAlone(m_groups, 0);
    UpdateButtons();
}

// Three ways lead to new members. An extension group gets one typed extension at a time. A mailbox
// group goes through the member editor when one is set and the document is known, and otherwise
// through the pick list, which settles the whole membership at once.
void GroupTabWidget::EditMembers() {
    const int row = CurrentGroup();
    CSystemGroup* group = m_logic->Group(row);
    if (!group) return;
    if (m_logic->extensionGroups()) {
        auto& ext = static_cast<ExtensionGroupsLogic&>(*m_logic);
        std::string refusal = ext.MemberAddLimitText(row);
        if (!refusal.empty()) return Show(refusal);
        ExtensionMemberDialog dialog(ext, group->name, m_messages, this);
        if (dialog.exec() != QDialog::Accepted) return;
        if (ext.AddMember(row, dialog.Extension(), &refusal) < 0) Show(refusal);
    } else {
        auto& mailboxGroups = static_cast<MailboxGroupsLogic&>(*m_logic);
        if (MemberEditor() && document) {
            // The directory settles the slots and reports the unit members
            // that are no longer members.
            MailboxMemberEdit edit;
            edit.groupName = group->name;
            edit.members = group->members;
            // Null for a group added here, which has no counterpart in the document's own set; the
            // editor has to allow for that.
            edit.unitMembers = mailboxGroups.UnitMembers(row);
            // False means cancelled: the results in `edit` are dropped and the group is not
            // touched.
            if (!MemberEditor()(this, *document, edit)) return;
            mailboxGroups.SetDirectoryMembers(row, edit.members, edit.removedSlots);
            // Must run after the new members are stored and before they are shown, so that the
            // records are in the order of the arrow.
            KeepShownMemberOrder(row);
            ShowMembers();
            return;
        }
        std::vector<std::string> members;
        for (int m = 0; m < group->members.GetCount(); ++m) members.push_back(group->members.GetAt(m)->mailboxNumber);
        MemberPickDialog dialog(QString::fromStdString(schema::FormatTranslatedText("IDMessageTabMailboxGroupPage_10",
                                                                                    {std::string(group->name)})),
                                mailboxNumbers ? mailboxNumbers() : std::vector<std::string>{}, members, this);
        if (dialog.exec() != QDialog::Accepted) return;
        std::vector<std::string> chosen = dialog.Chosen();
        // Tested before SetMembers, so a choice that is too large leaves the group as it was. The
        // dialog is closed by then, and the ticks have to be made again.
        if (chosen.size() > static_cast<size_t>(kMaxMembers)) {
            Show(schema::FormatTranslatedText("IDMessageTabMailboxGroupPage_09", {kMaxMembers}));
            return;
        }
        mailboxGroups.SetMembers(row, chosen);
        KeepShownMemberOrder(row);
    }
    ShowMembers();
}

// For mailbox groups only, because of the cast; DeleteMembers and EditMembers test the kind before
// calling it.
void GroupTabWidget::KeepShownMemberOrder(int row) {
    // The members of an edited group go to the unit in the order the list
    // shows them (by mailbox number, as its arrow says), not with the new
    // ones after the others.
    bool ascending = true;
    // A saved layout may have put the arrow on another column. The records then keep their order,
    // just as ShowMembers then shows them unsorted.
    if (HeaderOf(m_members)->GetSortColumn(&ascending) == 0)
        static_cast<MailboxGroupsLogic&>(*m_logic).SortMembers(row, 0, ascending);
}

void GroupTabWidget::DeleteMembers() {
    const int row = CurrentGroup();
    // These are record positions, as DeleteMembers of the logic expects, and not the rows of the
    // sorted list.
    const std::vector<int> members = SelectedMembers();
    if (row < 0 || members.empty() ||
        !Ask(m_logic->extensionGroups() ? "IDMsgTabExtnGroupPage_cpp3" : "IDMsgTabMailboxGroupPage_cpp1"))
        return;
    m_logic->DeleteMembers(row, members);
    if (!m_logic->extensionGroups()) KeepShownMemberOrder(row);
    ShowMembers();
}

bool GroupTabWidget::ValidateBeforeApply() {
    int row = -1, member = -1;
    const std::string refusal = m_logic->ValidateBeforeApply(&row, &member);
    if (refusal.empty()) return true;
    // The rows are selected and the refusal said on the tab in view, not on
    // a page the user left.
    if (showTab) showTab();
    if (row >= 0) m_groups->selectRow(RowOfGroup(row));
    if (member >= 0) {
        const auto shown = std::find(m_memberOrder.begin(), m_memberOrder.end(), member);
        if (shown != m_memberOrder.end()) m_members->selectRow(static_cast<int>(shown - m_memberOrder.begin()));
    }
    Show(refusal);
    return false;
}

// ---- caller names

CallerNamesTabWidget::CallerNamesTabWidget(std::unique_ptr<CallerNamesLogic> logic,
                                           radurad::MessageBoxService* messages, QWidget* parent)
    : QWidget(parent), m_logic(std::move(logic)), m_messages(messages) {
    setObjectName("CallerNamesTab");
    auto* layout = new QVBoxLayout(this);
    QWidget* buttonRow = ButtonRow(this, m_buttons, {{"A&dd", 1104}, {"Dele&te", 1105}, {"Ed&it", 1106}});
    m_play = AddPlayButton(buttonRow, 1112);
    static_cast<QHBoxLayout*>(buttonRow->layout())->insertWidget(0, PageIcon(buttonRow));
    layout->addWidget(buttonRow);
    m_list = MakeList(this, CallerNameTitles());
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RestoreLayout(m_list, kCallerNamesLayout, CallerNameTitles(), {150, 400});
    // The entries show sorted by a column as texts (its title clicked, again:
    // the other way), column 0 ascending unless a layout says otherwise.
    HeaderOf(m_list)->SetNoSort(false);
    RestoreSort(m_list, kCallerNamesLayout, CallerNameTitles(), 0, true);
    layout->addWidget(m_list);
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { DeleteEntries(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { EditEntry(); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { EditEntry(); });
    connect(m_play, &QPushButton::clicked, this, [this] { PlayLabel(); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        bool ascending = true;
        const int shown = HeaderOf(m_list)->GetSortColumn(&ascending);
        HeaderOf(m_list)->SetSortColumn(column, shown == column ? !ascending : true);
        // The entries selected stay selected in their new rows.
        const std::vector<int> chosen = SelectedEntries();
        Refill();
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
        for (int entry : chosen)
            m_list->selectionModel()->select(m_list->model()->index(RowOfEntry(entry), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        UpdateButtons();
    });
    text::TranslateDialogResource(this, "IDD_TAB_SCNA_GROUP");
    m_logic->Fill();
    Refill();
    // The page opens on its first entry.
    SelectRowAlone(m_list, 0);
    UpdateButtons();
}

CallerNamesTabWidget::~CallerNamesTabWidget() {
    SaveLayout(m_list, kCallerNamesLayout, CallerNameTitles());
}

void CallerNamesTabWidget::Show(const std::string& text) {
    if (m_messages && !text.empty()) m_messages->Show(text, radurad::mb::kOk);
}

int CallerNamesTabWidget::EntryOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(m_order.size()) ? m_order[static_cast<size_t>(row)] : -1;
}

int CallerNamesTabWidget::RowOfEntry(int entry) const {
    const auto at = std::find(m_order.begin(), m_order.end(), entry);
    return at == m_order.end() ? -1 : static_cast<int>(at - m_order.begin());
}

std::vector<int> CallerNamesTabWidget::SelectedEntries() const {
    std::vector<int> entries;
    for (int row : SelectedRows(m_list))
        if (EntryOfRow(row) >= 0) entries.push_back(EntryOfRow(row));
    return entries;
}

void CallerNamesTabWidget::UpdateButtons() {
    const std::vector<int> entries = SelectedEntries();
    m_buttons[1]->setEnabled(!entries.empty());
    m_buttons[2]->setEnabled(entries.size() == 1);
    m_play->setEnabled(entries.size() == 1 && m_logic->Entry(entries.front()) &&
                       !m_logic->IsAddedSinceApply(entries.front()));
}

void CallerNamesTabWidget::Applied() {
    m_logic->Applied();
    UpdateButtons();
}

void CallerNamesTabWidget::Refill() {
    const int count = m_logic->Count();
    m_order.resize(static_cast<size_t>(count));
    for (int e = 0; e < count; ++e) m_order[static_cast<size_t>(e)] = e;
    bool ascending = true;
    const int column = HeaderOf(m_list)->GetSortColumn(&ascending);
    if (column == 0 || column == 1) {
        auto textOf = [&](int e) {
            const _SysCallerNameAnnouncement* entry = m_logic->Entry(e);
            return QString::fromStdString(column == 1 ? std::string(entry->name) : std::string(entry->number));
        };
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const int order = QString::compare(textOf(a), textOf(b), Qt::CaseInsensitive);
            return ascending ? order < 0 : order > 0;
        });
    }
    const QSignalBlocker block(m_list);
    m_list->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const _SysCallerNameAnnouncement* entry = m_logic->Entry(EntryOfRow(r));
        SetRow(m_list, r, {entry->number, entry->name});
        m_list->item(r, 0)->setIcon(CallerNameRowImage());
    }
}

void CallerNamesTabWidget::AddEntry() {
    std::string refusal = m_logic->AddLimitText();
    if (!refusal.empty()) return Show(refusal);
    CSysCallerNameAddDlg dialog(this);
    dialog.m_systemParameters = m_logic->Working();
    dialog.m_messages = m_messages;
    if (dialog.exec() != QDialog::Accepted) return;
    const int entry = m_logic->AddEntry(dialog.m_number, dialog.m_name, &refusal);
    if (entry < 0) return Show(refusal);
    Refill();
    SelectRowAlone(m_list, RowOfEntry(entry));
    UpdateButtons();
}

void CallerNamesTabWidget::EditEntry() {
    const std::vector<int> entries = SelectedEntries();
    if (entries.size() != 1) return;
    const int row = entries.front();
    _SysCallerNameAnnouncement* entry = m_logic->Entry(row);
    if (!entry) return;
    CSysCallerNameDlg dialog(this);
    dialog.m_number = entry->number;
    dialog.m_name = entry->name;
    dialog.m_systemParameters = m_logic->Working();
    dialog.m_edit = true;
    dialog.m_messages = m_messages;
    // The announcement is prompt kind 7, named by the entry's position in
    // the page's list; an entry added since the last apply is not on the
    // unit yet.
    dialog.m_promptKind = 7;
    dialog.m_promptNumber = row;
    dialog.m_notSent = m_logic->IsAddedSinceApply(row);
    dialog.m_document = document;
    if (dialog.exec() != QDialog::Accepted) return;
    Show(m_logic->EditEntry(row, dialog.m_number, dialog.m_name));
    // The edited entry takes its place in the sorted list, selected alone.
    Refill();
    SelectRowAlone(m_list, RowOfEntry(row));
    UpdateButtons();
}

void CallerNamesTabWidget::PlayLabel() {
    const std::vector<int> entries = SelectedEntries();
    // An entry added since the last apply has no announcement on the unit yet.
    if (entries.size() != 1 || !m_logic->Entry(entries.front()) || m_logic->IsAddedSinceApply(entries.front()) ||
        !document)
        return;
    prompts::RunPlayPromptDialog(this, *document, 7, entries.front());
}

void CallerNamesTabWidget::DeleteEntries() {
    const std::vector<int> entries = SelectedEntries();
    if (entries.empty() || !m_messages ||
        m_messages->Show(schema::GetTranslatedText("IDMsgTabSCNAGroupPage_cpp1"),
                         radurad::mb::kYesNo | radurad::mb::kIconQuestion) != radurad::mb::kIdYes)
        return;
    m_logic->DeleteEntries(entries);
    Refill();
    SelectRowAlone(m_list, 0);
    UpdateButtons();
}

// ---- the three tabs for a system parameter page

GroupTabs MakeGroupTabs(QWidget* parent, radurad::CRaduradDoc& doc, CSystemParameters& working,
                        radurad::MessageBoxService* messages) {
    GroupPageContext context;
    context.working = &working;
    context.document = doc.Sets().System();
    context.mailboxes = &doc.Groups().Mailboxes();
    // The service settings as read, or as the administration table holds
    // them until they are.
    context.serviceTreeOf = [&doc] { return &doc.Groups().ServiceSettingsForChecks(); };
    context.mailboxNumberLength = radurad::CDocumentValidationHost([&doc] { return &doc; }).GetMailboxNumberLength();
    radurad::CRaduradDoc* d = &doc;
    context.markChanged = [d](uint32_t bits) {
        d->SetModifiedFlag(true);
        d->MarkGroupDirty(radurad::group::kSystemParameters, bits);
    };
    GroupTabs tabs;
    tabs.mailboxGroups = new GroupTabWidget(std::make_unique<MailboxGroupsLogic>(context), messages, parent);
    tabs.mailboxGroups->mailboxNumbers = [d] {
        std::vector<std::string> numbers;
        CMailboxList& list = d->Groups().Mailboxes();
        for (int i = 0; i < list.GetCount(); ++i) numbers.push_back(list.GetFieldText(i, CMailboxList::kNumber));
        return numbers;
    };
    tabs.extensionGroups = new GroupTabWidget(std::make_unique<ExtensionGroupsLogic>(context), messages, parent);
    tabs.mailboxGroups->document = d;
    tabs.extensionGroups->document = d;
    tabs.mailboxGroups->referencesOf = [d](const std::vector<std::string>& numbers) {
        return radurad::DescribeGroupReferences(*d, numbers, false);
    };
    tabs.extensionGroups->referencesOf = [d](const std::vector<std::string>& numbers) {
        return radurad::DescribeGroupReferences(*d, numbers, true);
    };
    tabs.callerNames = new CallerNamesTabWidget(std::make_unique<CallerNamesLogic>(context), messages, parent);
    tabs.callerNames->document = d;
    return tabs;
}

}  // namespace groups
