#include "console/controls/qt/modeless_progress.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "console/controls/models/list_model.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace controls {

// The owner is the window of the widget given (the top-level window it lies
// in), so that no part of it takes the user's input while the loop runs. The
// progress window is not a Qt child of it: disabling the owner must not
// disable the progress window with it.
CProgressDlg::CProgressDlg(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_over(owner),
      m_owner(owner ? owner->window() : nullptr) {
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_status = new QLabel(QStringLiteral("Status"), this);
    text::SetControlId(m_status, 6064);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    text::TranslateDialogResource(this, "CG_IDD_PROGRESS");
    if (m_owner && m_owner->isEnabled()) {
        m_ownerFocus = m_owner->focusWidget();
        m_owner->setEnabled(false);
        m_ownerDisabled = true;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CProgressDlg::~CProgressDlg() {
    if (m_ownerDisabled && m_owner) {
        m_owner->setEnabled(true);
        if (m_ownerFocus && m_ownerFocus->isEnabled() && m_ownerFocus->isVisible())
            m_ownerFocus->setFocus(Qt::OtherFocusReason);
    }
    QApplication::restoreOverrideCursor();
}

void CProgressDlg::setVisible(bool visible) {
    if (visible && !isVisible()) PlaceOverOwner();
    QDialog::setVisible(visible);
}

// Centred over the widget it was made for, once it has the size it is shown
// at; over that widget's window while the widget itself is not on the screen
// yet (a page still being built), and left to the window system when neither
// is shown.
void CProgressDlg::PlaceOverOwner() {
    QWidget* over = m_over;
    if (over && !over->isVisible()) over = over->window();
    if (!over || !over->isVisible()) return;
    ensurePolished();
    adjustSize();
    move(over->mapToGlobal(over->rect().center()) - QPoint(width() / 2, height() / 2));
}

void CProgressDlg::Pump() {
    // Every waiting event goes to its window: the window's own keys (Escape)
    // to it, the rest to the windows they are for.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CProgressDlg::SetStatus(const std::string& text) {
    m_status->setText(ToDisplayText(text));
}

void CProgressDlg::SetBarRange(int lower, int upper) {
    m_bar->setRange(lower, upper);
}

void CProgressDlg::SetPos(int pos) {
    Pump();
    m_bar->setValue(pos);
}

void CProgressDlg::OffsetPos(int delta) {
    Pump();
    m_bar->setValue(std::clamp(m_bar->value() + delta, m_bar->minimum(), m_bar->maximum()));
}

void CProgressDlg::StepIt() {
    Pump();
    m_bar->setValue(std::clamp(m_bar->value() + m_step, m_bar->minimum(), m_bar->maximum()));
}

void CProgressDlg::SetTotal(unsigned items) {
    SetPos(0);
    m_counter = 0;
    if (items > 100) {
        m_itemsPerStep = (items + 99) / 100;
    } else {
        m_itemsPerStep = 1;
        m_bar->setRange(0, static_cast<int>(items));
    }
}

void CProgressDlg::StepItem() {
    // The events are let through at every item, not only at the bar's steps.
    Pump();
    ++m_counter;
    if (m_counter % m_itemsPerStep == 0)
        m_bar->setValue(std::clamp(m_bar->value() + m_step, m_bar->minimum(), m_bar->maximum()));
}

bool CProgressDlg::CheckCancelButton() {
    Pump();
    const bool was = m_cancelled;
    m_cancelled = false;
    return was;
}

void CProgressDlg::reject() {
    // Marked for the loop to read; the window stays until the loop ends.
    m_cancelled = true;
}

}  // namespace controls
