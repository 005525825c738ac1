// A static text that looks and feels like a link: link colour, another colour
// once visited and while hovered, an underline with the hover, a hand cursor.
// A click (or Space or Enter while it has the focus) emits clicked(); it opens nothing.
#pragma once

#include <QColor>
#include <QWidget>

namespace controls {

class CHyperLink : public QWidget {
    Q_OBJECT
public:
    explicit CHyperLink(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void SetTextColours(const QColor& link, const QColor& visited, const QColor& hover);
    QColor LinkColour() const { return m_link; }
    QColor VisitedColour() const { return m_visited; }
    QColor HoverColour() const { return m_hover; }
    void MarkVisited(bool visited = true);
    bool IsVisited() const { return m_isVisited; }
    // 1 always underlined, 0 never, -1 while hovered.
    void SetUnderlineMode(int mode);
    int UnderlineMode() const { return m_underline; }
    void SetTextIndent(int pixels);
    void SetBackgroundColor(const QColor& c) { m_background = c; }
    void SetCentred(bool on) { m_centred = on; }
    bool IsOver() const { return m_over; }
    // The colour the text is drawn in now.
    QColor CurrentColour() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QString m_text;
    QColor m_link{0, 0, 238};
    QColor m_visited{85, 26, 139};
    QColor m_hover{255, 0, 0};
    QColor m_background{255, 255, 255};
    bool m_over = false;
    bool m_isVisited = false;
    bool m_centred = false;
    int m_underline = -1;
    int m_indent = 0;
};

}  // namespace controls
