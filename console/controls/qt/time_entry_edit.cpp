/*
 * Takes a time as an hour field and a minute field, keeping the value in m_model and using the
 * line edit to show it. Keys, spin steps and clicks change the model first; refresh() then copies
 * the model's text into the line edit and selects the current field. keyPressEvent() hands no
 * typed character to the line edit, so typing cannot make the text differ from the model.
 * timeEdited goes out from stepBy() and keyPressEvent(), while setTime() and setAllow24() only
 * refresh.
 */
#include "console/controls/qt/time_entry_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionSpinBox>

namespace controls {

TimeEntryEdit::TimeEntryEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    lineEdit()->installEventFilter(this);
    refresh();
}

QSize TimeEntryEdit::sizeHint() const {
    QSize size = QAbstractSpinBox::sizeHint();
    // Room for "88:88" beside the spin buttons, which the base cannot know.
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("88:88")) + 8;
    // The frame and buttons take the widget's present width less that of the edit field: at 80
    // pixels with a field of 60, 20 are added to the text's width.
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    size.setWidth(std::max(size.width(), text + (width() - field.width())));
    return size;
}

QSize TimeEntryEdit::minimumSizeHint() const {
    return sizeHint();
}

void TimeEntryEdit::setAllow24(bool allow) {
    m_model.SetAllow24(allow);
    refresh();
}

void TimeEntryEdit::setTime(int hour, int minute) {
    m_model.SetTime(hour, minute);
    refresh();
}

void TimeEntryEdit::refresh() {
    lineEdit()->setText(QString::fromStdString(m_model.Text()));
    const int start = TimeEntryModel::FieldStart(m_model.CurrentField());
    if (hasFocus()) lineEdit()->setSelection(start, 2);
}

void TimeEntryEdit::selectField(TimeEntryModel::Field field) {
    m_model.SetCurrentField(field);
    refresh();
}

void TimeEntryEdit::stepBy(int steps) {
    // The signal goes out before the text is redrawn: a slot finds the new time in hour() and
    // minute(), but still the old text in editor().
    if (m_model.Step(steps)) Q_EMIT timeEdited(m_model.Hour(), m_model.Minute());
    refresh();
}

void TimeEntryEdit::focusInEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusInEvent(event);
    refresh();
}

void TimeEntryEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QAbstractSpinBox::keyPressEvent(event);
            return;
        case Qt::Key_Left:
            selectField(TimeEntryModel::kHour);
            return;
        case Qt::Key_Right:
            selectField(TimeEntryModel::kMinute);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // An ignored key passes on to the parent, so Enter and Escape still reach the dialog.
            event->ignore();
            return;
        default:
            break;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint()) {
        event->ignore();
        return;
    }
    const char c = text.at(0).toLatin1();
    if (c == ':' && !m_model.IsTyping()) {
        selectField(TimeEntryModel::kMinute);
        return;
    }
    switch (m_model.TypeChar(c)) {
        case TimeEntryModel::Typed::kCommitted:
            Q_EMIT timeEdited(m_model.Hour(), m_model.Minute());
            if (m_model.CurrentField() == TimeEntryModel::kHour) m_model.SetCurrentField(TimeEntryModel::kMinute);
            break;
        case TimeEntryModel::Typed::kBeep:
            QApplication::beep();
            break;
        default:
            break;
    }
    refresh();
}

bool TimeEntryEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Focus comes first because refresh() selects only in a focused control.
        setFocus(Qt::MouseFocusReason);
        const int pos = lineEdit()->cursorPositionAt(mouse->position().toPoint());
        // In "12:34" position 2 lies just before the colon and 3 just after it.
        selectField(pos <= 2 ? TimeEntryModel::kHour : TimeEntryModel::kMinute);
        // Consumed, or the line edit would put its own cursor in place of the selection.
        return true;
    }
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick) return true;
    return QAbstractSpinBox::eventFilter(watched, event);
}

}  // namespace controls
