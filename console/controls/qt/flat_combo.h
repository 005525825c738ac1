// The console's flat combo box: a one-pixel frame and a flat drop button with
// a small arrow, highlighted while the mouse is over the box or its edit and
// while its list is dropped (on a docked bar also while it has the focus). Its
// dropped list is as wide as its widest text and shows a fixed number of items.
// The dialog skin gives the combo boxes it converts the same look and list.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QStyle>

#include "console/controls/models/hover_tracker.h"

class QPainter;
class QStyleOptionComboBox;

namespace controls {

// A colour with its HLS lightness and saturation moved by the given percents
// (positive towards the maximum, negative towards 0); the hue stays.
QColor AdjustColor(const QColor& colour, int lightnessPercent, int saturationPercent);

// The drop button's rectangle: the right part of the client rectangle, as wide
// as a scroll-bar thumb.
QRect FlatComboButtonRect(const QRect& client, const QWidget* widget);

// The flat combo's field, button and frame rectangles; an invalid rectangle for
// the other parts (the style's own stand).
QRect FlatComboSubControlRect(const QRect& client, QStyle::SubControl sc, const QWidget* widget);

// Paints a combo box flat: its field (text or edit) with the frame and drop
// button described above. `style` draws the current item's text.
void PaintFlatCombo(QPainter* painter, const QStyleOptionComboBox& option, const QWidget* widget,
                    const QStyle* style);

// Width of the combo box's widest item text with two scroll-bar widths.
int WidestComboText(const QComboBox* box);

// Gives a combo box the flat combo's dropped list: widened to its widest text
// whenever items change (a list never gets narrower than the box).
void AttachFlatComboList(QComboBox* box);

class CFlatComboBox : public QComboBox {
    Q_OBJECT
public:
    // Seven items show in the dropped list.
    explicit CFlatComboBox(QWidget* parent = nullptr);
    bool IsHot() const { return m_hover.IsHot(); }
    // The box is on a docked bar: focus highlights it, Enter and Escape work
    // as in a bar's field.
    bool OnBar() const;

Q_SIGNALS:
    // Enter in a box on a bar: the bar's owner runs the box's command.
    void barCommand();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CHoverTracker m_hover;
};

}  // namespace controls
