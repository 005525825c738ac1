// The mailbox editor page's widget: the grid over the page's model, the
// column-group tabs below it, the four command buttons and the context menu.
// Everything the page decides is in CTabMBoxEditorPage.
#pragma once

#include "console/editors/mailboxes/mbx_editor_page.h"
#include "console/shell/qt/tab_page_adapter.h"

#include <memory>

class QPoint;
class QPushButton;
class QTabBar;
class QMenu;

namespace controls {
class CGridListCtrl;
class ControlsMessageBoxesLease;
}

namespace radurad {
class ViewWidget;
}

namespace mailboxes {

class CMailboxEditorPageWidget : public radurad::TabPageOf<CTabMBoxEditorPage> {
    Q_OBJECT
public:
    CMailboxEditorPageWidget(std::unique_ptr<CTabMBoxEditorPage> logic, radurad::ViewWidget* view,
                             QWidget* parent = nullptr);
    ~CMailboxEditorPageWidget() override;

    controls::CGridListCtrl* GridView() const { return m_gridView; }
    QTabBar* GroupTabs() const { return m_groups; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* AddRangeButton() const { return m_addRange; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* EditButton() const { return m_edit; }

    // The commands as the buttons, the context menu and the view run them.
    void OnAddMailbox();
    void OnAddRange();
    void OnDeleteMailbox();
    void OnEditMailbox();
    void OnCopy();
    void OnPaste();
    void OnUndo();
    void OnSelectAll();
    void UpdateCommands();
    // The context menu of the grid (built on each right click): its commands,
    // each enabled as it runs now; the texts come when it is tracked.
    std::unique_ptr<QMenu> BuildContextMenu();
    // Tracks the context menu at the point; the chosen command runs.
    void OpenContextMenu(const QPoint& globalPos);
    // The commands of the context menu that the Edit menu does not share.
    static constexpr uint32_t kCmdAddMailbox = 32825;
    static constexpr uint32_t kCmdAddRange = 32826;
    static constexpr uint32_t kCmdDeleteMailbox = 32827;
    static constexpr uint32_t kCmdEditMailbox = 32828;
    bool ContextCommandState(uint32_t id);
    void OnContextCommand(uint32_t id);

    // The Edit menu's commands, routed here by the view: copy, paste, undo,
    // select all and delete act on the grid; cut never.
    std::optional<bool> PageCommandState(uint32_t id) override;
    bool OnPageCommand(uint32_t id) override;
    // The open cell's value is taken and its editor closed first: a value it
    // refuses (the message said) keeps the page, so neither leaving it nor
    // Apply goes on.
    bool SavePageData() override;
    bool ApplyPageData() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowLogicState() override;

private:
    void OnGroupTab(int index);

    radurad::ViewWidget* m_view;
    // The frame's boxes show the controls' messages while the page lives.
    std::unique_ptr<controls::ControlsMessageBoxesLease> m_boxesLease;
    controls::CGridListCtrl* m_gridView;
    QTabBar* m_groups;
    QPushButton* m_add;
    QPushButton* m_addRange;
    QPushButton* m_delete;
    QPushButton* m_edit;
};

}  // namespace mailboxes
