#include "console/editors/settingspages/qt/cos_page_widget.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTableWidget>
#include "console/controls/qt/header_layout.h"
#include <QVBoxLayout>

#include "console/schema/schema_text.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "outside/templates/paramtree.h"

namespace settingspages {

CosPageWidget::CosPageWidget(std::unique_ptr<CosPage> logicPtr, radurad::MessageBoxService* messages, QWidget* parent)
    : TabPageOf(std::move(logicPtr), parent), m_messages(messages) {
    m_grid = new QTableWidget(0, CosPage::kColumns + 1, this);
    m_grid->setObjectName("CosGrid");
    m_grid->verticalHeader()->setVisible(false);
    controls::KeepColumnLayout(m_grid->horizontalHeader(), "COSEditorList");
    body()->addWidget(m_grid);
    m_groups = new QTabBar(this);
    for (const char* key : {"IDMessageTabCOSPage_01", "IDMessageTabCOSPage_02", "IDMessageTabCOSPage_03"})
        m_groups->addTab(QString::fromStdString(schema::GetTranslatedText(key)));
    body()->addWidget(m_groups);
    connect(m_groups, &QTabBar::currentChanged, this, [this](int group) { SelectColumnGroup(group); });
    connect(m_grid, &QTableWidget::itemChanged, this, &CosPageWidget::OnCellChanged);
}

void CosPageWidget::ShowLogicState() {
    Fill();
}

void CosPageWidget::Fill() {
    m_filling = true;
    CosPage& page = logic();
    m_grid->setRowCount(page.Rows());
    // Column titles are the setting names of the first class.
    QStringList titles{"#"};
    for (int c = 1; c <= CosPage::kColumns; ++c) {
        CParametersNode* node = page.CellNode(0, c);
        titles << (node ? QString::fromStdString(node->GetName().str()) : QString());
    }
    m_grid->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < page.Rows(); ++r)
        for (int c = 0; c <= CosPage::kColumns; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(page.CellText(r, c)));
            if (c == 0 || !page.CellEditable(r, c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
    m_filling = false;
    SelectColumnGroup(m_groups->currentIndex());
}

void CosPageWidget::SelectColumnGroup(int group) {
    if (group < 0 || group > 2) return;
    for (int c = 2; c <= CosPage::kColumns; ++c)
        m_grid->setColumnHidden(c, c < CosPage::kGroupFirst[group] || c > CosPage::kGroupLast[group]);
    if (m_grid->currentRow() >= 0) m_grid->setCurrentCell(m_grid->currentRow(), 1);
    if (m_groups->currentIndex() != group) m_groups->setCurrentIndex(group);
}

void CosPageWidget::OnCellChanged(QTableWidgetItem* item) {
    if (m_filling || !item || item->column() < 1) return;
    const std::string refusal = logic().SetCell(item->row(), item->column(), item->text().toStdString());
    m_filling = true;
    item->setText(QString::fromStdString(logic().CellText(item->row(), item->column())));
    m_filling = false;
    if (!refusal.empty() && m_messages) m_messages->Show(refusal, radurad::mb::kOk);
}

}  // namespace settingspages
