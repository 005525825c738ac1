#include "console/shell/qt/view_widget.h"

#include "console/controls/qt/cut_texts.h"
#include "console/controls/qt/gradient_static.h"
#include "console/controls/qt/popup_menu.h"
#include "console/shell/commands.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/tab_page.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace radurad {

namespace {

constexpr int kPageOkId = 1174, kPageCancelId = 1175, kPageApplyId = 1126;

ViewWidget::PageButtonMaker& PageButtonMakerSlot() {
    static ViewWidget::PageButtonMaker maker;
    return maker;
}

QPushButton* MakePageButton(int controlId, QWidget* parent) {
    QPushButton* button = nullptr;
    if (const ViewWidget::PageButtonMaker& maker = PageButtonMakerSlot()) button = maker(controlId, parent);
    if (!button) button = new QPushButton(parent);
    text::SetControlId(button, controlId);
    return button;
}

ViewWidget::TabStripMaker& TabStripMakerSlot() {
    static ViewWidget::TabStripMaker maker;
    return maker;
}

}  // namespace

void ViewWidget::SetPageButtonMaker(PageButtonMaker maker) {
    PageButtonMakerSlot() = std::move(maker);
}

void ViewWidget::SetTabStripMaker(TabStripMaker maker) {
    TabStripMakerSlot() = std::move(maker);
}

ViewWidget::ViewWidget(std::shared_ptr<CRaduradDocLink> doc, Services services, QWidget* parent)
    : QWidget(parent), m_doc(std::move(doc)), m_services(std::move(services)), m_logic(*this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    TabStrip strip;
    if (const TabStripMaker& maker = TabStripMakerSlot()) strip = maker(this);
    if (!strip.bar) strip = {nullptr, new QTabBar(this)};
    if (!strip.holder) strip.holder = strip.bar;
    m_tabs = strip.bar;
    m_tabHolder = strip.holder;
    m_tabs->setObjectName("IDC_TAB");
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    m_stack = new QStackedWidget(this);
    m_stack->setFrameShape(QFrame::StyledPanel);
    // The page area keeps its room while no page is open; the title band
    // stays a band along the bottom.
    auto* pageArea = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(strip.holder);
    pageLayout->addWidget(m_stack, 1);
    layout->addWidget(pageArea, 1);

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(0, 4, 0, 0);
    m_title = new controls::CGradientStatic(this);
    m_title->setObjectName("IDC_PAGE_TITLE");
    m_title->setMinimumHeight(24);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_ok = MakePageButton(kPageOkId, this);
    m_cancel = MakePageButton(kPageCancelId, this);
    m_apply = MakePageButton(kPageApplyId, this);
    m_ok->setObjectName("ID_PAGE_OK");
    m_cancel->setObjectName("ID_PAGE_CANCEL");
    m_apply->setObjectName("ID_PAGE_APPLY");
    m_ok->setDefault(true);
    bottom->addWidget(m_title, 1);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_apply);
    layout->addLayout(bottom);

    connect(m_tabs, &QTabBar::currentChanged, this, &ViewWidget::onTabChanged);
    connect(m_tabs, &QWidget::customContextMenuRequested, this, &ViewWidget::onTabContextMenu);
    connect(m_ok, &QPushButton::clicked, this, [this]() { m_logic.OnPageOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this]() { m_logic.OnPageCancel(); });
    connect(m_apply, &QPushButton::clicked, this, [this]() { m_logic.OnPageApply(); });

    pageFactory = [this](int32_t id, const QString& caption, QWidget* parent) -> std::unique_ptr<ITabPage> {
        if (TabPageMaker maker = FindTabPageMaker(id))
            if (std::unique_ptr<ITabPage> page = maker(*this, id, caption, parent)) return page;
        return std::make_unique<PlaceholderPage>(id, caption, parent);
    };

    SetTitle(QString::fromStdString(TS("GENERIC", "APPNAME")));
    m_logic.OnInitialUpdate();
}

ViewWidget::~ViewWidget() = default;

void ViewWidget::keyPressEvent(QKeyEvent* event) {
    // The page is a form: Enter that no control of it took (an edit field,
    // a check box, a list without an editor) presses the default button,
    // OK; on a focused push button it presses that button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        // Enter reaches the page through the field that has the focus; a
        // field with an Enter of its own (a search field) keeps it.
        if (QWidget* f = QApplication::focusWidget();
            !f || !isAncestorOf(f) || f->property(kKeepsEnterProperty).toBool()) {
            QWidget::keyPressEvent(event);
            return;
        }
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QPushButton* press = focused ? focused : m_ok;
        if (press->isVisible() && press->isEnabled()) {
            press->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ViewWidget::SetTitle(const QString& text) {
    static_cast<controls::CGradientStatic*>(m_title)->SetCaption(text);
}

QWidget* ViewWidget::PageWidget(ITabPage* page) {
    return dynamic_cast<QWidget*>(page);
}

bool ViewWidget::pageButtonsVisible() const {
    return !m_ok->isHidden();
}

bool ViewWidget::EnsureGroupRead(int32_t id) {
    return m_doc->EnsureGroupRead(id);
}

void ViewWidget::SetPageVisited() {
    m_doc->SetPageVisited();
}

bool ViewWidget::ApplyActivePage(int32_t id) {
    ITabPage* page = m_logic.GetCurrentTabPage();
    bool applied = page ? page->ApplyPageData() : false;
    // A save clears the document's mark: it takes what every open page holds.
    if (applied && m_doc->modified() && m_doc->SavesOnApply()) applied = m_logic.ApplyOpenPages(page);
    // Off line a document without a file is saved as File Save saves it,
    // under the name the user gives; without one the page stays as it is.
    if (applied && m_doc->modified() && m_doc->NeedsFileName() && m_services.saveDocument)
        return m_services.saveDocument();
    return m_doc->ApplyActivePage(id, applied);
}

std::unique_ptr<ITabPage> ViewWidget::CreateTabPage(int32_t id) {
    return pageFactory ? pageFactory(id, QString::fromStdString(PageCaption(id)), m_stack) : nullptr;
}

std::string ViewWidget::PageCaption(int32_t id) {
    return m_services.pageCaption ? m_services.pageCaption(id) : std::to_string(id);
}

void ViewWidget::TabAppended(const std::string& text, ITabPage* page) {
    const QSignalBlocker block(m_tabs);
    m_tabs->addTab(QString::fromStdString(text));
    if (QWidget* w = PageWidget(page)) m_stack->addWidget(w);
    KeepCurrentTabInSight();
}

void ViewWidget::TabRemoved(int index, ITabPage* page) {
    const QSignalBlocker block(m_tabs);
    m_tabs->removeTab(index);
    if (QWidget* w = PageWidget(page)) m_stack->removeWidget(w);
    KeepCurrentTabInSight();
}

void ViewWidget::KeepCurrentTabInSight() {
    // Once the strip has laid out its tabs anew: a strip that scrolls keeps
    // the shown page's tab in sight as pages open and close.
    QTimer::singleShot(0, m_tabs, [bar = m_tabs] { ::controls::ShowCurrentTab(bar); });
}

void ViewWidget::TabSelected(int index, ITabPage* shown, ITabPage*) {
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(index);
    KeepCurrentTabInSight();
    if (QWidget* w = PageWidget(shown)) {
        m_stack->setCurrentWidget(w);
        w->show();
        w->setFocus();
    }
}

void ViewWidget::RetranslateButtons() {
    m_ok->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDOK")));
    m_cancel->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDCANCEL")));
    m_apply->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "ID_APPLY")));
}

void ViewWidget::ShowPageButtons(bool show) {
    if (show) RetranslateButtons();
    m_ok->setVisible(show);
    m_cancel->setVisible(show);
    m_apply->setVisible(show);
    m_tabHolder->setVisible(show);
    m_stack->setVisible(show);
}

void ViewWidget::SetNavigationHighlight(int32_t id) {
    if (m_services.setHighlight) m_services.setHighlight(id);
}

void ViewWidget::ShowError(const std::string& text) {
    if (m_services.messages) m_services.messages->Show(text, mb::kOk | mb::kIconError);
}

void ViewWidget::Post(std::function<void()> fn) {
    QTimer::singleShot(0, this, [this, fn = std::move(fn)]() mutable { RunWithoutModalWindow(std::move(fn)); });
}

void ViewWidget::RunWithoutModalWindow(std::function<void()> fn) {
    // A posted page change may read the unit under a progress window: it
    // waits for the main loop with no modal window open, or a page read
    // already running would have a second one nested in its window's loop.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(20, this, [this, fn = std::move(fn)]() mutable { RunWithoutModalWindow(std::move(fn)); });
        return;
    }
    fn();
}

void ViewWidget::onTabChanged(int index) {
    // The strip goes back to the shown page's tab until that page lets go:
    // a page that refuses says so in a message box, over its own tab.
    if (index != m_logic.SelectedTab()) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_logic.SelectedTab());
    }
    if (!m_logic.OnTabSelChange(index)) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_logic.SelectedTab());
    }
}

void ViewWidget::onTabContextMenu(const QPoint& pos) {
    const int index = m_tabs->tabAt(pos);
    if (index < 0) return;
    if (index != m_logic.SelectedTab()) {
        if (ITabPage* page = m_logic.TabPage(index)) m_logic.ShowTabPage(page->pageId, true);
    }
    QMenu menu(this);
    menu.setObjectName("TabContextMenu");
    ::controls::FillMenu(&menu, {{static_cast<int>(cmd::kTabApply), "Apply"},
                                 {static_cast<int>(cmd::kTabApplyAndClose), "Apply and Close"},
                                 {static_cast<int>(cmd::kTabClose), "Close and Discard"}});
    ::controls::TrackTranslatedMenu(
        &menu, m_tabs->mapToGlobal(pos), [this](int command) { OnTabMenuCommand(command); }, "MENU.IDR_TAB_MENU", false,
        true);
}

void ViewWidget::OnTabMenuCommand(int command) {
    switch (command) {
        case cmd::kTabApply:
            m_logic.OnPageApply();
            break;
        case cmd::kTabApplyAndClose:
            m_logic.OnTabApplyAndClose();
            break;
        case cmd::kTabClose:
            m_logic.OnPageCancel();
            break;
        default:
            break;
    }
}

}  // namespace radurad
