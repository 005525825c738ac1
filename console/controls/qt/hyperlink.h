// A static text that looks and feels like a link: link colour, another colour
// once visited and while hovered, an underline with the hover, a hand cursor.
// A click (or Space or Enter while it has the focus) emits clicked(); it opens nothing.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <vector>

namespace controls {

class CHyperLink : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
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
    // A copy of the image list; with images in it, image 2 is drawn in front
    // of the text (every user passes type 2).
    void SetImageList(const std::vector<QPixmap>& images, int type = 2);
    const std::vector<QPixmap>& ImageList() const { return m_images; }
    int ImageType() const { return m_imageType; }
    // The window is sized to its text (measured underlined), at once and
    // whenever the text changes.
    void SetFitToText(bool on);
    bool FitsToText() const { return m_fitToText; }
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
    void FitToText();
    QString m_text;
    std::vector<QPixmap> m_images;
    int m_imageType = 2;
    bool m_fitToText = false;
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
