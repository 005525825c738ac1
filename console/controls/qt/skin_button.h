// The push buttons of skinned dialogs: a flat button whose hover and pressed
// face is a rounded, black-edged rectangle; the shaded OK/Cancel/Apply button
// of the form view; and the folder-choice button of the backup dialogs.
#pragma once

#include "console/controls/qt/button_st.h"

#include <QStyle>

namespace radurad::controls {

// The face colours of skinned controls: at rest and under the mouse.
QColor SkinFaceColour(const QPalette& palette);
QColor SkinHoverColour(const QPalette& palette);
// The caption colour of a focused skinned button.
inline QColor SkinFocusCaptionColour() {
    return QColor(0, 0, 255);
}

class CSkinButton : public CButtonST {
    Q_OBJECT
public:
    explicit CSkinButton(QWidget* parent = nullptr);
    CSkinButton(const QString& text, QWidget* parent = nullptr);

    void SetRounded(bool rounded, bool redraw = true);
    bool IsRounded() const { return m_rounded; }

protected:
    void PaintBackground(QPainter& p, QRect& rect, const PaintState& s) override;
    void PaintBorder(QPainter&, const QRect&, const PaintState&) override {}

private:
    void Skin();
    bool m_rounded = false;
};

// Shaded with a bump in both directions; the face is built at the first show,
// in the size of that moment.
class CPageButton : public CShadeButtonST {
    Q_OBJECT
public:
    explicit CPageButton(QWidget* parent = nullptr);
    CPageButton(const QString& text, QWidget* parent = nullptr);

    // The style's icon the button takes when it first shows (the form view
    // keeps its page buttons hidden until a page opens).
    void SetStandardIcon(QStyle::StandardPixmap icon) { m_icon = icon; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shaded = false;
    QStyle::StandardPixmap m_icon = QStyle::SP_CustomBase;
};

// The form view's page button for a control id: Apply (1126) shows the apply
// icon, Cancel (1175) the cancel icon, OK (1174) none.
CPageButton* MakePageButton(int controlId, QWidget* parent);

// A skinned button that shows the folder image (white is transparent).
class CBrowseFolderButton : public CSkinButton {
    Q_OBJECT
public:
    explicit CBrowseFolderButton(QWidget* parent = nullptr);
};

}  // namespace radurad::controls
