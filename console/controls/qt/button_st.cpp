#include "console/controls/qt/button_st.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QUrl>
#include <random>

namespace radurad::controls {

controls::Rgb ToRgb(const QColor& c) {
    return {c.red(), c.green(), c.blue()};
}
QColor ToColor(controls::Rgb c) {
    return QColor(c.r, c.g, c.b);
}

namespace {

// Applies a colour function to each pixel that is not fully transparent and keeps its alpha.
// ARGB32 holds colours not multiplied by alpha, so a half-transparent pixel is mapped from its
// true colour, and a scan line can be read as an array of QRgb.
QImage MapPixels(const QImage& in, Rgb (*f)(Rgb)) {
    QImage out = in.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            const Rgb c = f({qRed(row[x]), qGreen(row[x]), qBlue(row[x])});
            row[x] = qRgba(c.r, c.g, c.b, qAlpha(row[x]));
        }
    }
    return out;
}

// Fixes the amount, so that DimColor fits the one-argument function pointer MapPixels takes.
Rgb Darker(Rgb c) {
    return controls::DimColor(c, 0.25);
}

QColor Sys(const QWidget* w, QPalette::ColorRole role) {
    return w->palette().color(role);
}

}  // namespace

QImage MakeGreyImage(const QImage& in) {
    return MapPixels(in, &controls::GreyColour);
}
QImage MakeDarkerImage(const QImage& in) {
    return MapPixels(in, &Darker);
}

QImage MaskedImage(const QImage& in, QRgb transparentColour) {
    QImage out = in.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to 255 on both sides, so only red, green and blue are compared. A key of
    // 0x00FF00FF matches the pixel 0xFFFF00FF, which then becomes 0, fully transparent.
    const QRgb key = transparentColour | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] | 0xFF000000u) == key) row[x] = 0;
    }
    return out;
}

CButtonST::CButtonST(QWidget* parent) : QPushButton(parent), m_state({}, {}) {
    Init();
}

CButtonST::CButtonST(const QString& text, QWidget* parent) : QPushButton(text, parent), m_state({}, {}) {
    Init();
}

void CButtonST::Init() {
    // The constructors leave the state's colours empty; the palette can be asked only once the
    // widget exists.
    ResetColors(false);
    setAttribute(Qt::WA_Hover, true);
    connect(this, &QAbstractButton::clicked, this, &CButtonST::OnClicked);
}

// Size in layout units: a picture of 64 pixels with a device pixel ratio of 2 covers 32.
static QSize LogicalSize(const QImage& img) {
    return img.deviceIndependentSize().toSize();
}

// Common end of SetIcons and SetBitmaps. Slot 0 holds the normal picture and slot 1 the second
// one. Both are emptied first, so a null picture removes the images and still counts as success.
std::uint32_t CButtonST::KeepImages(const QImage& in, OutImage outKind, const QImage& out) {
    m_images[0] = QImage();
    m_images[1] = QImage();
    if (in.isNull()) {
        update();
        return controls::kBtnOk;
    }
    m_images[0] = in.convertToFormat(QImage::Format_ARGB32);
    switch (outKind) {
        case OutImage::Grey:
            // Derived from the converted picture in slot 0, so both slots have the same format and
            // size.
            m_images[1] = MakeGreyImage(m_images[0]);
            break;
        case OutImage::Darker:
            m_images[1] = MakeDarkerImage(m_images[0]);
            break;
        case OutImage::Given:
            // Without a given picture slot 1 stays empty, and PaintImage tells the state so when
            // it asks for a slot.
            if (!out.isNull()) m_images[1] = out.convertToFormat(QImage::Format_ARGB32);
            break;
        case OutImage::None:
            break;
    }
    update();
    return controls::kBtnOk;
}

std::uint32_t CButtonST::SetIcons(const QImage& in, OutImage outKind, const QImage& out) {
    return KeepImages(in, outKind, out);
}

std::uint32_t CButtonST::SetBitmaps(const QImage& in, QRgb inTransparent, OutImage outKind, const QImage& out,
                                    QRgb outTransparent) {
    if (in.isNull()) return KeepImages(in, outKind, out);
    // Masked before KeepImages derives a grey or darker picture: the masked pixels have alpha 0 by
    // then, and MapPixels passes over them.
    const QImage maskedIn = MaskedImage(in, inTransparent);
    const QImage maskedOut = out.isNull() ? QImage() : MaskedImage(out, outTransparent);
    return KeepImages(maskedIn, outKind, maskedOut);
}

std::uint32_t CButtonST::SetAlign(int align, bool redraw) {
    const auto r = m_state.SetAlign(align);
    // The state judges the value; a refused one leaves the picture on screen alone and its code
    // goes back to the caller. The other setters that return a code work the same way.
    if (r == controls::kBtnOk) Redraw(redraw);
    return r;
}

std::uint32_t CButtonST::SetPressedOffsetStyle(int style, bool redraw) {
    const auto r = m_state.SetPressedOffsetStyle(style);
    if (r == controls::kBtnOk) Redraw(redraw);
    return r;
}

void CButtonST::SetFlatLook(bool flat, bool redraw) {
    m_state.flat = flat;
    // EndHover acts on flat buttons only, so a hover flag left set here would not be cleared when
    // the mouse leaves.
    if (!flat) m_state.mouseOver = false;
    Redraw(redraw);
}

void CButtonST::SetCheckBoxMode(bool on) {
    m_state.checkBoxMode = on;
    setCheckable(on);
    update();
}

void CButtonST::SetCheck(int check, bool redraw) {
    if (!m_state.checkBoxMode) return;
    // Any value other than 0 counts as checked.
    setChecked(check != 0);
    Redraw(redraw);
}

void CButtonST::ResetColors(bool redraw) {
    // Starts the colours over from the widget's current palette; changeEvent calls this again when
    // the palette changes.
    m_state.ResetColors(ToRgb(Sys(this, QPalette::Button)), ToRgb(Sys(this, QPalette::ButtonText)));
    Redraw(redraw);
}

std::uint32_t CButtonST::SetColorSlot(int index, const QColor& colour, bool redraw) {
    const auto r = m_state.SetColorSlot(index, ToRgb(colour));
    if (r == controls::kBtnOk) Redraw(redraw);
    return r;
}

std::uint32_t CButtonST::GetColorSlot(int index, QColor* colour) const {
    Rgb c;
    const auto r = m_state.GetColorSlot(index, &c);
    // The target may be null when only the result code is wanted, and it keeps its value when the
    // index is refused.
    if (r == controls::kBtnOk && colour) *colour = ToColor(c);
    return r;
}

std::uint32_t CButtonST::OffsetColor(int index, int shade, bool redraw) {
    const auto r = m_state.OffsetColor(index, shade);
    if (r == controls::kBtnOk) Redraw(redraw);
    return r;
}

void CButtonST::SetHoverCursor(const QCursor* cursor) {
    if (cursor)
        setCursor(*cursor);
    else
        unsetCursor();
}

void CButtonST::SetFlatBorder(bool on, bool redraw) {
    m_state.borderOnHover = on;
    Redraw(redraw);
}

void CButtonST::SetFlatFocusRect(bool on, bool redraw) {
    m_state.focusOnFlat = on;
    Redraw(redraw);
}

void CButtonST::SetTipText(const QString& text, bool activate) {
    // The text is kept in a property even when the tip is off, so that ActivateTip can bring it
    // back later without being given it again.
    setProperty("radurad_tip", text);
    setToolTip(activate ? text : QString());
}

void CButtonST::ActivateTip(bool activate) {
    const QString text = property("radurad_tip").toString();
    if (text.isEmpty()) return;
    setToolTip(activate ? text : QString());
}

void CButtonST::SetTransparent(bool redraw) {
    m_state.transparent = true;
    Redraw(redraw);
}

void CButtonST::SetPopupMenu(QMenu* menu, bool redraw) {
    m_menu = menu;
    Redraw(redraw);
}

void CButtonST::FitToImage() {
    const QImage& img = m_images[0];
    if (img.isNull()) return;
    // Without margins the button takes exactly the picture's size, in layout units.
    m_state.marginX = 0;
    m_state.marginY = 0;
    resize(LogicalSize(img));
}

QSize CButtonST::sizeHint() const {
    const QSize hint = QPushButton::sizeHint();
    if (m_images[0].isNull()) return hint;
    const QSize img = LogicalSize(m_images[0]);
    // Room for margins and edges around the picture: 32 by 32 with margins of 4 gives 32 + 8 + 4 =
    // 44 wide and 32 + 8 + 2 = 42 high.
    const QSize framed = img + QSize(2 * m_state.marginX + 4, 2 * m_state.marginY + 2);
    if (text().isEmpty() || m_state.Align() == controls::kAlignOverlap) return hint.expandedTo(framed);
    // With the picture above or below the caption the heights add up and the wider one sets the
    // width; side by side, as returned last, it is the other way round.
    if (m_state.Align() == controls::kAlignVert) return QSize(qMax(hint.width(), framed.width()), hint.height() + img.height());
    return QSize(hint.width() + img.width() + m_state.marginX, qMax(hint.height(), framed.height()));
}

// Common way out of the hover look, for the mouse leaving, the focus going, the button being
// disabled and its window losing activation. It repaints only if the button was in that look.
void CButtonST::EndHover() {
    if (m_state.flat && m_state.mouseOver) {
        m_state.mouseOver = false;
        update();
    }
}

void CButtonST::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    // Entered with the left button held elsewhere: not a hover.
    if ((event->buttons() & Qt::LeftButton) && !m_state.mouseOver) return;
    if (!m_state.flat) return;
    // In an inactive window the button lights up only when trackWhenInactive asks for it.
    if (!m_state.trackWhenInactive && !isActiveWindow()) return;
    if (!m_state.mouseOver) {
        m_state.mouseOver = true;
        update();
    }
}

void CButtonST::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    EndHover();
}

void CButtonST::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    EndHover();
}

void CButtonST::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    switch (event->type()) {
        case QEvent::EnabledChange:
            if (!isEnabled()) EndHover();
            break;
        case QEvent::ActivationChange:
            if (!isActiveWindow()) EndHover();
            break;
        case QEvent::PaletteChange:
            ResetColors(true);
            break;
        default:
            break;
    }
}

void CButtonST::nextCheckState() {
    // Outside check box mode a click never toggles the button, even if it has been made checkable
    // by other means.
    if (m_state.checkBoxMode) QPushButton::nextCheckState();
}

// A click does one thing, chosen in this order: a check box only repaints, a menu opens, and
// otherwise the link is opened. A button with a menu therefore never opens its link.
void CButtonST::OnClicked() {
    setFocus(Qt::MouseFocusReason);
    if (m_state.checkBoxMode) {
        update();
        return;
    }
    if (m_menu) {
        // Makes IsPressed see an open menu, so the button can stay drawn as pressed while the menu
        // is up.
        m_menuOpen = true;
        // Painted at once rather than queued, so the pressed look is on screen before exec blocks
        // this function.
        repaint();
        // The signal and the callback both run before the menu shows, which leaves listeners time
        // to adjust its entries.
        Q_EMIT menuAboutToOpen();
        if (m_menuNotify) m_menuNotify(m_menu);
        // Returns when the menu closes, with null if nothing was chosen; menuCommand is then not
        // sent.
        QAction* chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
        m_menuOpen = false;
        update();
        if (chosen) Q_EMIT menuCommand(chosen);
        return;
    }
    // Only a web or mail address goes to the desktop's opener: nothing is run
    // from the text.
    if (m_url.isEmpty()) return;
    const QUrl url(m_url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A web address needs a host and a mail address a recipient part. A text without a scheme
    // matches neither, so a click on it does nothing.
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    const bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
    if (url.isValid() && (web || mail)) QDesktopServices::openUrl(url);
}

void CButtonST::PaintBackground(QPainter& p, QRect& rect, const PaintState& s) {
    if (!m_state.flat && (s.focused || isDefault())) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
        // The caller's rectangle shrinks by one pixel on each side, so the border and the focus
        // frame drawn later fall inside the black frame.
        rect.adjust(1, 1, -1, -1);
    }
    p.fillRect(rect, ToColor(m_state.Background(s)));
}

void CButtonST::PaintBorder(QPainter& p, const QRect& rect, const PaintState& s) {
    const QColor shadow = Sys(this, QPalette::Dark);
    const QColor hilite = Sys(this, QPalette::Light);
    // A one-pixel 3-D rectangle: top-left in one colour, bottom-right in the other.
    auto draw3d = [&p, &rect](const QColor& topLeft, const QColor& bottomRight) {
        const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
        p.setPen(topLeft);
        p.drawLine(l, t, r - 1, t);
        p.drawLine(l, t, l, b - 1);
        p.setPen(bottomRight);
        p.drawLine(r, t, r, b);
        p.drawLine(l, b, r, b);
    };
    // Pressed buttons get a single line: a shadow frame normally, or on a flat button with hover
    // borders a sunken edge, which is the hover edge with its two colours swapped.
    if (s.pressed) {
        if (!m_state.flat) {
            p.setPen(shadow);
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect.adjusted(0, 0, -1, -1));
        } else if (m_state.borderOnHover) {
            draw3d(shadow, hilite);
        }
        return;
    }
    if (!m_state.flat) {
        // Raised edge: highlight and light inside at top-left, dark shadow and
        // shadow at bottom-right.
        const int l = rect.left(), t = rect.top(), r = rect.right() + 1, b = rect.bottom() + 1;
        // Here r and b lie one past the last pixel: for a width of 80 starting at 0, r is 80 and
        // the outer right line is drawn at 79.
        p.setPen(hilite);
        p.drawLine(l, b - 2, l, t);
        p.drawLine(l, t, r - 2, t);
        p.setPen(Sys(this, QPalette::Midlight));
        p.drawLine(l + 1, b - 3, l + 1, t + 1);
        p.drawLine(l + 1, t + 1, r - 2, t + 1);
        p.setPen(Sys(this, QPalette::Shadow));
        p.drawLine(l, b - 1, r - 1, b - 1);
        p.drawLine(r - 1, b - 1, r - 1, t);
        p.setPen(shadow);
        p.drawLine(l + 1, b - 2, r - 2, b - 2);
        p.drawLine(r - 2, b - 2, r - 2, t + 1);
        return;
    }
    if (m_state.mouseOver && m_state.borderOnHover) draw3d(hilite, shadow);
}

namespace {

// The state's rectangles end one past the last pixel, while QRect::right() is the last pixel
// itself: 80 wide from 0 gives 80 here, not 79. Hence left plus width.
controls::Rect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
QRect FromRect(const controls::Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

// Draws the picture and narrows the caption rectangle to what the placement leaves for the text,
// which paintEvent then hands to PaintText. It must therefore run before the text is drawn.
void CButtonST::PaintImage(QPainter& p, bool hasCaption, QRect& caption, const PaintState& s) {
    const int slot = m_state.ImageSlot(s.pressed, !m_images[1].isNull());
    const QImage& img = m_images[slot];
    // Placed by its size on the screen: an icon of a scaled screen holds
    // more pixels than it covers.
    const QSize size = LogicalSize(img);
    const auto placed =
        m_state.PlaceImage(hasCaption, ToRect(rect()), ToRect(caption), s.pressed, size.width(), size.height());
    caption = FromRect(placed.caption);
    const QPoint at(placed.image.left, placed.image.top);
    if (s.disabled && m_state.greyDisabledBitmap) {
        QStyleOption opt;
        opt.initFrom(this);
        // The style makes the disabled version, so it matches the look of other disabled icons.
        p.drawPixmap(at, style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(img), &opt));
    } else {
        p.drawImage(at, img);
    }
}

void CButtonST::PaintText(QPainter& p, const QString& text, QRect caption, const PaintState& s) {
    // "&" marks the access key, underlined as on any push button.
    const int flags = Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignHCenter | Qt::AlignTop;
    // Measured with the same flags as it is drawn with, so that wrapping and the hidden "&" count
    // alike in both.
    const QRect measured = p.fontMetrics().boundingRect(caption, flags, text);
    const auto placed = m_state.PlaceCaption(ToRect(caption), measured.width(), measured.height(), s.pressed);
    QRect textRect = FromRect(placed);
    if (s.disabled) {
        p.setPen(Sys(this, QPalette::Light));
        // Disabled text looks engraved: a light copy one pixel to the right and down, then the
        // dark text over it. The other order would cover the dark letters.
        p.drawText(textRect.translated(1, 1), flags, text);
        p.setPen(Sys(this, QPalette::Dark));
        p.drawText(textRect, flags, text);
        return;
    }
    p.setPen(ToColor(m_state.CaptionColours(s).first));
    p.drawText(textRect, flags, text);
}

void CButtonST::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintState s;
    s.pressed = m_state.IsPressed(isDown(), isChecked(), m_menuOpen);
    s.focused = hasFocus();
    s.disabled = !isEnabled();

    // Two rectangles are kept apart: work may be shrunk by the background step and serves the
    // border and focus frame, while picture and caption are placed in the full button area.
    QRect work = rect();
    // A transparent button skips this step, and what lies behind it shows through.
    if (!m_state.transparent) PaintBackground(p, work, s);
    PaintBorder(p, work, s);

    const QString caption = text();
    QRect captionRect = rect();
    if (!m_images[0].isNull()) PaintImage(p, !caption.isEmpty(), captionRect, s);
    if (!caption.isEmpty()) PaintText(p, caption, captionRect, s);

    // A flat button shows the focus frame only when SetFlatFocusRect has turned it on.
    if ((!m_state.flat || m_state.focusOnFlat) && s.focused) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = work.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

void CShadeButtonST::SetShade(int kind, int granularity, int highlight, int coloring, const QColor& colour) {
    if (!m_random) {
        auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
        m_random = [engine] { return static_cast<int>((*engine)() % 32768u); };
    }
    const controls::ShadeColours system{ToRgb(Sys(this, QPalette::Dark)), ToRgb(Sys(this, QPalette::Button)),
                                        ToRgb(Sys(this, QPalette::Light))};
    m_faces = controls::BuildShadeFaces(kind, width(), height(), granularity, highlight, coloring, ToRgb(colour),
                                        system, m_random);
    m_normal = ShadeDib::FromImage(m_faces.normal);
    m_hover = ShadeDib::FromImage(m_faces.hover);
    update();
}

void CShadeButtonST::SetShadeFollowsSize(int kind, int granularity, int highlight, int coloring,
                                         const QColor& colour) {
    m_follow = ShadeArgs{kind, granularity, highlight, coloring, colour};
    // While the button is hidden its size may still change, so the faces wait for showEvent.
    if (isVisible()) ShadeToSize();
}

void CShadeButtonST::ShadeToSize() {
    // Nothing to do for a shade set directly through SetShade, or while the button has no area.
    if (!m_follow || width() <= 0 || height() <= 0) return;
    if (m_faces.normal.Width() == width() && m_faces.normal.Height() == height()) return;
    SetShade(m_follow->kind, m_follow->granularity, m_follow->highlight, m_follow->coloring, m_follow->colour);
}

void CShadeButtonST::showEvent(QShowEvent* event) {
    CButtonST::showEvent(event);
    ShadeToSize();
}

void CShadeButtonST::resizeEvent(QResizeEvent* event) {
    CButtonST::resizeEvent(event);
    // Resizes before the button is shown are passed over; showEvent builds the faces for the final
    // size.
    if (isVisible()) ShadeToSize();
}

void CShadeButtonST::PaintBackground(QPainter& p, QRect&, const PaintState& s) {
    if (m_normal.IsEmpty()) return;
    if (m_state.mouseOver)
        m_hover.Paint(p, s.pressed ? 1 : 0, s.pressed ? 1 : 0);
    else
        m_normal.Paint(p, 0, 0);
}

}  // namespace radurad::controls
