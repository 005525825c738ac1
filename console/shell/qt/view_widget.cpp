#include "console/shell/qt/view_widget.h"

#include "console/shell/commands.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "console/shell/qt/tab_page.h"
#include "console/shell/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace radurad {

CGradientStatic::CGradientStatic(QWidget* parent) : QLabel(parent) {
    setMinimumHeight(24);
    setContentsMargins(8, 0, 8, 0);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void CGradientStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, palette().color(QPalette::Highlight));
    g.setColorAt(1, palette().color(QPalette::Window));
    p.fillRect(rect(), g);
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft, text());
}

ViewWidget::ViewWidget(std::shared_ptr<CRaduradDocLink> doc, Services services, QWidget* parent)
    : QWidget(parent), doc_(std::move(doc)), services_(std::move(services)), logic_(*this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("IDC_TAB");
    tabs_->setExpanding(false);
    tabs_->setDocumentMode(true);
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    stack_ = new QStackedWidget(this);
    stack_->setFrameShape(QFrame::StyledPanel);
    // The page area keeps its room while no page is open; the title band
    // stays a band along the bottom.
    auto* pageArea = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(tabs_);
    pageLayout->addWidget(stack_, 1);
    layout->addWidget(pageArea, 1);

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(0, 4, 0, 0);
    title_ = new CGradientStatic(this);
    title_->setObjectName("IDC_PAGE_TITLE");
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ok_ = new QPushButton(this);
    cancel_ = new QPushButton(this);
    apply_ = new QPushButton(this);
    ok_->setObjectName("ID_PAGE_OK");
    cancel_->setObjectName("ID_PAGE_CANCEL");
    apply_->setObjectName("ID_PAGE_APPLY");
    ok_->setDefault(true);
    bottom->addWidget(title_, 1);
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    bottom->addWidget(apply_);
    layout->addLayout(bottom);

    connect(tabs_, &QTabBar::currentChanged, this, &ViewWidget::onTabChanged);
    connect(tabs_, &QWidget::customContextMenuRequested, this, &ViewWidget::onTabContextMenu);
    connect(ok_, &QPushButton::clicked, this, [this]() { logic_.OnPageOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this]() { logic_.OnPageCancel(); });
    connect(apply_, &QPushButton::clicked, this, [this]() { logic_.OnPageApply(); });

    pageFactory = [](int32_t id, const QString& caption, QWidget* parent) -> std::unique_ptr<ITabPage> {
        return std::make_unique<PlaceholderPage>(id, caption, parent);
    };

    title_->SetCaption(QString::fromStdString(TS("GENERIC", "APPNAME")));
    logic_.OnInitialUpdate();
}

ViewWidget::~ViewWidget() = default;

void ViewWidget::SetTitle(const QString& text) {
    title_->SetCaption(text);
}

QWidget* ViewWidget::PageWidget(ITabPage* page) {
    return dynamic_cast<QWidget*>(page);
}

bool ViewWidget::pageButtonsVisible() const {
    return !ok_->isHidden();
}

bool ViewWidget::EnsureGroupRead(int32_t id) {
    return doc_->EnsureGroupRead(id);
}

void ViewWidget::SetPageVisited() {
    doc_->SetPageVisited();
}

bool ViewWidget::ApplyActivePage(int32_t id) {
    ITabPage* page = logic_.GetCurrentTabPage();
    return doc_->ApplyActivePage(id, page ? page->ApplyPageData() : false);
}

std::unique_ptr<ITabPage> ViewWidget::CreateTabPage(int32_t id) {
    return pageFactory ? pageFactory(id, QString::fromStdString(PageCaption(id)), stack_) : nullptr;
}

std::string ViewWidget::PageCaption(int32_t id) {
    return services_.pageCaption ? services_.pageCaption(id) : std::to_string(id);
}

void ViewWidget::TabAppended(const std::string& text, ITabPage* page) {
    const QSignalBlocker block(tabs_);
    tabs_->addTab(QString::fromStdString(text));
    if (QWidget* w = PageWidget(page)) stack_->addWidget(w);
}

void ViewWidget::TabRemoved(int index, ITabPage* page) {
    const QSignalBlocker block(tabs_);
    tabs_->removeTab(index);
    if (QWidget* w = PageWidget(page)) stack_->removeWidget(w);
}

void ViewWidget::TabSelected(int index, ITabPage* shown, ITabPage*) {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
    if (QWidget* w = PageWidget(shown)) {
        stack_->setCurrentWidget(w);
        w->show();
        w->setFocus();
    }
}

void ViewWidget::RetranslateButtons() {
    ok_->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDOK")));
    cancel_->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDCANCEL")));
    apply_->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "ID_APPLY")));
}

void ViewWidget::ShowPageButtons(bool show) {
    if (show) RetranslateButtons();
    ok_->setVisible(show);
    cancel_->setVisible(show);
    apply_->setVisible(show);
    tabs_->setVisible(show);
    stack_->setVisible(show);
}

void ViewWidget::SetNavigationHighlight(int32_t id) {
    if (services_.setHighlight) services_.setHighlight(id);
}

void ViewWidget::ShowError(const std::string& text) {
    if (services_.messages) services_.messages->Show(text, mb::kOk | mb::kIconError);
}

void ViewWidget::Post(std::function<void()> fn) {
    QTimer::singleShot(0, this, std::move(fn));
}

void ViewWidget::onTabChanged(int index) {
    if (!logic_.OnTabSelChange(index)) {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(logic_.SelectedTab());
    }
}

void ViewWidget::onTabContextMenu(const QPoint& pos) {
    const int index = tabs_->tabAt(pos);
    if (index < 0) return;
    if (index != logic_.SelectedTab()) {
        if (ITabPage* page = logic_.TabPage(index)) logic_.ShowTabPage(page->pageId, true);
    }
    QMenu menu(this);
    for (const uint32_t id : {cmd::kTabApply, cmd::kTabApplyAndClose, cmd::kTabClose}) {
        QAction* a = menu.addAction(QString::number(id));
        text::SetCommandId(a, static_cast<int>(id));
    }
    int counter = 0;
    text::TranslateMenu(&menu, "MENU.IDR_TAB_MENU", &counter, true);
    QAction* chosen = menu.exec(tabs_->mapToGlobal(pos));
    if (!chosen) return;
    switch (text::CommandIdOf(chosen)) {
        case cmd::kTabApply:
            logic_.OnPageApply();
            break;
        case cmd::kTabApplyAndClose:
            logic_.OnTabApplyAndClose();
            break;
        case cmd::kTabClose:
            logic_.OnPageCancel();
            break;
        default:
            break;
    }
}

}  // namespace radurad
