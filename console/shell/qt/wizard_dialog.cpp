#include "console/shell/qt/wizard_dialog.h"

#include "console/common/shell_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace radurad {

namespace {
QString ButtonText(const char* key) {
    return QString::fromStdString(TS("DIALOGS.WizardButtons", key));
}
}  // namespace

WizardDialog::WizardDialog(CWizardSheet& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName("wizard_title");
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    layout->addWidget(m_title);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_back = new QPushButton(ButtonText("ID_BACK"), this);
    m_next = new QPushButton(ButtonText("ID_NEXT"), this);
    m_finish = new QPushButton(ButtonText("ID_FINISH"), this);
    m_cancel = new QPushButton(ButtonText("IDCANCEL"), this);
    m_back->setObjectName("wizard_back");
    m_next->setObjectName("wizard_next");
    m_finish->setObjectName("wizard_finish");
    m_cancel->setObjectName("wizard_cancel");
    for (QPushButton* b : {m_back, m_next, m_finish, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, [this] {
        Save();
        m_sheet.Back();
        Reload();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        Save();
        if (m_sheet.Next()) m_wentForward = true;
        Reload();
    });
    connect(m_finish, &QPushButton::clicked, this, [this] {
        Save();
        m_sheet.Finish();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_sheet.Cancel(); });
    m_sheet.SetView(this);
    setWindowTitle(QString::fromStdString(m_sheet.Caption()));
}

WizardDialog::~WizardDialog() {
    m_sheet.SetView(nullptr);
}

void WizardDialog::SetFixedSize(bool on) {
    m_fixedSize = on;
    Qt::WindowFlags flags = windowFlags();
    if (on) flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    if (flags != windowFlags()) setWindowFlags(flags);
    setSizeGripEnabled(!on);
    if (!on) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void WizardDialog::HoldSize(bool toHint) {
    if (!m_fixedSize) return;
    // The size the layout gives (or, once shown, the least it needs), never
    // less than the window has.
    const QSize held = (toHint ? sizeHint() : size()).expandedTo(size()).expandedTo(minimumSizeHint());
    if (held == size() && minimumSize() == held && maximumSize() == held) return;
    setFixedSize(held);
    // Grown while shown: the window stays on its screen.
    if (toHint || !isVisible() || !screen()) return;
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const int dx = std::min(0, area.right() - frame.right());
    const int dy = std::min(0, area.bottom() - frame.bottom());
    if (dx || dy) move(std::max(area.left(), frame.left() + dx), std::max(area.top(), frame.top() + dy));
}

bool WizardDialog::event(QEvent* e) {
    const bool done = QDialog::event(e);
    // A page whose least size grew (a tree widened for its values) would
    // else be squeezed and lie under its neighbours.
    if (e->type() == QEvent::LayoutRequest && m_fixedSize && isVisible()) HoldSize(false);
    return done;
}

void WizardDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    HoldSize();
}

void WizardDialog::AddPageWidget(QWidget* widget, std::function<void()> save, std::function<void()> load) {
    m_stack->addWidget(widget);
    m_pages.push_back({widget, std::move(save), std::move(load)});
}

QWidget* WizardDialog::PageWidget(int index) const {
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(index)].widget
                                                                  : nullptr;
}

void WizardDialog::Save() {
    const int i = m_sheet.ActiveIndex();
    if (i >= 0 && i < static_cast<int>(m_pages.size()) && m_pages[static_cast<size_t>(i)].save)
        m_pages[static_cast<size_t>(i)].save();
}

void WizardDialog::Reload() {
    const int i = m_sheet.ActiveIndex();
    if (i >= 0 && i < static_cast<int>(m_pages.size()) && m_pages[static_cast<size_t>(i)].load)
        m_pages[static_cast<size_t>(i)].load();
}

int WizardDialog::Run() {
    if (!m_sheet.Start()) return wizard::kResultCancel;
    if (m_sheet.Ended()) return m_sheet.Result();
    exec();
    return m_sheet.Ended() ? m_sheet.Result() : wizard::kResultCancel;
}

void WizardDialog::ShowPage(int index) {
    if (QWidget* w = PageWidget(index)) {
        m_stack->setCurrentWidget(w);
        if (m_heightFollowsPage) FitPage(w);
        // F1 opens the help of the page shown, when the page names one.
        const QVariant help = w->property("raduradHelpId");
        if (help.isValid()) setProperty("raduradHelpId", help);
    }
    Reload();
    PlaceFocus(PageWidget(index));
}

void WizardDialog::PlaceFocus(QWidget* shown) {
    if (!shown) return;
    // The last page: Enter and Space finish from where the keyboard is.
    if (m_finish->isVisibleTo(this) && m_finish->isEnabled()) {
        m_finish->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget* focus = focusWidget();
    const bool onButton = focus && (focus == m_back || focus == m_next || focus == m_cancel) &&
                          focus->isVisibleTo(this) && focus->isEnabled();
    if (onButton || (focus && shown->isAncestorOf(focus) && focus->isVisibleTo(this))) return;
    // The page's first control that takes the keyboard by Tab.
    for (QWidget* w = shown->nextInFocusChain(); w && w != shown; w = w->nextInFocusChain()) {
        if (!shown->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void WizardDialog::FitPage(QWidget* shown) {
    // The stack asks only the shown page for its size; the others are ignored.
    for (const PageEntry& page : m_pages) {
        const QSizePolicy::Policy v = page.widget == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page.widget->setSizePolicy(page.widget->sizePolicy().horizontalPolicy(), v);
    }
    m_stack->updateGeometry();
    layout()->activate();
    // The stack's own height for a width takes every page's: the shown page is
    // asked alone, and the rest of the window keeps its height.
    const int pageWidth = m_stack->width();
    int pageHeight = shown->hasHeightForWidth() ? shown->heightForWidth(pageWidth) : shown->sizeHint().height();
    pageHeight = std::max(pageHeight, shown->minimumSizeHint().height());
    const QSize fitted(width(), height() - m_stack->height() + pageHeight);
    if (m_fixedSize)
        setFixedSize(fitted);
    else
        resize(fitted);
}

void WizardDialog::ButtonsChanged(uint32_t buttons, bool cancelEnabled) {
    m_back->setEnabled(buttons & wizard::kBack);
    m_next->setEnabled(buttons & wizard::kNext);
    const bool finish = buttons & (wizard::kFinish | wizard::kDisabledFinish);
    m_finish->setVisible(finish);
    m_finish->setEnabled(buttons & wizard::kFinish);
    m_next->setVisible(!finish);
    m_cancel->setEnabled(cancelEnabled);
    // Return presses Next, or Finish on the last page.
    QPushButton* forward = finish ? m_finish : m_next;
    for (QPushButton* b : {m_back, m_next, m_finish, m_cancel}) b->setDefault(b == forward);
}

void WizardDialog::SetTitle(const std::string& title) {
    m_title->setText(QString::fromStdString(title));
    setWindowTitle(QString::fromStdString(title));
}

void WizardDialog::End(int result) {
    done(result == wizard::kResultFinish ? QDialog::Accepted : QDialog::Rejected);
}

void WizardDialog::reject() {
    // Escape and the close box are the Cancel button, once the owner agrees
    // (it asks before edits are dropped).
    if (m_sheet.Ended() || !m_sheet.CancelEnabled()) return;
    if (m_cancelCheck && !m_cancelCheck()) return;
    if (!m_sheet.Ended()) m_sheet.Cancel();
}

}  // namespace radurad
