/*
 * Gives dialogs formatted message boxes, a check whether a widget's text fits, and help with
 * placing and growing windows. The message functions format the text and hand it to the shared box
 * service. The geometry functions work on the widget passed in and keep no state between calls;
 * GetCenteredPosition() only computes a position, and moving the widget is left to the caller.
 */
#include "console/controls/qt/window_utils.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "console/controls/models/params_notify.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"

namespace controls {

int MessageBoxFEx(unsigned type, const std::string& key, const std::string& format,
                  std::initializer_list<text::FormatArg> args) {
    radurad::MessageBoxService* boxes = ControlsMessageBoxes();
    if (!boxes) return 0;
    return boxes->Show(text::FormatText(key, format, args), type);
}

int MessageBoxF(const std::string& key, const std::string& format, std::initializer_list<text::FormatArg> args) {
    return MessageBoxFEx(radurad::mb::kOk, key, format, args);
}

namespace {
// The text as shown: an access-key "&" takes no room, "&&" shows one "&".
QString WithoutAccessKey(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the "&" and takes the character after it as it is: "&Save && exit" becomes "Save &
        // exit". An "&" at the very end has nothing to mark and stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}
}  // namespace

bool TextFitsWindow(const QWidget* widget, int* missing) {
    // Cleared first, so a text that fits, or a null widget, leaves 0 here.
    if (missing) *missing = 0;
    if (!widget) return false;
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(widget))
        text = l->buddy() ? WithoutAccessKey(l->text()) : l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(widget))
        text = WithoutAccessKey(b->text());
    else if (auto* e = qobject_cast<const QLineEdit*>(widget))
        text = e->text();
    else
        text = widget->windowTitle();
    text = text.left(99);
    const int width = widget->fontMetrics().horizontalAdvance(text);
    const int client = widget->contentsRect().width();
    if (client < width) {
        // A text 120 pixels wide in a client width of 100 gives 26.
        if (missing) *missing = width - client + 6;
        return false;
    }
    return true;
}

void InflateWindow(QWidget* widget, int left, int top, int right, int bottom) {
    if (!widget) return;
    QRect r = widget->geometry();
    r.adjust(-left, -top, right, bottom);
    widget->setGeometry(r);
}

void GetCenteredPosition(const QWidget* widget, int* x, int* y) {
    if (!widget) return;
    QRect area, centre;
    if (!widget->isWindow() && widget->parentWidget()) {
        area = widget->parentWidget()->rect();
        centre = area;
    } else {
        const QWidget* owner = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
        // A hidden or minimized owner gives no useful place, so the screen is used instead.
        if (owner && (!owner->isVisible() || owner->isMinimized())) owner = nullptr;
        if (owner) {
            area = centre = owner->frameGeometry();
        } else {
            QScreen* s = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
            area = centre = s ? s->geometry() : QRect(0, 0, 1024, 768);
        }
    }
    // A window is placed by its frame: its outer size counts.
    const QRect own = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
    const int w = own.width(), h = own.height();
    // QRect::right() is the last pixel inside, hence the + 1: an area from 0 to 1023 has its
    // middle at 512, and a width of 400 starts at 312.
    int cx = (centre.left() + centre.right() + 1) / 2 - w / 2;
    int cy = (centre.top() + centre.bottom() + 1) / 2 - h / 2;
    // The left edge is tested first and wins: a width of 1200 in that area gives -88, which
    // becomes 0, so the overhang is on the right. The top edge is treated alike.
    if (cx < area.left())
        cx = area.left();
    else if (cx + w > area.right() + 1)
        cx = area.right() + 1 - w;
    if (cy < area.top())
        cy = area.top();
    else if (cy + h > area.bottom() + 1)
        cy = area.bottom() + 1 - h;
    if (x) *x = cx;
    if (y) *y = cy;
}

bool IsOnDockedControlBar(const QWidget* widget) {
    if (!widget) return false;
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        // The nearest dock widget above decides; docks further out are not looked at.
        if (auto* dock = qobject_cast<const QDockWidget*>(p)) return !dock->isFloating();
    }
    return false;
}

}  // namespace controls
