// The class-of-service page (page 1): one grid row per class, the setting
// columns shown one column group at a time (the tabs under the grid).
#pragma once

#include "console/editors/settingspages/cos_page.h"
#include "console/shell/qt/tab_page_adapter.h"

class QTabBar;
class QTableWidget;
class QTableWidgetItem;

namespace radurad {
class MessageBoxService;
}

namespace settingspages {

class CosPageWidget : public radurad::TabPageOf<CosPage> {
    Q_OBJECT
public:
    CosPageWidget(std::unique_ptr<CosPage> logic, radurad::MessageBoxService* messages, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }
    QTabBar* ColumnGroups() const { return m_groups; }
    void SelectColumnGroup(int group);

protected:
    void ShowLogicState() override;

private:
    void Fill();
    void OnCellChanged(QTableWidgetItem* item);

    radurad::MessageBoxService* m_messages;
    QTableWidget* m_grid;
    QTabBar* m_groups;
    bool m_filling = false;
};

}  // namespace settingspages
