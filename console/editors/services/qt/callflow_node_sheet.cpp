/*
 * Builds and runs the property sheet of one call-flow node. RunCallFlowNodeSheet puts a
 * CNodePageLogic over the node, MakeNodePage picks the page class by the node's kind, and the
 * page's constructor adds its fields and ends with FinishPage, which makes the operation grid,
 * translates the texts and fills the widgets from the logic. On OK, OnApply closes open cell
 * editors, copies the widgets into the logic with ReadBack and lets the logic check and apply; a
 * failure is shown and keeps the sheet open. The page owns the nodes behind the grid cells, and
 * the grid models find them through resolver callbacks by row item id and column number. A row's
 * item id must therefore stay equal to its index in the logic's list, however the grid is sorted.
 */
#include "console/editors/services/qt/callflow_node_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/models/list_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/editors/services/custom_service_nodes.h"
#include "console/shell/qt/window_help.h"
#include "console/schema/schema_text.h"
#include "outside/templates/paramtree.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace customservice {

namespace {

QString Tr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// The page shows unit texts (bytes of the unit's code page, Windows-1252)
// and the language file's words (UTF-8) as the console's lists do.
QString Show(const std::string& text) {
    return ::controls::ToDisplayText(text);
}

// A typed text in the unit's code page (a character it lacks stays as typed,
// for the page's checks to refuse).
std::string Keep(const QString& text) {
    return ::controls::FromDisplayText(text);
}

// The text a list offers at its current item, as the page gave it.
std::string ChosenText(const QComboBox* combo) {
    // Reads the bytes that Combo stored as item data, not the displayed text, so the result
    // matches the logic's texts byte for byte. No current item gives an empty string.
    return combo->currentIndex() < 0 ? std::string() : combo->currentData().toByteArray().toStdString();
}

// The nodes behind the grids' cells: a text, a choice among texts, and a
// date or time that may hold no value (the not-set text).
std::unique_ptr<CParametersNode> NewNode(uint16_t type, uint32_t attributes) {
    auto node = std::make_unique<CParametersNode>();
    auto* d = new CParameterDescriptor;
    d->SetParameterType(type);
    d->SetGenericAttributes(attributes);
    node->SetParameterDescriptor(d);
    return node;
}

constexpr uint16_t kTextType = 8;
// Dates and times share this type; TimeNode tells them apart by the kDate or kTime attribute.
constexpr uint16_t kDateType = 7;
// State bit of a descriptor that holds a value. TimeNode sets it, and FillPeriods and TimeText
// test it: while it is clear, the cell stands for the not-set text.
constexpr uint32_t kHasValue = 0x8;

// Values of operations and passwords start with a limit of 32767; ApplyParameterRule narrows it
// for a value once the row's operation takes a parameter.
std::unique_ptr<CParametersNode> TextNode(const std::string& text, int maxBytes) {
    auto node = NewNode(kTextType, controls::Attr::kText);
    node->GetParameterDescriptor()->SetMaxTextLen(maxBytes);
    node->GetParameterDescriptor()->SetValue(text);
    return node;
}

// The value is set as text without a check that it is among the choices.
std::unique_ptr<CParametersNode> ChoiceNode(const std::vector<std::string>& texts, const std::string& value) {
    auto node = NewNode(kTextType, controls::Attr::kList);
    for (const std::string& t : texts) node->GetParameterDescriptor()->InsertEnum(CVariant(t));
    node->GetParameterDescriptor()->SetValue(value);
    return node;
}

// The not-set text, or a text SetValue refuses, does not set the value bit, so FillPeriods shows
// such a cell as not set and TimeText reads it back that way.
std::unique_ptr<CParametersNode> TimeNode(bool date, const std::string& text) {
    auto node = NewNode(kDateType, (date ? controls::Attr::kDate : controls::Attr::kTime) | controls::Attr::kMayBeNone);
    CParameterDescriptor* d = node->GetParameterDescriptor();
    if (text != cstext::NotSetTime() && d->SetValue(text)) d->ModifyState(0, kHasValue);
    return node;
}

// A grid of the pages: no clipboard, no undo, no shaded column.
void SetUpGrid(controls::CGridModel& grid, const std::vector<std::pair<QString, int>>& columns) {
    for (const auto& [title, width] : columns) grid.AddColumn(title.toStdString(), width);
    grid.ModifyGridStyle(controls::GLS_COPYPASTE | controls::GLS_UNDO, 0);
    grid.SetShadedColumnCount(0);
    grid.ApplyColumnSettings();
}

// Every column of a grid as wide as its title and the texts its cells show;
// the grid asks for the width of all of them (its sheet grows to it, within
// the screen). Run again whenever a cell changes: a choice may be longer.
// The width asked for is what the texts need, not the widths the fit to the
// window gave the columns: those grow with the grid, and asking for them
// would widen the sheet again at every change.
void WidenGridToTexts(controls::CGridListCtrl& view, controls::CGridModel& grid) {
    // Room for a vertical scroll bar is counted even while none is shown, so that one appearing
    // later does not cover the last column. With a frame of 1, a scroll bar of 16, no row header
    // and columns of 120, 150 and 140, the total is 2 + 16 + 410 = 428.
    int total = 2 * view.frameWidth() + view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (view.verticalHeader()->isVisible()) total += view.verticalHeader()->width();
    // The view's own measure of its cells (reached through the base class).
    const QAbstractItemView& cells = view;
    // The view measures by display column while the grid keeps widths by model column, so each
    // index is mapped first; a negative result means there is no model column to widen.
    for (int d = 0; d < grid.columnCount(); ++d) {
        const int m = grid.ModelColumnOfDisplay(d);
        if (m >= 0) grid.WidenColumnTo(m, cells.sizeHintForColumn(d));
    }
    view.ApplyColumnWidths();
    for (int d = 0; d < grid.columnCount(); ++d) {
        const int m = grid.ModelColumnOfDisplay(d);
        if (m >= 0) total += std::max(grid.GetColumn(m).baseWidth, controls::kMinColumnWidth);
    }
    // At most nine tenths of the screen's free width: 1728 on a screen 1920 wide.
    if (const QScreen* screen = view.screen()) total = std::min(total, screen->availableGeometry().width() * 9 / 10);
    // The minimum width is only raised. Picking a shorter text later leaves the grid as wide as it
    // was.
    if (total > view.minimumWidth()) view.setMinimumWidth(total);
}

// Measures once now and again after each data change. The queued connection lets the model finish
// its change before the view is measured and resized, and the view as context object ends the
// connection when it is destroyed.
void KeepGridTextsWhole(controls::CGridListCtrl* view, controls::CGridModel* grid) {
    WidenGridToTexts(*view, *grid);
    QObject::connect(grid, &QAbstractItemModel::dataChanged, view,
                     [view, grid] { WidenGridToTexts(*view, *grid); }, Qt::QueuedConnection);
}

// One recorder for the whole process, empty until SetVoiceLabelRecorder gives one. FinishPage
// makes the record button only if it is set by then.
VoiceLabelRecorder& Recorder() {
    static VoiceLabelRecorder recorder;
    return recorder;
}

// The validator lets through nothing but up to two digits, so 0 to 99 or an empty edit. Narrower
// ranges such as 1-5 are left to the logic, and NumberOf turns an empty edit into -1.
QLineEdit* NumberEdit(QWidget* parent, const char* id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edit));
    edit->setMaximumWidth(60);
    return edit;
}

// Each item shows the converted text and keeps the original bytes as its data. Fill looks items up
// by these bytes and ChosenText returns them, so no text has to be converted back.
QComboBox* Combo(QWidget* parent, const char* id, const std::vector<std::string>& texts) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(id));
    for (const std::string& t : texts) combo->addItem(Show(t), QByteArray::fromStdString(t));
    return combo;
}

// A number edit's value; -1 when it holds none (refused by the range checks).
int NumberOf(const QLineEdit* edit) {
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : -1;
}

// The dialog resource of a node kind's page and the page's English caption.
struct NodePageResource {
    const char* name;
    const char* caption;
};

// A kind not listed gets the password page's resource, but MakeNodePage builds no page for an
// unknown kind.
NodePageResource PageResource(int kind) {
    switch (kind) {
        case kNodeMenu:
            return {.name = "IDD_CSPAGE_MENU_TRANSFER", .caption = "Menu and Transfer"};
        case kNodeDate:
            return {.name = "IDD_CSPAGE_DATE", .caption = "Date"};
        case kNodeTime:
            return {.name = "IDD_CSPAGE_TIME", .caption = "Time of Day"};
        case kNodeDay:
            return {.name = "IDD_CSPAGE_DAY", .caption = "Day of Week"};
        default:
            return {.name = "IDD_CSPAGE_PASSWORD", .caption = "Password"};
    }
}

}  // namespace

// Call this before a page is built, since the button is made in the page's constructor. An empty
// function leaves pages built later without the button.
void SetVoiceLabelRecorder(VoiceLabelRecorder recorder) {
    Recorder() = std::move(recorder);
}

namespace {
// The resource id of each kind of node page, the key of its help topic.
uint32_t NodePageHelpId(int kind) {
    switch (kind) {
        case kNodeMenu:
            return 242;
        case kNodeDate:
            return 244;
        case kNodeTime:
            return 245;
        case kNodeDay:
            return 246;
        default:
            return 247;
    }
}
}  // namespace

// The page keeps a reference to the logic, which must outlive it. This constructor makes just the
// name row; the derived ones add their rows, in the order they are to appear, and must end with
// FinishPage.
CallFlowNodePage::CallFlowNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CVMPropertyPage(QString::fromUtf8(PageResource(logic.Kind()).caption), parent), m_logic(logic), m_boxes(boxes) {
    setObjectName(QStringLiteral("CallFlowNodePage"));
    // F1 over the node's window: the topic of the page's resource id.
    setProperty(radurad::kHelpIdProperty, NodePageHelpId(logic.Kind()));
    // The form stays on top; the grids and the record button are appended to this layout below it,
    // in the order they are made.
    m_layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_layout->addLayout(m_form);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1235"));
    // No length limit on the edit: a longer name typed or pasted is refused
    // on OK with the limit instead of cut without a word.
    m_form->addRow(FieldLabel("Description:", 1235), m_name);
}

namespace {
// The id of the label that names a page's control: the password, time, date
// and day pages' own label ids; otherwise (the menu page) the control's id
// plus 4000.
int LabelId(int kind, int fieldId) {
    struct Label {
        int kind, field, id;
    };
    static constexpr Label kLabels[] = {
        {kNodePassword, 1235, 5132}, {kNodePassword, 1171, 5137}, {kNodePassword, 1238, 5133},
        {kNodePassword, 1246, 5134}, {kNodePassword, 1234, 5135}, {kNodePassword, 1237, 5136},
        {kNodeTime, 1235, 5131},     {kNodeDate, 1235, 5146},     {kNodeDay, 1235, 5145},
    };
    for (const Label& l : kLabels)
        if (l.kind == kind && l.field == fieldId) return l.id;
    // The menu page's name field 1235 has no entry in the table and gives 5235, while the same
    // field on the date page is listed and gives 5146.
    return fieldId + 4000;
}
}  // namespace

// The English text stands until FinishPage translates the page by these ids, so labels must be
// made before that call.
QLabel* CallFlowNodePage::FieldLabel(const char* english, int fieldId) {
    // The page's section of the language file gives the label's text by its id.
    auto* label = new QLabel(QString::fromUtf8(english), this);
    text::SetControlId(label, LabelId(m_logic.Kind(), fieldId));
    return label;
}

// The list may be empty; ReadBack then leaves the logic's prompt language as it was.
void CallFlowNodePage::AddPromptLanguage() {
    m_prompt = Combo(this, "1236", m_logic.PromptLanguages());
    m_form->addRow(FieldLabel("Prompt language:", 1236), m_prompt);
}

// Fill and ReadBack compute the item from the number, repetitions minus 1, so the list must start
// at 1 and have no gaps.
void CallFlowNodePage::AddRepetitions() {
    m_repetitions = Combo(this, "1171", {"1", "2", "3"});
    m_form->addRow(FieldLabel("Menu repetitions [1-3]:", 1171), m_repetitions);
}

void CallFlowNodePage::AddTransferMode() {
    m_transfer = Combo(this, "1233", CNodePageLogic::TransferModes());
    m_form->addRow(FieldLabel("Normal call transfer:", 1233), m_transfer);
}

// The id is used twice: as the object name, by which OnApply finds the field a failure names, and
// as a number, from which the label's id is derived. It must therefore be a decimal number.
QLineEdit* CallFlowNodePage::AddNumberEdit(const char* id, const char* label) {
    QLineEdit* edit = NumberEdit(this, id);
    m_form->addRow(FieldLabel(label, std::atoi(id)), edit);
    return edit;
}

void CallFlowNodePage::AddReaction(int which, const char* comboId, const char* editId, const char* label) {
    // No input is the first row beside the grid, the input error the last.
    Reaction& r = m_reactions[which];
    // Takes the first fixed row for reaction 0, and for reaction 1 a fixed row that is also the
    // last of all operations. With 12 operations of which 10 and 11 are fixed, reaction 0 gets row
    // 10 and reaction 1 gets row 11.
    for (std::size_t i = 0; i < m_logic.operations.size(); ++i)
        if (m_logic.operations[i].fixed && r.row < 0 && (which == 0 || i + 1 == m_logic.operations.size()))
            r.row = static_cast<int>(i);
    // Without a matching row no widgets are made. The combo stays null, which is how Fill,
    // ReadBack and ApplyReactionRule know to skip this reaction.
    if (r.row < 0) return;
    r.combo = Combo(this, comboId, m_logic.ReactionOperations(r.row));
    r.edit = new QLineEdit(this);
    r.edit->setObjectName(QString::fromLatin1(editId));
    auto* line = new QHBoxLayout;
    line->addWidget(r.combo, 2);
    line->addWidget(r.edit, 1);
    m_form->addRow(FieldLabel(label, std::atoi(comboId)), line);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so Fill can
    // select the stored operation without this handler emptying the stored value.
    connect(r.combo, &QComboBox::activated, this, [this, which] {
        m_reactions[which].edit->clear();
        ApplyReactionRule(m_reactions[which]);
    });
}

// Gives null for an index out of range and for a slot without a node, such as column 0, which
// holds the row's label, or the password slot of a row that has none.
CParametersNode* CallFlowNodePage::GridNodes::At(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    const auto& cells = rows[static_cast<std::size_t>(row)];
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)].get()
                                                                  : nullptr;
}

// The node lists are members and are gone before the base class deletes the child views and
// models. Closing the editors, detaching the models and emptying the callbacks, which capture this
// page, keeps the grids from reaching for nodes already destroyed.
CallFlowNodePage::~CallFlowNodePage() {
    for (controls::CGridListCtrl* view : {m_periods, m_operations}) {
        if (!view) continue;
        view->EndEdit(false);
        view->setModel(nullptr);
    }
    for (controls::CGridModel* grid : {m_periodModel, m_operationModel}) {
        if (!grid) continue;
        grid->SetNotifyHandler({});
        grid->SetNodeResolver({});
    }
}

// Model columns are 0 for the label, 1 for the name, 2 for the start and 3 for the end;
// FillPeriods and ReadBack rely on these numbers. Must run before FinishPage, which fills this
// grid if it exists.
void CallFlowNodePage::AddPeriodGrid() {
    m_periodModel = new controls::CGridModel(this);
    const bool date = m_logic.Kind() == kNodeDate;
    SetUpGrid(*m_periodModel, {{Tr(date ? "IDMessageDatePageCpp00" : "IDTimePage.cpp.Period"), 93},
                               {Tr(date ? "IDMessageDatePageCpp03" : "IDTimePage.cpp.Name"), 100},
                               {Tr(date ? "IDMessageDatePageCpp04" : "IDTimePage.cpp.From"), 100},
                               {Tr(date ? "IDMessageDatePageCpp05" : "IDTimePage.cpp.To"), 100}});
    // A cell's node: the row's item id and the column's number.
    m_periodModel->SetNodeResolver(
        [this](int row, const std::string& column) { return m_periodNodes.At(row, std::atoi(column.c_str())); });
    m_periods = new controls::CGridListCtrl(this);
    m_periods->setObjectName(QStringLiteral("1243"));
    m_periods->setModel(m_periodModel);
    m_layout->addWidget(m_periods);
}

void CallFlowNodePage::FinishPage(const std::array<const char*, 3>& columnKeys, bool passwordColumn) {
    m_passwordColumn = passwordColumn;
    m_operationModel = new controls::CGridModel(this);
    std::vector<std::pair<QString, int>> columns{
        {Tr(columnKeys[0]), 113}, {Tr(columnKeys[1]), 140}, {Tr(columnKeys[2]), 140}};
    // The password goes between label and operation, so on that page the operation moves from
    // column 1 to 2 and the value from 2 to 3.
    if (passwordColumn) columns.insert(columns.begin() + 1, {Tr("IDCallFlowColumnPassword"), 80});
    SetUpGrid(*m_operationModel, columns);
    m_operationModel->SetRowCheckBoxes(true);
    m_operationModel->SetNodeResolver(
        [this](int row, const std::string& column) { return m_operationNodes.At(row, std::atoi(column.c_str())); });
    // An operation picked in a row's list empties the row's value and opens
    // or locks it by the operation's parameter rule.
    m_operationModel->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        if (n.kind == controls::kNotifyComboSelect && n.column == OperationColumn()) PickOperation(n.row, n.text);
        return std::nullopt;
    });
    m_operations = new controls::CGridListCtrl(this);
    m_operations->setObjectName(QStringLiteral("1241"));
    m_operations->setModel(m_operationModel);
    m_layout->addWidget(m_operations);
    if (m_logic.HasVoiceLabel() && Recorder()) {
        m_record = new QPushButton(QStringLiteral("Record the voice label"), this);
        m_record->setObjectName(QStringLiteral("1240"));
        text::SetControlId(m_record, 1240);
        m_layout->addWidget(m_record, 0, Qt::AlignRight);
        connect(m_record, &QPushButton::clicked, this, &CallFlowNodePage::RecordVoiceLabel);
    }
    // The caption its tab shows and the texts of its labels and buttons.
    text::TranslateDialogResource(this, PageResource(m_logic.Kind()).name);
    // Fill may run just once: it appends rows to the grids and the node lists, so a second call
    // would double them. All widgets must exist by now, because it skips those that are null.
    Fill();
    // Connected after filling, so that the inserted rows are measured once together instead of
    // queueing a measurement for each change.
    for (auto [view, grid] : {std::pair{m_periods, m_periodModel}, std::pair{m_operations, m_operationModel}})
        if (view && grid) KeepGridTextsWhole(view, grid);
}

CMenuAndTransferPage::CMenuAndTransferPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    AddPromptLanguage();
    AddRepetitions();
    AddTransferMode();
    m_firstWait = AddNumberEdit("1238", "Wait for the first digit [0-10 s]:");
    m_secondWait = AddNumberEdit("1239", "Wait for the second digit [1-5 s]:");
    AddReaction(0, "1234", "1008", "Reaction to no input:");
    FinishPage({"IDMessageMenuAndTransferPageCpp00", "IDMessageMenuAndTransferPageCpp01",
                "IDMessageMenuAndTransferPageCpp02"},
               false);
}

CDatePage::CDatePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    // Made before FinishPage so that the periods stand above the operations and are filled along
    // with them.
    AddPeriodGrid();
    FinishPage({"IDMessageDatePageCpp00", "IDMessageDatePageCpp01", "IDMessageDatePageCpp02"}, false);
}

CTimePage::CTimePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    AddPeriodGrid();
    FinishPage({"IDTimePage.cpp.Period", "IDTimePage.cpp.AssignedOperation", "IDTimePage.cpp.Value"}, false);
}

// There is no period grid here: m_periods stays null, and Fill, ReadBack and the destructor pass
// over it.
CDayPage::CDayPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    FinishPage({"IDMessageDayPageCpp00", "IDMessageDayPageCpp01", "IDMessageDayPageCpp02"}, false);
}

// The only page with a password column and with a second reaction, the one to an input error.
CPasswordPage::CPasswordPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    AddRepetitions();
    m_firstWait = AddNumberEdit("1238", "Wait for the first digit [1-10 s]:");
    m_maxInvalid = AddNumberEdit("1246", "Invalid inputs allowed [1-10]:");
    AddReaction(0, "1234", "1008", "Reaction to no input:");
    AddReaction(1, "1237", "1009", "Reaction to an input error:");
    FinishPage({"IDNewMessagePasswordPage00", "IDNewMessagePasswordPage01", "IDNewMessagePasswordPage02"}, true);
}

// The page has no parent yet and belongs to the caller. An unknown kind gives null, which the
// caller must check before adding the page to a sheet.
std::unique_ptr<CallFlowNodePage> MakeNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes) {
    switch (logic.Kind()) {
        case kNodeMenu:
            return std::make_unique<CMenuAndTransferPage>(logic, boxes);
        case kNodeDate:
            return std::make_unique<CDatePage>(logic, boxes);
        case kNodeTime:
            return std::make_unique<CTimePage>(logic, boxes);
        case kNodeDay:
            return std::make_unique<CDayPage>(logic, boxes);
        case kNodePassword:
            return std::make_unique<CPasswordPage>(logic, boxes);
        default:
            return nullptr;
    }
}

// Counts the operations that are not fixed. Fill and ReadBack use the result as an upper bound for
// indexes into operations, so the fixed rows must come after all the others.
int CallFlowNodePage::GridRows() const {
    int rows = 0;
    for (const NodeOperationRow& row : m_logic.operations)
        if (!row.fixed) ++rows;
    return rows;
}

// A length of 0 means the operation takes no parameter: the edit is emptied and locked. Otherwise
// the length becomes the edit's limit, and setMaxLength cuts a longer text, so Fill sets the text
// first. With no operation selected the edit is locked too.
void CallFlowNodePage::ApplyReactionRule(Reaction& reaction) {
    if (!reaction.combo) return;
    const int length =
        reaction.combo->currentIndex() < 0 ? 0 : m_logic.ParameterLength(ChosenText(reaction.combo));
    if (length == 0) reaction.edit->clear();
    reaction.edit->setReadOnly(length == 0);
    reaction.edit->setMaxLength(length == 0 ? 32767 : length);
}

// The logic decides first whether recording is possible now; if not, its reason is shown and the
// recorder is not started.
void CallFlowNodePage::RecordVoiceLabel() {
    if (std::optional<std::string> refusal = m_logic.VoiceLabelRefusal()) {
        if (m_boxes)
            m_boxes->Show(*refusal, radurad::mb::kOk | radurad::mb::kIconWarning);
        else
            QMessageBox::warning(this, QString(), Show(*refusal));
        return;
    }
    if (Recorder())
        Recorder()(this, m_logic.VoiceLabelTitle(), m_logic.VoiceLabelHelpTopic(),
                   CNodePageLogic::kVoiceLabelPromptKind, m_logic.VoiceLabelNumber());
}

void CallFlowNodePage::Fill() {
    m_name->setText(Show(m_logic.name));
    if (m_prompt) m_prompt->setCurrentIndex(m_logic.promptLanguage);
    // Two repetitions select item 1. A number below 1 selects nothing, and ReadBack turns no
    // selection, -1, back into 0.
    if (m_repetitions) m_repetitions->setCurrentIndex(m_logic.repetitions >= 1 ? m_logic.repetitions - 1 : -1);
    // A mode that is not in the list gives -1 and so no selection, which ReadBack stores as an
    // empty text.
    if (m_transfer) m_transfer->setCurrentIndex(m_transfer->findData(QByteArray::fromStdString(m_logic.transferMode)));
    if (m_firstWait) m_firstWait->setText(QString::number(m_logic.firstDigitWait));
    if (m_secondWait) m_secondWait->setText(QString::number(m_logic.secondDigitWait));
    if (m_maxInvalid) m_maxInvalid->setText(QString::number(m_logic.maxInvalid));
    for (Reaction& r : m_reactions) {
        if (!r.combo) continue;
        const NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r.row)];
        // For a reaction, having a selection stands for the tick: an unticked row shows an empty
        // combo, and ReadBack derives the tick from the selection again.
        r.combo->setCurrentIndex(row.ticked ? r.combo->findData(QByteArray::fromStdString(row.operation)) : -1);
        r.edit->setText(Show(row.value));
        ApplyReactionRule(r);
    }
    if (m_record) m_record->setEnabled(m_logic.VoiceLabelEnabled());
    if (m_periods) FillPeriods();
    controls::CGridModel& grid = *m_operationModel;
    const int rows = GridRows();
    for (int r = 0; r < rows; ++r) {
        const NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r)];
        // One slot for each column up to the value. Slot 0 stays null, since the label is given to
        // InsertRow as text.
        std::vector<std::unique_ptr<CParametersNode>> cells(static_cast<std::size_t>(ValueColumn() + 1));
        // Rows whose entry is kPasswords or higher get no password node; ReadBack uses the same
        // test, so their password is left untouched.
        if (m_passwordColumn && row.entry < kPasswords) cells[1] = TextNode(row.password, 32767);
        cells[static_cast<std::size_t>(OperationColumn())] =
            ChoiceNode(CNodePageLogic::OperationTexts(), row.operation);
        cells[static_cast<std::size_t>(ValueColumn())] = TextNode(row.value, 32767);
        // The nodes are stored before the grid refers to them, and their index must equal the new
        // grid row's number: the reference {3, "2"} is resolved to rows[3][2].
        m_operationNodes.rows.push_back(std::move(cells));
        const int at = grid.InsertRow(row.label);
        grid.SetRowCheck(at, row.ticked || row.fixed);
        for (int c = 1; c <= ValueColumn(); ++c)
            if (m_operationNodes.At(at, c)) grid.SetCellNode(at, c, {at, std::to_string(c)});
        // Needs the row's operation and value nodes in place, as it reads the first and limits the
        // second.
        ApplyParameterRule(at);
    }
}

void CallFlowNodePage::FillPeriods() {
    controls::CGridModel& grid = *m_periodModel;
    const bool date = m_logic.Kind() == kNodeDate;
    for (const NodePeriodRow& row : m_logic.periods) {
        std::vector<std::unique_ptr<CParametersNode>> cells(4);
        cells[1] = TextNode(row.name, kPeriodNameSize);
        cells[2] = TimeNode(date, row.from);
        cells[3] = TimeNode(date, row.to);
        // As with the operations, the nodes must be stored under the grid row's number before the
        // cells refer to them.
        m_periodNodes.rows.push_back(std::move(cells));
        const int at = grid.InsertRow(row.label);
        for (int c = 1; c <= 3; ++c) {
            grid.SetCellNode(at, c, {at, std::to_string(c)});
            // A date or time without a value shows the not-set text.
            const CParameterDescriptor* d = m_periodNodes.At(at, c)->GetParameterDescriptor();
            if (c > 1 && !(d->GetState() & kHasValue)) grid.SetCellText(at, c, cstext::NotSetTime());
            // Only the two times are locked; the name in column 1 can still be edited.
            if (c > 1 && !row.timesEditable) grid.SetCellFlags(at, c, controls::GCF_READONLY);
        }
    }
}

// The grid's counterpart of ApplyReactionRule: locks the value cell when the row's operation takes
// no parameter, and otherwise unlocks it and limits its length. It does not empty the value;
// PickOperation does that.
void CallFlowNodePage::ApplyParameterRule(int row) {
    controls::CGridModel& grid = *m_operationModel;
    const int length = m_logic.ParameterLength(grid.GetCellText(row, OperationColumn()));
    // The flags are written only when the lock has to change. Unlocking sets them to 0, which
    // would also drop any other flag on the value cell.
    const uint16_t flags = grid.GetCellFlags(row, ValueColumn());
    if (length == 0 && !(flags & controls::GCF_READONLY))
        grid.SetCellFlags(row, ValueColumn(), controls::GCF_READONLY);
    else if (length != 0 && (flags & controls::GCF_READONLY))
        grid.SetCellFlags(row, ValueColumn(), 0);
    if (length == 0) return;
    // The grid can give two nodes for a cell, asked for with edited false and true. Both get the
    // limit, so it holds whichever one the next edit uses; either may be null.
    for (bool edited : {false, true})
        if (CParametersNode* value = grid.GetCellNode(row, ValueColumn(), edited))
            value->GetParameterDescriptor()->SetMaxTextLen(length);
}

void CallFlowNodePage::PickOperation(int row, const std::string& operation) {
    controls::CGridModel& grid = *m_operationModel;
    if (row < 0 || row >= grid.GetItemCount()) return;
    const std::string& text = operation;
    // The cell may still hold the previous operation when the pick is reported. The new text must
    // be in the cell before ApplyParameterRule, which reads the operation from there.
    if (grid.GetCellText(row, OperationColumn()) != text) grid.SetCellValueText(row, OperationColumn(), text);
    // The old value was a parameter of the previous operation and may not fit the new one, so the
    // user starts from an empty value.
    grid.SetCellValueText(row, ValueColumn(), {});
    ApplyParameterRule(row);
}

// Asks for the edited node so that the user's changes are read. A missing node or one without a
// value gives the not-set text, the same text TimeNode treats as no value.
std::string CallFlowNodePage::TimeText(int row, int column) {
    CParametersNode* node = m_periodModel->GetCellNode(row, column, true);
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d || !(d->GetState() & kHasValue)) return cstext::NotSetTime();
    return d->GetValueAsString(true).str();
}

// Copies the widgets into the logic without checking them; the checks are in the logic's Apply.
// Cell editors must be closed before, or text still being typed would be missed.
void CallFlowNodePage::ReadBack() {
    m_logic.name = Keep(m_name->text());
    // An empty language list has index -1, which must not replace the stored language.
    if (m_prompt && m_prompt->count() > 0) m_logic.promptLanguage = m_prompt->currentIndex();
    if (m_repetitions) m_logic.repetitions = m_repetitions->currentIndex() + 1;
    if (m_transfer) m_logic.transferMode = ChosenText(m_transfer);
    if (m_firstWait) m_logic.firstDigitWait = NumberOf(m_firstWait);
    if (m_secondWait) m_logic.secondDigitWait = NumberOf(m_secondWait);
    if (m_maxInvalid) m_logic.maxInvalid = NumberOf(m_maxInvalid);
    for (Reaction& r : m_reactions) {
        if (!r.combo) continue;
        NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r.row)];
        row.ticked = r.combo->currentIndex() >= 0;
        // Without a selection the row keeps its former operation and is merely marked as not
        // ticked.
        if (row.ticked) row.operation = ChosenText(r.combo);
        row.value = Keep(r.edit->text());
    }
    controls::CGridModel& grid = *m_operationModel;
    // A grid row's item id is its row of the page (the grids may be sorted).
    for (int r = 0; r < grid.GetItemCount(); ++r) {
        const int id = grid.GetItemId(r);
        // Rows whose id falls outside the grid's share of the operations are skipped, so the fixed
        // rows read from the combos above are not overwritten.
        if (id < 0 || id >= GridRows()) continue;
        NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(id)];
        row.ticked = grid.GetRowCheck(r);
        if (m_passwordColumn && row.entry < kPasswords) row.password = grid.GetCellText(r, 1);
        row.operation = grid.GetCellText(r, OperationColumn());
        row.value = grid.GetCellText(r, ValueColumn());
    }
    if (m_periods)
        for (int r = 0; r < m_periodModel->GetItemCount(); ++r) {
            const int id = m_periodModel->GetItemId(r);
            if (id < 0 || id >= static_cast<int>(m_logic.periods.size())) continue;
            NodePeriodRow& row = m_logic.periods[static_cast<std::size_t>(id)];
            row.name = m_periodModel->GetCellText(r, 1);
            row.from = TimeText(r, 2);
            row.to = TimeText(r, 3);
        }
}

// Returning false keeps the sheet open. The order matters: first the open cell editors are
// committed, then the name's characters are checked, then the widgets are read and the logic
// applies them.
bool CallFlowNodePage::OnApply() {
    // Committing puts the text being typed into the grid, where ReadBack finds it. If an editor
    // cannot be closed, nothing is read or applied.
    for (controls::CGridListCtrl* view : {m_periods, m_operations})
        if (view && !view->EndEdit(true)) return false;
    // The unit keeps the name in its code page: a letter it lacks is refused,
    // naming it, rather than stored as something else.
    QChar refused;
    if (!::controls::ToUnitBytes(m_name->text(), &refused)) {
        const std::string message = ::controls::UnitCharacterRefusal(refused);
        if (m_boxes)
            m_boxes->Show(message, radurad::mb::kOk | radurad::mb::kIconWarning);
        else
            QMessageBox::warning(this, QString(), Show(message));
        m_name->setFocus();
        return false;
    }
    ReadBack();
    const std::optional<NodePageFailure> failure = m_logic.Apply();
    if (!failure) return true;
    using Where = NodePageFailure::Where;
    QWidget* field = nullptr;
    if (failure->where == Where::kField) {
        // The failure names its field by control id, compared with the object names; a failure in
        // field 1008 finds the edit of the first reaction. Fields this page lacks are null and
        // skipped.
        for (QWidget* w : std::initializer_list<QWidget*>{m_firstWait, m_secondWait, m_maxInvalid, m_reactions[0].edit,
                                                          m_reactions[1].edit})
            if (w && w->objectName() == QString::number(failure->field)) field = w;
    }
    if (failure->where == Where::kName) m_name->setFocus();
    // A grid row's cell becomes current with its editor open after the box
    // (a period's missing times: current before it; an editor opened before
    // the box would close when the box takes the focus).
    controls::CGridListCtrl* view = failure->where == Where::kPeriods ? m_periods : m_operations;
    // The view falls back to the operation grid for failures of the name or a field too, so the
    // place is tested again before a row is looked up.
    const bool gridRow = view && (failure->where == Where::kPeriods || failure->where == Where::kOperations);
    int display = -1;
    // The failure gives the row by its index in the logic, which is the item id; after sorting,
    // the row may stand elsewhere in the grid.
    const int failedRow = gridRow ? view->Grid()->GetRowOfItemId(failure->row) : -1;
    if (gridRow) {
        int column = failure->column;
        // With the password column inserted, the value sits in grid column 3, so column 2 is moved
        // there; other numbers pass unchanged.
        if (view == m_operations && m_passwordColumn && column == 2) column = 3;
        display = view->Grid()->DisplayColumnOfModel(column);
        if (failure->where == Where::kPeriods && failure->column == 3)
            view->Grid()->SetCurrentCell(failedRow, display, true);
    }
    if (m_boxes)
        m_boxes->Show(failure->message, radurad::mb::kOk | radurad::mb::kIconWarning);
    else
        QMessageBox::warning(this, QString(), Show(failure->message));
    if (field) field->setFocus();
    if (gridRow) {
        view->Grid()->SetCurrentCell(failedRow, display, true);
        view->BeginEdit(failedRow, display);
    }
    return false;
}

// Returns true only when the sheet was accepted; Cancel and a node kind without a page both give
// false.
bool RunCallFlowNodeSheet(QWidget* parent, CFunction& node, const QString& caption, NodePageContext context,
                          radurad::MessageBoxService* boxes) {
    // Declared before the sheet so that it is destroyed after it: the page in the sheet holds a
    // reference to this object.
    CNodePageLogic logic(node, std::move(context));
    radurad::CVMPropertySheet sheet(caption, parent);
    sheet.setObjectName(QStringLiteral("CallFlowNodeSheet"));
    // OK and Cancel only: the page changes the node on OK, so there is
    // nothing to apply before; the sheet keeps its size.
    sheet.m_fixedSize = true;
    sheet.m_headerFlags = radurad::kSheetNoApplyNow;
    std::unique_ptr<CallFlowNodePage> page = MakeNodePage(logic, boxes);
    if (!page) return false;
    // The page is handed over to the sheet, so the local pointer must give it up.
    sheet.AddPage(page.release());
    if (QAbstractButton* help = sheet.button(radurad::sheet_button::kHelp)) help->hide();
    return sheet.exec() == QDialog::Accepted;
}

}  // namespace customservice
