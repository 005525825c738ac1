/*
 * Paints a combo box flat and sizes its dropped list. A shared proxy style answers where the
 * field, button and frame lie and keeps the list below the box, while PaintFlatCombo does the
 * drawing from the box's paint event, so the two must agree on the geometry. Both take the
 * button's width from the scroll-bar extent of the widget's style. Hover and focus changes only
 * ask for a repaint; which look applies is worked out afresh from the style option at each paint.
 */
#include "console/controls/qt/flat_combo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "console/controls/qt/window_utils.h"

namespace controls {

namespace {

constexpr int kVisibleItems = 7;

// A missing style, or one that reports no scroll-bar extent, gives 16, so the drop button keeps a
// usable width.
int ThumbWidth(const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int width = style ? style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget) : 0;
    return width > 0 ? width : 16;
}

// One HLS channel moved by a percent: up towards 255 or down towards 0.
int Moved(int value, int percent) {
    // Integer arithmetic that drops the fraction: 100 moved by 70 gives 100 + 155 * 70 / 100 =
    // 208, and 200 moved by -57 gives 200 * 43 / 100 = 86. Percents from -100 to 100 keep a
    // channel within 0 to 255.
    if (percent > 0) return value + (255 - value) * percent / 100;
    if (percent < 0) return value * (percent + 100) / 100;
    return value;
}

// The flat combo's geometry and popup for CFlatComboBox; painting goes
// through the widget's own paint event.
class FlatComboStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* option, SubControl sc,
                         const QWidget* widget) const override {
        if (cc == CC_ComboBox) {
            // Parts the flat geometry does not know come back invalid and fall through to the base
            // style, as do all other controls.
            const QRect r = FlatComboSubControlRect(option->rect, sc, widget);
            if (r.isValid()) return r;
        }
        return QProxyStyle::subControlRect(cc, option, sc, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // The list drops below the box and shows the box's number of items.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* SharedFlatComboStyle() {
    // setStyle does not take ownership, so one style serves all the boxes and belongs to the
    // application object. The QPointer turns null when that object deletes it, and a later call
    // then builds a new one.
    static QPointer<FlatComboStyle> style;
    if (!style) {
        style = new FlatComboStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

QRect FlatComboSubControlRect(const QRect& client, QStyle::SubControl sc, const QWidget* widget) {
    switch (sc) {
        case QStyle::SC_ComboBoxArrow:
            return FlatComboButtonRect(client, widget);
        case QStyle::SC_ComboBoxEditField:
            // Two pixels stay free on each side, also before the button. With a client of columns
            // 0 to 99 and a 16-pixel button at 84, the field covers 2 to 81.
            return client.adjusted(2, 2, -(ThumbWidth(widget) + 2), -2);
        case QStyle::SC_ComboBoxFrame:
            return client;
        default:
            return {};
    }
}

QColor AdjustColor(const QColor& colour, int lightnessPercent, int saturationPercent) {
    int h = 0, s = 0, l = 0;
    // A grey has no hue: getHsl gives -1 for it, which fromHsl accepts. The alpha is not carried
    // over, so the result is opaque.
    colour.getHsl(&h, &s, &l);
    return QColor::fromHsl(h, Moved(s, saturationPercent), Moved(l, lightnessPercent));
}

QRect FlatComboButtonRect(const QRect& client, const QWidget* widget) {
    QRect button = client;
    // QRect's right() is the last pixel inside, hence the + 1: columns 0 to 99 and a width of 16
    // put the left edge at 84.
    button.setLeft(client.right() + 1 - ThumbWidth(widget));
    return button;
}

// Paints in layers, each over the one before: field, text, button, frame and last the field's
// inner edge. An editable box, or a null style, gets no item text here.
void PaintFlatCombo(QPainter* p, const QStyleOptionComboBox& option, const QWidget* widget, const QStyle* style) {
    const QPalette& pal = option.palette;
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool onBar = IsOnDockedControlBar(widget);
    // In a dialog the focus alone does not light the box; on a bar it does.
    const bool focused = onBar && (option.state & QStyle::State_HasFocus);
    const bool dropped = option.state & QStyle::State_On;
    const bool hot = option.state & QStyle::State_MouseOver;
    const bool lit = focused || dropped || hot;
    const QRect client = option.rect;
    const QRect button = FlatComboButtonRect(client, widget);
    const QColor highlight = pal.color(QPalette::Highlight);
    // Both are paler than the highlight, the hot colour more so: a lightness of 120 becomes 214
    // for hot and 187 for pressed.
    const QColor hotColour = AdjustColor(highlight, 70, -57);
    const QColor pressedColour = AdjustColor(highlight, 50, -50);

    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    const QColor field = pal.color(enabled ? QPalette::Base : QPalette::Button);
    p->fillRect(client, field);

    // The current item's text in the field (an editable box has its edit there).
    if (!option.editable && style) {
        QStyleOptionComboBox label = option;
        const QRect edit = client.adjusted(2, 2, -(button.width() + 2), -2);
        // Reads the focus from the option and not from `focused`, so a box in a dialog still shows
        // its focus as a selected field although its frame stays unlit. While the list is down the
        // selection is left out.
        const bool selected = enabled && (option.state & QStyle::State_HasFocus) && !dropped;
        if (selected) p->fillRect(edit, highlight);
        p->setPen(enabled ? pal.color(selected ? QPalette::HighlightedText : QPalette::Text)
                          : pal.color(QPalette::Disabled, QPalette::Text));
        label.state &= ~QStyle::State_HasFocus;
        const QRect textRect = edit.adjusted(2, 0, -1, 0);
        if (!label.currentIcon.isNull()) {
            const QSize icon = label.iconSize;
            const QRect iconRect(textRect.left(), textRect.top() + (textRect.height() - icon.height()) / 2,
                                 icon.width(), icon.height());
            label.currentIcon.paint(p, iconRect);
        }
        // The text moves right by the icon and a 4-pixel gap, and its room for the elision shrinks
        // by the same: a 16-pixel icon costs 20 pixels.
        const int iconShift = label.currentIcon.isNull() ? 0 : label.iconSize.width() + 4;
        const QString text = p->fontMetrics().elidedText(label.currentText, Qt::ElideRight,
                                                         textRect.width() - iconShift);
        p->drawText(textRect.adjusted(iconShift, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    // The drop button.
    if (enabled && lit) {
        p->setPen(highlight);
        p->setBrush(dropped ? pressedColour : hotColour);
    } else {
        p->setPen(pal.color(onBar ? QPalette::Base : QPalette::Dark));
        p->setBrush(pal.color(QPalette::Button));
    }
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so one is taken
    // off to stay within the button.
    p->drawRect(button.adjusted(0, 0, -1, -1));
    // Dropped is tested before lit, because a dropped box is lit as well: it gets the light arrow
    // on the pressed colour, a merely hot one the black arrow.
    QColor arrow;
    if (enabled && dropped)
        arrow = QColor(0xF0, 0xF0, 0xF0);
    else if (!enabled)
        arrow = pal.color(QPalette::Disabled, QPalette::Text);
    else if (lit)
        arrow = Qt::black;
    else
        arrow = pal.color(QPalette::ButtonText);
    p->setPen(QPen(arrow, 1));
    const int cx = button.left() + button.width() / 2;
    const int cy = button.top() + button.height() / 2 + 2;
    // Built from the tip upwards, in rows of 1, 3, 5 and 7 pixels.
    for (int i = 0; i < 4; ++i) p->drawLine(cx - i, cy - i, cx + i, cy - i);

    // The frame, then the field's inner edge up to the button.
    p->setBrush(Qt::NoBrush);
    p->setPen(lit ? highlight : pal.color(onBar ? QPalette::Base : QPalette::Dark));
    p->drawRect(client.adjusted(0, 0, -1, -1));
    p->setPen(field);
    // With a client of columns 0 to 99 and a 16-pixel button, this outline runs from column 1 to
    // 82, inside the frame at 0 and short of the button at 84.
    const QRect inner = client.adjusted(1, 1, -1 - button.width(), -1);
    p->drawRect(inner.adjusted(0, 0, -1, -1));
    p->restore();
}

int WidestComboText(const QComboBox* box) {
    const QFontMetrics metrics(box->view() ? box->view()->font() : box->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    // An empty box, or one with only empty texts, gives 0, which as a minimum width puts no demand
    // on the list.
    if (widest == 0) return 0;
    return widest + 2 * ThumbWidth(box);
}

void AttachFlatComboList(QComboBox* box) {
    // The property marks a box that is already attached, so a second call does not connect the
    // signals twice.
    if (!box || box->property("raduradFlatList").toBool()) return;
    box->setProperty("raduradFlatList", true);
    QPointer<QComboBox> guard(box);
    auto widen = [guard] {
        if (!guard || !guard->view()) return;
        guard->view()->setMinimumWidth(WidestComboText(guard));
    };
    // The signals connected are those of the model the box has at this moment, so its model has to
    // be in place before the call. With the box as context object, the connections end when it
    // does.
    QAbstractItemModel* model = box->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box, widen);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, widen);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, widen);
    QObject::connect(model, &QAbstractItemModel::dataChanged, box, widen);
    widen();
}

// The box is still empty here, so attaching the list sets a minimum width of 0; the model's
// signals widen it as items arrive.
CFlatComboBox::CFlatComboBox(QWidget* parent) : QComboBox(parent) {
    m_hover.Attach(this, CHoverTracker::kInvalidate);
    setStyle(SharedFlatComboStyle());
    setMaxVisibleItems(kVisibleItems);
    AttachFlatComboList(this);
}

bool CFlatComboBox::OnBar() const {
    return IsOnDockedControlBar(this);
}

void CFlatComboBox::enterEvent(QEnterEvent* e) {
    if (m_hover.MouseMoved(nullptr)) update();
    QComboBox::enterEvent(e);
}

void CFlatComboBox::leaveEvent(QEvent* e) {
    if (m_hover.MouseLeft(nullptr)) update();
    QComboBox::leaveEvent(e);
}

// The focus shows in the field's selection and, on a bar, in the frame and button too, so gaining
// and losing it both need a repaint.
void CFlatComboBox::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    update();
}

void CFlatComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    update();
}

void CFlatComboBox::keyPressEvent(QKeyEvent* e) {
    if (OnBar()) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Enter still goes on to QComboBox after the signal, so a directly connected slot must
            // not delete the box.
            Q_EMIT barCommand();
        } else if (e->key() == Qt::Key_Escape) {
            // Escape closes the list; with the list closed it hands the focus
            // back to the main window's view.
            if (view() && view()->isVisible()) {
                hidePopup();
            } else if (auto* main = qobject_cast<QMainWindow*>(window()); main && main->centralWidget()) {
                main->centralWidget()->setFocus(Qt::ShortcutFocusReason);
            }
            // Escape is used up here even when there was no list to close and no view to focus, so
            // it does not travel on to the parent widgets.
            e->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(e);
}

void CFlatComboBox::paintEvent(QPaintEvent*) {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The tracker's hover is added to the option's state, so the box lights up even where Qt
    // itself did not set the mouse-over flag.
    if (m_hover.IsHot()) option.state |= QStyle::State_MouseOver;
    QPainter p(this);
    PaintFlatCombo(&p, option, this, style());
}

}  // namespace controls
