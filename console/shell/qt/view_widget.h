// The form view of a document window: the tab bar of the open pages over
// the page shown, the title band along the bottom and the page's OK, Cancel
// and Apply buttons. The state lives in CRaduradView; this widget shows it.
#pragma once

#include "console/document/document_link.h"
#include "console/shell/view_logic.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace radurad {

class MessageBoxService;

// A page's field whose own Enter does something (a search) sets this
// property true: Enter there does not press the page's OK.
inline constexpr const char* kKeepsEnterProperty = "keepsEnter";

class ViewWidget : public QWidget, public ViewHost {
    Q_OBJECT
public:
    struct Services {
        std::function<std::string(int32_t)> pageCaption;
        std::function<void(int32_t)> setHighlight;
        MessageBoxService* messages = nullptr;
        // The frame's File Save of this document (its file name asked for
        // when it has none); false when cancelled or failed.
        std::function<bool()> saveDocument;
    };

    ViewWidget(std::shared_ptr<CRaduradDocLink> doc, Services services, QWidget* parent = nullptr);
    ~ViewWidget() override;

    CRaduradView& logic() { return m_logic; }
    CRaduradDocLink& document() { return *m_doc; }
    // The message boxes of the frame (null in tests without one).
    MessageBoxService* messages() const { return m_services.messages; }
    std::shared_ptr<CRaduradDocLink> documentPtr() const { return m_doc; }
    QTabBar* tabBar() const { return m_tabs; }
    // The title band along the bottom, a gradient static (the view and the
    // main frame set its caption).
    QLabel* titleBand() const { return m_title; }
    void SetTitle(const QString& text);
    // The page widget of a tab page (null when the page is not a widget).
    static QWidget* PageWidget(ITabPage* page);
    bool pageButtonsVisible() const;
    void RetranslateButtons();

    // The OK (1174), Cancel (1175) and Apply (1126) buttons under the pages:
    // the controls install their page buttons (shaded faces with icons);
    // without a maker they are plain push buttons.
    using PageButtonMaker = std::function<QPushButton*(int controlId, QWidget* parent)>;
    static void SetPageButtonMaker(PageButtonMaker maker);
    // The strip of page tabs: the widget put above the pages and the tab bar
    // in it. The controls install their page tab control, which paints its
    // tabs in the console's colours; without a maker it is a plain tab bar.
    struct TabStrip {
        QWidget* holder = nullptr;
        QTabBar* bar = nullptr;
    };
    using TabStripMaker = std::function<TabStrip(QWidget* parent)>;
    static void SetTabStripMaker(TabStripMaker maker);

    // ViewHost
    bool EnsureGroupRead(int32_t id) override;
    void SetPageVisited() override;
    bool ApplyActivePage(int32_t id) override;
    std::unique_ptr<ITabPage> CreateTabPage(int32_t id) override;
    std::string PageCaption(int32_t id) override;
    void TabAppended(const std::string& text, ITabPage* page) override;
    void TabRemoved(int index, ITabPage* page) override;
    void TabSelected(int index, ITabPage* shown, ITabPage* hidden) override;
    // Scrolls the page strip to the shown page's tab (after its layout).
    void KeepCurrentTabInSight();
    void ShowPageButtons(bool show) override;
    void SetNavigationHighlight(int32_t id) override;
    void ShowError(const std::string& text) override;
    void Post(std::function<void()> fn) override;

    // Creates the page widget of an id; the default makes placeholder pages.
    std::function<std::unique_ptr<ITabPage>(int32_t id, const QString& caption, QWidget* parent)> pageFactory;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunWithoutModalWindow(std::function<void()> fn);
    void onTabChanged(int index);
    void onTabContextMenu(const QPoint& pos);
    void OnTabMenuCommand(int command);

    std::shared_ptr<CRaduradDocLink> m_doc;
    Services m_services;
    QTabBar* m_tabs;
    QWidget* m_tabHolder;
    QStackedWidget* m_stack;
    QLabel* m_title;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_apply;
    CRaduradView m_logic;
};

}  // namespace radurad
