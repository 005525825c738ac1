// The console's owner-drawn push button and its shaded variant. The button
// paints itself completely from its state: background from one of six colour
// slots, a border that reacts to the mouse, an optional image beside the
// caption, the caption and a focus rectangle. It can act as a check box, open
// a popup menu or a link when clicked, and leave its background to the parent.
#pragma once

#include <functional>

#include <QImage>
#include <QPushButton>
#include <QString>

#include <optional>

#include "console/controls/models/button_st_logic.h"
#include "console/controls/models/shade_dib.h"
#include "console/controls/models/shade_texture.h"

class QMenu;

namespace radurad::controls {

// How the second (normal-state) image is made when none is given.
enum class OutImage { None, Grey, Darker, Given };

// A copy of the image whose pixels (other than fully transparent ones) are
// grey, or darkened by a quarter.
QImage MakeGreyImage(const QImage& in);
QImage MakeDarkerImage(const QImage& in);
// The image with every pixel of the transparent colour made transparent.
QImage MaskedImage(const QImage& in, QRgb transparentColour);

controls::Rgb ToRgb(const QColor& c);
QColor ToColor(controls::Rgb c);

class CButtonST : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonST(QWidget* parent = nullptr);
    CButtonST(const QString& text, QWidget* parent = nullptr);

    // Icons: slot 0 shows while hovered or pressed, slot 1 otherwise. A null
    // in image leaves the button without images.
    std::uint32_t SetIcons(const QImage& in, OutImage outKind = OutImage::None, const QImage& out = {});
    // Bitmaps with a transparent colour each.
    std::uint32_t SetBitmaps(const QImage& in, QRgb inTransparent, OutImage outKind = OutImage::None,
                             const QImage& out = {}, QRgb outTransparent = 0);
    std::uint32_t SetAlign(int align, bool redraw = true);
    std::uint32_t SetPressedOffsetStyle(int style, bool redraw = true);
    void SetFlatLook(bool flat, bool redraw = true);
    bool IsFlat() const { return m_state.flat; }
    // Turns check-box mode on or off (the button then toggles on each click).
    void SetCheckBoxMode(bool on);
    void SetCheck(int check, bool redraw = true);
    int GetCheck() const { return isChecked() ? 1 : 0; }
    void ResetColors(bool redraw = true);
    std::uint32_t SetColorSlot(int index, const QColor& colour, bool redraw = true);
    std::uint32_t GetColorSlot(int index, QColor* colour) const;
    std::uint32_t OffsetColor(int index, int shade, bool redraw = true);
    void SetTrackWhenInactive(bool track) { m_state.trackWhenInactive = track; }
    void SetHoverCursor(const QCursor* cursor);
    void SetFlatBorder(bool on, bool redraw = true);
    void SetFlatFocusRect(bool on, bool redraw = true);
    void SetTipText(const QString& text, bool activate = false);
    void ActivateTip(bool activate);
    bool IsDefaultButton() const { return isDefault(); }
    void SetTransparent(bool redraw = true);
    void SetLinkUrl(const QString& url) { m_url = url; }
    QString LinkUrl() const { return m_url; }
    // The menu opens under the button when clicked; the chosen action is
    // reported through menuCommand. Null removes it. The button does not own it.
    void SetPopupMenu(QMenu* menu, bool redraw = true);
    // Called with the popup menu just before it opens (its owner may fill it).
    void SetMenuNotify(std::function<void(QMenu*)> notify) { m_menuNotify = std::move(notify); }
    bool IsMenuOpen() const { return m_menuOpen; }
    void FitToImage();

    bool IsMouseOver() const { return m_state.mouseOver; }
    const controls::ButtonStState& State() const { return m_state; }
    // The image shown while hovered or pressed (null: none).
    const QImage& Image() const { return m_images[0]; }

    // Room for the caption and the image beside or above it.
    QSize sizeHint() const override;

Q_SIGNALS:
    void menuAboutToOpen();
    void menuCommand(QAction* action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void nextCheckState() override;

    // Fills the rectangle; may shrink it for the border.
    virtual void PaintBackground(QPainter& p, QRect& rect, const controls::PaintState& s);
    virtual void PaintBorder(QPainter& p, const QRect& rect, const controls::PaintState& s);

    controls::ButtonStState m_state;

private:
    void Init();
    void EndHover();
    void OnClicked();
    void PaintImage(QPainter& p, bool hasCaption, QRect& caption, const controls::PaintState& s);
    void PaintText(QPainter& p, const QString& text, QRect caption, const controls::PaintState& s);
    std::uint32_t KeepImages(const QImage& in, OutImage outKind, const QImage& out);
    void Redraw(bool redraw) {
        if (redraw) update();
    }

    QImage m_images[2];
    QString m_url;
    QMenu* m_menu = nullptr;
    bool m_menuOpen = false;
    std::function<void(QMenu*)> m_menuNotify;
};

// A button whose face is a generated texture: one for the normal state and
// one for hover. Until SetShade is called no background is painted.
class CShadeButtonST : public CButtonST {
    Q_OBJECT
public:
    using CButtonST::CButtonST;

    // Builds both faces in the button's present size.
    void SetShade(int kind, int granularity = 8, int highlight = 10, int coloring = 0,
                  const QColor& colour = QColor(0, 0, 0));
    // The same faces, built when the button shows and again whenever its
    // size changes: a button placed by a layout gets its size only then.
    void SetShadeFollowsSize(int kind, int granularity = 8, int highlight = 10, int coloring = 0,
                             const QColor& colour = QColor(0, 0, 0));
    // The numbers 0..32767 the textures are drawn from (tests fix them).
    void SetRandomSource(controls::ShadeRandom random) { m_random = std::move(random); }
    const controls::ShadeFaces& Faces() const { return m_faces; }
    // The two faces as the pictures the button paints.
    const ShadeDib& NormalPicture() const { return m_normal; }
    const ShadeDib& HoverPicture() const { return m_hover; }

protected:
    void PaintBackground(QPainter& p, QRect& rect, const controls::PaintState& s) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ShadeArgs {
        int kind, granularity, highlight, coloring;
        QColor colour;
    };
    void ShadeToSize();

    std::optional<ShadeArgs> m_follow;
    controls::ShadeFaces m_faces;
    ShadeDib m_normal;
    ShadeDib m_hover;
    controls::ShadeRandom m_random;
};

}  // namespace radurad::controls
