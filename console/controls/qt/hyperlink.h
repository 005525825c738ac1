// A static text that looks and feels like a link: link colour, another colour
// once visited and while hovered, an underline with the hover, a hand cursor.
// A click (or Space or Enter while it has the focus) emits clicked(); it opens nothing.
// OpenLink opens a web or mail address, or a page of the help folder, with the
// desktop's opener; ReportOpenError tells why an open failed.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace controls {

// The results of OpenLink: above 32 the link was opened; the others are the
// codes ReportOpenError tells.
namespace link_result {
constexpr int kOpened = 42;
constexpr int kFileNotFound = 2;     // a help page that does not exist
constexpr int kAccessDenied = 5;     // not an address the console opens
constexpr int kNoAssociation = 31;   // the desktop has no opener for it
}  // namespace link_result

// The desktop's opener (QDesktopServices::openUrl unless replaced; tests
// record instead). Null restores the desktop's.
using LinkOpener = std::function<bool(const QUrl&)>;
void SetLinkOpener(LinkOpener opener);
// The folder whose pages a file link may open (the help folder beside the
// program unless set).
void SetLinkHelpFolder(const QString& folder);
QString LinkHelpFolder();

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
    // Where the window keeps its place when it is sized to its text, as a
    // static's style says it: AlignLeft (the left edge stays), AlignHCenter
    // (shrinks equally at both sides) or AlignRight (the right edge stays);
    // with AlignVCenter the height shrinks equally at top and bottom, else
    // the top stays.
    void SetStaticAlignment(Qt::Alignment alignment) { m_staticAlignment = alignment; }
    Qt::Alignment StaticAlignment() const { return m_staticAlignment; }
    // The cursor over the link; none given: the pointing hand.
    void SetHandCursor(std::optional<QCursor> cursor = std::nullopt);
    QCursor HandCursor() const { return m_cursor; }
    // The fonts made from the console's shared font: the window keeps the
    // font it has until the first hover (or an underline mode of 1).
    const QFont& NormalFont() const { return m_normalFont; }
    const QFont& UnderlinedFont() const { return m_underlinedFont; }

    // Opens the address when it is http, https or mailto, or a file of the
    // help folder; nothing is run from the text. Answers link_result.
    static int OpenLink(const QString& url);
    // Shows "Unable to open hyperlink:" and the reason for the code in a
    // warning box through the controls' message boxes.
    static void ReportOpenError(int code);
    // The text ReportOpenError shows.
    static std::string OpenErrorText(int code);
    // A copy of the image list; with images in it, image 2 is drawn in front
    // of the text (every user passes type 2).
    void SetImageList(const std::vector<QPixmap>& images, int type = 2);
    const std::vector<QPixmap>& ImageList() const { return m_images; }
    int ImageType() const { return m_imageType; }
    // The window is sized to its text (measured underlined), at once and
    // whenever the text changes.
    void SetFitToText(bool on);
    bool FitsToText() const { return m_fitToText; }
    // A link switched off is drawn embossed in grey and still shows its
    // cursor, but neither the mouse nor the keys click it and it takes no
    // focus. (The widget itself stays enabled: a disabled widget would lose
    // the cursor.)
    void SetLinkEnabled(bool on);
    bool IsLinkEnabled() const { return m_linkEnabled; }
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
    QFont m_normalFont;
    QFont m_underlinedFont;
    QCursor m_cursor{Qt::PointingHandCursor};
    Qt::Alignment m_staticAlignment = Qt::AlignLeft;
    int m_imageType = 2;
    bool m_fitToText = false;
    QColor m_link{0, 0, 238};
    QColor m_visited{85, 26, 139};
    QColor m_hover{255, 0, 0};
    QColor m_background{255, 255, 255};
    bool m_over = false;
    bool m_isVisited = false;
    bool m_centred = false;
    bool m_linkEnabled = true;
    int m_underline = -1;
    int m_indent = 0;
};

}  // namespace controls
