#include "console/editors/services/qt/callflow_node_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "console/schema/schema_text.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "console/text/text_lookup.h"

namespace customservice {

namespace {

QString Tr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// Unit texts are single bytes; the page shows them as Latin-1.
QString Show(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Keep(const QString& text) {
    return text.toLatin1().toStdString();
}

QTableWidgetItem* Fixed(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

VoiceLabelRecorder& Recorder() {
    static VoiceLabelRecorder recorder;
    return recorder;
}

QLineEdit* NumberEdit(QWidget* parent, const char* id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edit));
    edit->setMaximumWidth(60);
    return edit;
}

QComboBox* Combo(QWidget* parent, const char* id, const std::vector<std::string>& texts) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(id));
    for (const std::string& t : texts) combo->addItem(Show(t));
    return combo;
}

// A number edit's value; -1 when it holds none (refused by the range checks).
int NumberOf(const QLineEdit* edit) {
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : -1;
}

}  // namespace

void SetVoiceLabelRecorder(VoiceLabelRecorder recorder) {
    Recorder() = std::move(recorder);
}

CallFlowNodePage::CallFlowNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CVMPropertyPage(
          QString::fromStdString(text::GetSectionText(CNodePageLogic::DialogSection(logic.Kind()), "CAPTION")), parent),
      m_logic(logic),
      m_boxes(boxes) {
    setObjectName(QStringLiteral("CallFlowNodePage"));
    m_layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_layout->addLayout(m_form);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1235"));
    m_name->setMaxLength(kNameSize);
    m_form->addRow(Tr("IDCallFlowName"), m_name);
}

void CallFlowNodePage::AddPromptLanguage() {
    m_prompt = Combo(this, "1236", m_logic.PromptLanguages());
    m_form->addRow(Tr("IDCallFlowPromptLanguage"), m_prompt);
}

void CallFlowNodePage::AddRepetitions() {
    m_repetitions = Combo(this, "1171", {"1", "2", "3"});
    m_form->addRow(Tr("IDCallFlowRepetitions"), m_repetitions);
}

void CallFlowNodePage::AddTransferMode() {
    m_transfer = Combo(this, "1233", CNodePageLogic::TransferModes());
    m_form->addRow(Tr("IDCallFlowTransferMode"), m_transfer);
}

QLineEdit* CallFlowNodePage::AddNumberEdit(const char* id, const char* labelKey) {
    QLineEdit* edit = NumberEdit(this, id);
    m_form->addRow(Tr(labelKey), edit);
    return edit;
}

void CallFlowNodePage::AddReaction(int which, const char* comboId, const char* editId, const char* labelKey) {
    // No input is the first row beside the grid, the input error the last.
    Reaction& r = m_reactions[which];
    for (std::size_t i = 0; i < m_logic.operations.size(); ++i)
        if (m_logic.operations[i].fixed && r.row < 0 && (which == 0 || i + 1 == m_logic.operations.size()))
            r.row = static_cast<int>(i);
    if (r.row < 0) return;
    r.combo = Combo(this, comboId, m_logic.ReactionOperations(r.row));
    r.edit = new QLineEdit(this);
    r.edit->setObjectName(QString::fromLatin1(editId));
    auto* line = new QHBoxLayout;
    line->addWidget(r.combo, 2);
    line->addWidget(r.edit, 1);
    m_form->addRow(Tr(labelKey), line);
    connect(r.combo, &QComboBox::activated, this, [this, which] {
        m_reactions[which].edit->clear();
        ApplyReactionRule(m_reactions[which]);
    });
}

void CallFlowNodePage::AddPeriodGrid() {
    m_periods = new QTableWidget(0, 4, this);
    m_periods->setObjectName(QStringLiteral("1243"));
    m_periods->setHorizontalHeaderLabels(
        {Tr("IDTimePage.cpp.Period"), Tr("IDTimePage.cpp.Name"), Tr("IDTimePage.cpp.From"), Tr("IDTimePage.cpp.To")});
    m_periods->verticalHeader()->hide();
    m_layout->addWidget(m_periods);
}

void CallFlowNodePage::FinishPage(const char* firstColumnKey, bool passwordColumn) {
    m_passwordColumn = passwordColumn;
    m_operations = new QTableWidget(0, passwordColumn ? 4 : 3, this);
    m_operations->setObjectName(QStringLiteral("1241"));
    QStringList titles{Tr(firstColumnKey), Tr("IDTimePage.cpp.AssignedOperation"), Tr("IDTimePage.cpp.Value")};
    if (passwordColumn) titles.insert(1, Tr("IDCallFlowColumnPassword"));
    m_operations->setHorizontalHeaderLabels(titles);
    m_operations->verticalHeader()->hide();
    m_operations->horizontalHeader()->setStretchLastSection(true);
    m_layout->addWidget(m_operations);
    if (m_logic.HasVoiceLabel() && Recorder()) {
        m_record = new QPushButton(Tr("IDCallFlowRecordVoiceLabel"), this);
        m_record->setObjectName(QStringLiteral("1240"));
        m_layout->addWidget(m_record, 0, Qt::AlignRight);
        connect(m_record, &QPushButton::clicked, this, &CallFlowNodePage::RecordVoiceLabel);
    }
    Fill();
}

CMenuAndTransferPage::CMenuAndTransferPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    AddPromptLanguage();
    AddRepetitions();
    AddTransferMode();
    m_firstWait = AddNumberEdit("1238", "IDCallFlowFirstWaitMenu");
    m_secondWait = AddNumberEdit("1239", "IDCallFlowSecondWait");
    AddReaction(0, "1234", "1008", "IDCallFlowNoInput");
    FinishPage("IDCallFlowColumnRow", false);
}

CDatePage::CDatePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    AddPeriodGrid();
    FinishPage("IDTimePage.cpp.Period", false);
}

CTimePage::CTimePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    AddPeriodGrid();
    FinishPage("IDTimePage.cpp.Period", false);
}

CDayPage::CDayPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    FinishPage("IDCallFlowColumnRow", false);
}

CPasswordPage::CPasswordPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CallFlowNodePage(logic, boxes, parent) {
    AddRepetitions();
    m_firstWait = AddNumberEdit("1238", "IDCallFlowFirstWaitPassword");
    m_maxInvalid = AddNumberEdit("1246", "IDCallFlowMaxInvalid");
    AddReaction(0, "1234", "1008", "IDCallFlowNoInput");
    AddReaction(1, "1237", "1009", "IDCallFlowInputError");
    FinishPage("IDCallFlowColumnRow", true);
}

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

int CallFlowNodePage::GridRows() const {
    int rows = 0;
    for (const NodeOperationRow& row : m_logic.operations)
        if (!row.fixed) ++rows;
    return rows;
}

void CallFlowNodePage::ApplyReactionRule(Reaction& reaction) {
    if (!reaction.combo) return;
    const int length =
        reaction.combo->currentIndex() < 0 ? 0 : m_logic.ParameterLength(Keep(reaction.combo->currentText()));
    if (length == 0) reaction.edit->clear();
    reaction.edit->setReadOnly(length == 0);
    reaction.edit->setMaxLength(length == 0 ? 32767 : length);
}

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
    if (m_repetitions) m_repetitions->setCurrentIndex(m_logic.repetitions >= 1 ? m_logic.repetitions - 1 : -1);
    if (m_transfer) m_transfer->setCurrentIndex(m_transfer->findText(Show(m_logic.transferMode)));
    if (m_firstWait) m_firstWait->setText(QString::number(m_logic.firstDigitWait));
    if (m_secondWait) m_secondWait->setText(QString::number(m_logic.secondDigitWait));
    if (m_maxInvalid) m_maxInvalid->setText(QString::number(m_logic.maxInvalid));
    for (Reaction& r : m_reactions) {
        if (!r.combo) continue;
        const NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r.row)];
        r.combo->setCurrentIndex(row.ticked ? r.combo->findText(Show(row.operation)) : -1);
        r.edit->setText(Show(row.value));
        ApplyReactionRule(r);
    }
    if (m_record) m_record->setEnabled(m_logic.VoiceLabelEnabled());
    if (m_periods) {
        m_periods->setRowCount(static_cast<int>(m_logic.periods.size()));
        for (int r = 0; r < m_periods->rowCount(); ++r) {
            const NodePeriodRow& row = m_logic.periods[static_cast<std::size_t>(r)];
            m_periods->setItem(r, 0, Fixed(Show(row.label)));
            m_periods->setItem(r, 1, new QTableWidgetItem(Show(row.name)));
            m_periods->setItem(r, 2, row.timesEditable ? new QTableWidgetItem(Show(row.from)) : Fixed(Show(row.from)));
            m_periods->setItem(r, 3, row.timesEditable ? new QTableWidgetItem(Show(row.to)) : Fixed(Show(row.to)));
        }
    }
    const QStringList operations = [] {
        QStringList list;
        for (const std::string& t : CNodePageLogic::OperationTexts()) list << Show(t);
        return list;
    }();
    m_operations->setRowCount(GridRows());
    for (int r = 0; r < m_operations->rowCount(); ++r) {
        const NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r)];
        QTableWidgetItem* label = Fixed(Show(row.label));
        if (!row.fixed) label->setFlags(label->flags() | Qt::ItemIsUserCheckable);
        label->setCheckState(row.ticked || row.fixed ? Qt::Checked : Qt::Unchecked);
        m_operations->setItem(r, 0, label);
        if (m_passwordColumn)
            m_operations->setItem(r, 1, row.entry < kPasswords ? new QTableWidgetItem(Show(row.password)) : Fixed({}));
        auto* combo = new QComboBox(m_operations);
        combo->setObjectName(QStringLiteral("operation%1").arg(r));
        combo->addItems(operations);
        combo->setCurrentText(Show(row.operation));
        m_operations->setCellWidget(r, ValueColumn() - 1, combo);
        m_operations->setItem(r, ValueColumn(), new QTableWidgetItem(Show(row.value)));
        ApplyParameterRule(r);
        connect(combo, &QComboBox::textActivated, this, [this, r](const QString& text) { PickOperation(r, text); });
    }
    m_operations->resizeColumnsToContents();
}

void CallFlowNodePage::ApplyParameterRule(int row) {
    auto* combo = qobject_cast<QComboBox*>(m_operations->cellWidget(row, ValueColumn() - 1));
    QTableWidgetItem* value = m_operations->item(row, ValueColumn());
    if (!combo || !value) return;
    const int length = m_logic.ParameterLength(Keep(combo->currentText()));
    if (length == 0)
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
    else
        value->setFlags(value->flags() | Qt::ItemIsEditable);
    value->setData(Qt::UserRole, length);
}

void CallFlowNodePage::PickOperation(int row, const QString& operation) {
    if (auto* combo = qobject_cast<QComboBox*>(m_operations->cellWidget(row, ValueColumn() - 1)))
        combo->setCurrentText(operation);
    if (QTableWidgetItem* value = m_operations->item(row, ValueColumn())) value->setText(QString());
    ApplyParameterRule(row);
}

void CallFlowNodePage::ReadBack() {
    m_logic.name = Keep(m_name->text());
    if (m_prompt && m_prompt->count() > 0) m_logic.promptLanguage = m_prompt->currentIndex();
    if (m_repetitions) m_logic.repetitions = m_repetitions->currentIndex() + 1;
    if (m_transfer)
        m_logic.transferMode = m_transfer->currentIndex() < 0 ? std::string() : Keep(m_transfer->currentText());
    if (m_firstWait) m_logic.firstDigitWait = NumberOf(m_firstWait);
    if (m_secondWait) m_logic.secondDigitWait = NumberOf(m_secondWait);
    if (m_maxInvalid) m_logic.maxInvalid = NumberOf(m_maxInvalid);
    for (Reaction& r : m_reactions) {
        if (!r.combo) continue;
        NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r.row)];
        row.ticked = r.combo->currentIndex() >= 0;
        if (row.ticked) row.operation = Keep(r.combo->currentText());
        row.value = Keep(r.edit->text());
    }
    for (int r = 0; r < m_operations->rowCount(); ++r) {
        NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r)];
        row.ticked = m_operations->item(r, 0)->checkState() == Qt::Checked;
        if (m_passwordColumn && row.entry < kPasswords)
            row.password = Keep(m_operations->item(r, 1)->text());
        if (auto* combo = qobject_cast<QComboBox*>(m_operations->cellWidget(r, ValueColumn() - 1)))
            row.operation = Keep(combo->currentText());
        row.value = Keep(m_operations->item(r, ValueColumn())->text());
    }
    if (m_periods)
        for (int r = 0; r < m_periods->rowCount(); ++r) {
            NodePeriodRow& row = m_logic.periods[static_cast<std::size_t>(r)];
            row.name = Keep(m_periods->item(r, 1)->text());
            row.from = Keep(m_periods->item(r, 2)->text());
            row.to = Keep(m_periods->item(r, 3)->text());
        }
}

bool CallFlowNodePage::OnApply() {
    ReadBack();
    const std::optional<NodePageFailure> failure = m_logic.Apply();
    if (!failure) return true;
    using Where = NodePageFailure::Where;
    QWidget* field = nullptr;
    if (failure->where == Where::kField) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_firstWait, m_secondWait, m_maxInvalid, m_reactions[0].edit,
                                                          m_reactions[1].edit})
            if (w && w->objectName() == QString::number(failure->field)) field = w;
    }
    if (failure->where == Where::kName) m_name->setFocus();
    if (m_boxes)
        m_boxes->Show(failure->message, radurad::mb::kOk | radurad::mb::kIconWarning);
    else
        QMessageBox::warning(this, QString(), Show(failure->message));
    if (field) field->setFocus();
    QTableWidget* grid = failure->where == Where::kPeriods ? m_periods : m_operations;
    if (grid && (failure->where == Where::kPeriods || failure->where == Where::kOperations)) {
        int column = failure->column;
        if (grid == m_operations && m_passwordColumn && column == 2) column = 3;
        grid->setCurrentCell(failure->row, column);
        if (QTableWidgetItem* item = grid->item(failure->row, column); item && (item->flags() & Qt::ItemIsEditable))
            grid->editItem(item);
    }
    return false;
}

bool RunCallFlowNodeSheet(QWidget* parent, CFunction& node, const QString& caption, NodePageContext context,
                          radurad::MessageBoxService* boxes) {
    CNodePageLogic logic(node, std::move(context));
    radurad::CVMPropertySheet sheet(caption, parent);
    sheet.setObjectName(QStringLiteral("CallFlowNodeSheet"));
    // OK and Cancel only: the page changes the node on OK, so there is
    // nothing to apply before; the sheet keeps its size.
    sheet.m_fixedSize = true;
    sheet.m_headerFlags = radurad::kSheetNoApplyNow;
    std::unique_ptr<CallFlowNodePage> page = MakeNodePage(logic, boxes);
    if (!page) return false;
    sheet.AddPage(page.release());
    if (QAbstractButton* help = sheet.button(radurad::sheet_button::kHelp)) help->hide();
    return sheet.exec() == QDialog::Accepted;
}

}  // namespace customservice
