/*
 * Sets the colours and paints the faces of the dialogs' push buttons. CSkinButton takes its
 * colours from the palette when it is built and draws its own background just for the hovered or
 * pressed state. CPageButton sets its colours at once but leaves icon and shaded face to its first
 * show, so MakePageButton can still choose the icon after construction.
 */
#include "console/controls/qt/skin_button.h"

#include <QPainter>
#include <QStyle>

namespace radurad::controls {

QColor SkinFaceColour(const QPalette& palette) {
    return palette.color(QPalette::Button);
}
QColor SkinHoverColour(const QPalette& palette) {
    return palette.color(QPalette::Midlight);
}

CSkinButton::CSkinButton(QWidget* parent) : CButtonST(parent) {
    Skin();
}

CSkinButton::CSkinButton(const QString& text, QWidget* parent) : CButtonST(text, parent) {
    Skin();
}

void CSkinButton::Skin() {
    SetRounded(true);
    const QPalette& pal = palette();
    // Skin runs in the constructors alone, so these slots hold the palette's colours of that
    // moment.
    SetColorSlot(kBkOut, SkinFaceColour(pal));
    SetColorSlot(kBkIn, SkinHoverColour(pal));
    SetColorSlot(kBkFocus, SkinFaceColour(pal));
    SetColorSlot(kFgFocus, SkinFocusCaptionColour());
}

void CSkinButton::SetRounded(bool rounded, bool redraw) {
    m_rounded = rounded;
    if (redraw) update();
}

void CSkinButton::PaintBackground(QPainter& p, QRect& rect, const PaintState& s) {
    // At rest, or with the focus alone, the base class paints. A press from the keyboard counts
    // too, so it gets the hover face even with the mouse elsewhere.
    if (!m_state.mouseOver && !s.pressed) {
        CButtonST::PaintBackground(p, rect, s);
        return;
    }
    p.save();
    p.setBrush(ToColor(m_state.Slot(kBkIn)));
    p.setPen(QPen(Qt::black, 1));
    // A one-pixel outline falls one pixel beyond a rectangle's width and height. For a button 80
    // wide, the rectangle of 79 puts the right edge on pixel 79, the last one inside.
    const QRect r = rect.adjusted(0, 0, -1, -1);
    if (m_rounded)
        p.drawRoundedRect(r, 4, 4);
    else
        p.drawRect(r);
    p.restore();
}

// Flat, with no focus rectangle (the flat buttons' default). The shaded face
// hides the focused background colour, so the focused caption takes the
// skinned buttons' blue: a keyboard user still sees where the focus is.
CPageButton::CPageButton(QWidget* parent) : CShadeButtonST(parent) {
    OffsetColor(kBkIn, 30);
    SetColorSlot(kFgFocus, SkinFocusCaptionColour(), false);
}

CPageButton::CPageButton(const QString& text, QWidget* parent) : CShadeButtonST(text, parent) {
    OffsetColor(kBkIn, 30);
    SetColorSlot(kFgFocus, SkinFocusCaptionColour(), false);
}

void CPageButton::showEvent(QShowEvent* event) {
    CShadeButtonST::showEvent(event);
    if (m_shaded) return;
    m_shaded = true;
    // SP_CustomBase serves as the mark for no icon; such a button gets the shaded face alone.
    if (m_icon != QStyle::SP_CustomBase) {
        SetIcons(style()->standardIcon(m_icon).pixmap(16, 16).toImage());
        updateGeometry();
    }
    // The face follows the button's size (its text and icon may widen it later).
    SetShadeFollowsSize(kShadeSoftBump, 8, 10, 0, QColor(0, 0, 0));
}

CPageButton* MakePageButton(int controlId, QWidget* parent) {
    auto* button = new CPageButton(parent);
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    if (controlId == 1126) icon = QStyle::SP_DialogApplyButton;
    if (controlId == 1175) icon = QStyle::SP_DialogCancelButton;
    // Has to happen before the first show: showEvent reads the icon once, and m_shaded turns later
    // shows away.
    button->SetStandardIcon(icon);
    return button;
}

CBrowseFolderButton::CBrowseFolderButton(QWidget* parent) : CSkinButton(parent) {
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    SetIcons(folder.pixmap(16, 16).toImage());
}

}  // namespace radurad::controls
