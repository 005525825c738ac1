#include "console/editors/services/qt/callflow_node_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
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

}  // namespace

CallFlowNodePage::CallFlowNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent)
    : CVMPropertyPage(
          QString::fromStdString(text::GetSectionText(CNodePageLogic::DialogSection(logic.Kind()), "CAPTION")), parent),
      m_logic(logic),
      m_boxes(boxes) {
    setObjectName(QStringLiteral("CallFlowNodePage"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1235"));
    m_name->setMaxLength(kNameSize);
    form->addRow(Tr("IDCallFlowName"), m_name);
    layout->addLayout(form);
    if (logic.HasPeriods()) {
        m_periods = new QTableWidget(0, 4, this);
        m_periods->setObjectName(QStringLiteral("1243"));
        m_periods->setHorizontalHeaderLabels({Tr("IDTimePage.cpp.Period"), Tr("IDTimePage.cpp.Name"),
                                              Tr("IDTimePage.cpp.From"), Tr("IDTimePage.cpp.To")});
        m_periods->verticalHeader()->hide();
        layout->addWidget(m_periods);
    }
    const bool password = logic.Kind() == kNodePassword;
    m_operations = new QTableWidget(0, password ? 4 : 3, this);
    m_operations->setObjectName(QStringLiteral("1241"));
    QStringList titles{Tr("IDTimePage.cpp.Period"), Tr("IDTimePage.cpp.AssignedOperation"), Tr("IDTimePage.cpp.Value")};
    if (password) titles.insert(1, Tr("IDCallFlowColumnPassword"));
    if (logic.Kind() != kNodeTime && logic.Kind() != kNodeDate) titles[0] = Tr("IDCallFlowColumnRow");
    m_operations->setHorizontalHeaderLabels(titles);
    m_operations->verticalHeader()->hide();
    m_operations->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_operations);
    Fill();
}

int CallFlowNodePage::ValueColumn() const {
    return m_logic.Kind() == kNodePassword ? 3 : 2;
}

void CallFlowNodePage::Fill() {
    m_name->setText(Show(m_logic.name));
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
    m_operations->setRowCount(static_cast<int>(m_logic.operations.size()));
    for (int r = 0; r < m_operations->rowCount(); ++r) {
        const NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r)];
        QTableWidgetItem* label = Fixed(Show(row.label));
        if (!row.fixed) label->setFlags(label->flags() | Qt::ItemIsUserCheckable);
        label->setCheckState(row.ticked || row.fixed ? Qt::Checked : Qt::Unchecked);
        m_operations->setItem(r, 0, label);
        if (m_logic.Kind() == kNodePassword)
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
    for (int r = 0; r < m_operations->rowCount(); ++r) {
        NodeOperationRow& row = m_logic.operations[static_cast<std::size_t>(r)];
        row.ticked = m_operations->item(r, 0)->checkState() == Qt::Checked;
        if (m_logic.Kind() == kNodePassword && row.entry < kPasswords)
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
    if (failure->where == NodePageFailure::Where::kName) m_name->setFocus();
    if (m_boxes)
        m_boxes->Show(failure->message, radurad::mb::kOk | radurad::mb::kIconWarning);
    else
        QMessageBox::warning(this, QString(), Show(failure->message));
    QTableWidget* grid = failure->where == NodePageFailure::Where::kPeriods ? m_periods : m_operations;
    if (grid && failure->where != NodePageFailure::Where::kName) {
        int column = failure->column;
        if (grid == m_operations && m_logic.Kind() == kNodePassword && column == 2) column = 3;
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
    sheet.m_fixedSize = false;
    sheet.m_headerFlags = radurad::kSheetNoApplyNow;
    auto* page = new CallFlowNodePage(logic, boxes);
    sheet.AddPage(page);
    return sheet.exec() == QDialog::Accepted;
}

}  // namespace customservice
