// The port and trunk service-group page's widgets: the group list, the
// selected group's parameters, the assignment controls and the distribution
// view (a text browser with its two views on tabs below it).
#pragma once

#include "console/editors/ports/port_trunk_page.h"
#include "console/shell/qt/tab_page_adapter.h"

#include <QString>

#include <functional>

class CParametersNode;
class QButtonGroup;
class QLabel;
namespace controls {
class CHyperLink;
}
class QComboBox;
class QListWidget;
class QScrollArea;
class QSplitter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QTextBrowser;

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace ports {

class PortTrunkPageWidget : public radurad::TabPageOf<CTabPORTTRUNKPage> {
    Q_OBJECT
public:
    explicit PortTrunkPageWidget(std::unique_ptr<CTabPORTTRUNKPage> logic, QWidget* parent = nullptr);

    QListWidget* groupList() const { return m_groups; }
    controls::CParametersTreeCtrl* groupTree() const { return m_tree; }
    QTextBrowser* distributionView() const { return m_view; }
    QTabBar* viewTabs() const { return m_viewTabs; }
    QRadioButton* portButton() const { return m_port; }
    QRadioButton* trunkButton() const { return m_trunk; }
    QRadioButton* singleButton() const { return m_single; }
    QRadioButton* rangeButton() const { return m_range; }
    QSpinBox* singleNumber() const { return m_number; }
    // The caption of the single number: "Port" or "Trunk" as the kind says.
    QLabel* singleNumberLabel() const { return m_numberLabel; }
    QSpinBox* rangeFirst() const { return m_first; }
    QSpinBox* rangeLast() const { return m_last; }
    QComboBox* groupChoice() const { return m_choice; }
    QPushButton* assignButton() const { return m_assign; }
    // The area that scrolls the page's controls when the page is smaller
    // than they need.
    QScrollArea* scrollArea() const { return m_scroll; }
    // The page never gets smaller than its controls (a window that sizes
    // itself to the page, the quick setup's): no scroll bars.
    void KeepWholeSize();

    // The links under the tree: the interview mailbox's mailbox editor and
    // the custom-service tab of the service settings page.
    controls::CHyperLink* interviewLink() const { return m_interviewLink; }
    controls::CHyperLink* customServiceLink() const { return m_customLink; }
    // The view's pages the links show (page, sub-tab; -1 none).
    void SetPageShower(std::function<void(int32_t page, int32_t subTab)> show) { m_showPage = std::move(show); }
    // The time frames of a service group (its "Time Frame" item) in their
    // dialog; true when they were changed.
    bool EditTimeFrame(CParametersNode* node);

    // Assigns as the controls say; false when refused (the message shown).
    bool AssignFromControls();
    void RefreshDistributionView();

    // Leaving or applying the page first ends the tree's edit with its
    // checks and takes the tree into the shown group: a refused value keeps
    // the page (and its editor) where it is.
    bool SavePageData() override;
    bool ApplyPageData() override;

protected:
    void ShowLogicState() override;
    void OnLogicNotified(int32_t code, uint32_t data) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowGroup(int row);
    void FitTreeToNames();
    bool StoreShownGroup();
    void UpdateKind();
    void ShowLinks(const CParametersNode* node);
    void LimitInterviewNumbers();

    QListWidget* m_groups;
    QSplitter* m_splitter = nullptr;
    QScrollArea* m_scroll = nullptr;
    int m_treeWanted = 0;  // the tree's width for its longest name
    controls::CParametersTreeModel* m_model;
    controls::CParametersTreeCtrl* m_tree;
    QTabBar* m_viewTabs;
    QTextBrowser* m_view;
    QRadioButton *m_port, *m_trunk, *m_single, *m_range;
    QSpinBox *m_number, *m_first, *m_last;
    QLabel* m_numberLabel;
    QComboBox* m_choice;
    QPushButton* m_assign;
    controls::CHyperLink* m_interviewLink;
    controls::CHyperLink* m_customLink;
    bool m_linksEnabled = false;
    std::function<void(int32_t, int32_t)> m_showPage;
    int m_shown = -1;
    bool m_filled = false;
};

// Runs the custom-service editor on the document's service settings in a
// modal dialog with the caption given: the custom-service link of the page
// inside the quick setup. Set by the program (the editor is another area's).
using CustomServiceDialogRunner =
    std::function<void(QWidget* parent, radurad::CRaduradDoc& doc, const QString& caption)>;
void SetCustomServiceDialogRunner(CustomServiceDialogRunner runner);

// Registers page 2's makers with the view: the console's page, and the page
// the quick setup embeds, whose links go to the wizard's own mailbox step
// and to the custom-service editor in a dialog.
void RegisterPortsPages();

}  // namespace ports
