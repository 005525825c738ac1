#include "console/controls/qt/hyperlink.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace controls {

CHyperLink::CHyperLink(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void CHyperLink::setText(const QString& text) {
    m_text = text;
    if (m_fitToText) FitToText();
    update();
}

void CHyperLink::SetImageList(const std::vector<QPixmap>& images, int type) {
    m_images = images;
    m_imageType = type;
    updateGeometry();
    update();
}

void CHyperLink::SetFitToText(bool on) {
    m_fitToText = on;
    if (on) FitToText();
}

void CHyperLink::FitToText() {
    QFont underlined = font();
    underlined.setUnderline(true);
    const QFontMetrics m(underlined);
    const QSize wanted(m.horizontalAdvance(m_text) + m_indent + (m_images.size() > 2 ? 16 : 0), m.height());
    // The left edge stays; the window takes the text's size.
    setFixedSize(wanted);
}

void CHyperLink::SetTextColours(const QColor& link, const QColor& visited, const QColor& hover) {
    m_link = link;
    m_visited = visited;
    m_hover = hover.isValid() ? hover : palette().color(QPalette::Highlight);
    update();
}

void CHyperLink::MarkVisited(bool visited) {
    m_isVisited = visited;
    update();
}

void CHyperLink::SetUnderlineMode(int mode) {
    if (mode == m_underline) return;
    m_underline = mode;
    update();
}

void CHyperLink::SetTextIndent(int pixels) {
    m_indent = pixels;
    update();
}

QColor CHyperLink::CurrentColour() const {
    return m_over ? m_hover : (m_isVisited ? m_visited : m_link);
}

QSize CHyperLink::sizeHint() const {
    const int image = m_images.size() > 2 ? 16 : 0;
    return QSize(fontMetrics().horizontalAdvance(m_text) + m_indent + image + 4,
                 std::max(fontMetrics().height(), image) + 4);
}

void CHyperLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_background);
    QFont f = font();
    f.setUnderline(m_underline == 1 || (m_underline == -1 && m_over));
    p.setFont(f);
    // A disabled link is drawn grey, as a disabled static.
    p.setPen(isEnabled() ? CurrentColour() : palette().color(QPalette::Disabled, QPalette::WindowText));
    QRect r = rect().adjusted(m_indent, 0, 0, 0);
    // Image 2 of the list in front of the text.
    if (m_images.size() > 2) {
        p.drawPixmap(r.topLeft(), m_images[2]);
        r.setLeft(r.left() + 16);
    }
    const QString shown = p.fontMetrics().elidedText(m_text, Qt::ElideMiddle, r.width());
    p.drawText(r, Qt::AlignVCenter | (m_centred ? Qt::AlignHCenter : Qt::AlignLeft), shown);
    if (hasFocus()) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The press is the link's own: passed on, it would reach the view the link
// lies over as an in-place editor, whose click handling takes the focus and
// so closes the link before its release could report the click.
void CHyperLink::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

void CHyperLink::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CHyperLink::enterEvent(QEnterEvent*) {
    m_over = true;
    update();
}

void CHyperLink::leaveEvent(QEvent*) {
    m_over = false;
    update();
}

}  // namespace controls
