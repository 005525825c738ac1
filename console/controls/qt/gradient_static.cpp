#include "console/controls/qt/gradient_static.h"

#include <QPainter>

#include "console/controls/models/button_st_logic.h"
#include "console/common/qt/dialog_helpers.h"

namespace radurad::controls {

// The palette is read only here, so a later palette change does not reach these colours;
// SetColours replaces them.
CGradientStatic::CGradientStatic(QWidget* parent) : QLabel(parent) {
    const QPalette& pal = palette();
    m_start = pal.color(QPalette::Active, QPalette::Highlight);
    m_end = pal.color(QPalette::Button);
    m_text = pal.color(QPalette::Active, QPalette::HighlightedText);
}

void CGradientStatic::SetCaption(const QString& text) {
    setText(text);
    update();
}

void CGradientStatic::SetWordWrap(bool wrap) {
    m_wordWrap = wrap;
    setWordWrap(wrap);
    UpdateMargins();
}

void CGradientStatic::SetTextAlignment(int alignment) {
    m_alignment = alignment;
    UpdateMargins();
}

// A wrapping label measures its height for a width in its contents
// rectangle: with the text's margin there, the lines it makes room for are
// the lines drawn, and a text that needs two lines gets them.
void CGradientStatic::UpdateMargins() {
    const int left = m_wordWrap && m_alignment == kLeft ? m_margin : 0;
    const int right = m_wordWrap && m_alignment != kLeft && m_alignment != kCentre ? m_margin : 0;
    setContentsMargins(left, 0, right, 0);
    updateGeometry();
    update();
}

void CGradientStatic::ReverseGradient() {
    std::swap(m_start, m_end);
}

void CGradientStatic::SetColours(const QColor& start, const QColor& end, const QColor& text) {
    m_start = start;
    m_end = end;
    m_text = text;
    update();
}

QRect CGradientStatic::TextRect() const {
    if (m_wordWrap) return contentsRect();
    QRect r = rect();
    if (m_alignment == kLeft)
        r.setLeft(r.left() + m_margin);
    else if (m_alignment != kCentre)
        r.setRight(r.right() - m_margin);
    return r;
}

QString CGradientStatic::ShownText() const {
    if (m_wordWrap) return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, TextRect().width());
}

void CGradientStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const controls::Rgb start{m_start.red(), m_start.green(), m_start.blue()};
    const controls::Rgb end{m_end.red(), m_end.green(), m_end.blue()};
    for (const auto& band : controls::GradientBands(r.left(), r.width(), start, end)) {
        // A band covers x0 up to but not including x1, so 10 to 14 fills four pixels; an empty
        // band is skipped.
        if (band.x1 <= band.x0) continue;
        p.fillRect(QRect(band.x0, r.top(), band.x1 - band.x0, r.height()),
                   QColor(band.colour.r, band.colour.g, band.colour.b));
    }
    p.setPen(m_text);
    p.setFont(font());
    int flags = Qt::AlignVCenter;
    if (m_alignment == kCentre)
        flags |= Qt::AlignHCenter;
    else if (m_alignment == kLeft)
        flags |= Qt::AlignLeft;
    else
        flags |= Qt::AlignRight;
    if (m_wordWrap) flags |= Qt::TextWordWrap;
    p.drawText(TextRect(), flags, ShownText());
}

CTitleCtrl::CTitleCtrl(QWidget* parent) : CGradientStatic(parent) {
    QFont f = BoldFont();
    f.setFamily(QStringLiteral("Microsoft Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    // Replaces the size that came with the bold font.
    f.setPixelSize(16);
    setFont(f);
}

CBoldFontStatic::CBoldFontStatic(QWidget* parent) : QLabel(parent) {
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    f.setBold(true);
    setFont(f);
}

CBoldStatic::CBoldStatic(QWidget* parent) : QLabel(parent) {
    setFont(BoldFont());
}

// Draws without QLabel's painting, so the label's own alignment and font have no effect and markup
// in the text would show as typed.
void CInfoStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setFont(NormalFont());
    p.drawText(rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
}

// The label still keeps its text and takes its place in a layout.
void CBlankStatic::paintEvent(QPaintEvent*) {}

}  // namespace radurad::controls
