/*
 * Draws a one-line text link as a widget and turns link text into a request to open it. The mouse
 * and key handlers emit clicked() and open nothing themselves; opening goes through the static
 * OpenLink, whose result code ReportOpenError turns into a message. The opener and the help folder
 * are process-wide settings, shared by all links and kept without a lock. Hover, visited and
 * enabled state choose the colour and font, and painting reads them afresh each time.
 */
#include "console/controls/qt/hyperlink.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "console/common/message_box_service.h"
#include "console/common/messages.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/shell_text.h"
#include "console/controls/models/params_notify.h"

namespace controls {

namespace {

// A function-local static is built at first use, so an opener can be set even while other statics
// are still being initialised.
LinkOpener& Opener() {
    static LinkOpener opener;
    return opener;
}

QString& HelpFolderSlot() {
    static QString folder;
    return folder;
}

}  // namespace

// Replaces the opener for all links; an empty one brings back the desktop's own service, because
// OpenLink tests it on each call.
void SetLinkOpener(LinkOpener opener) {
    Opener() = std::move(opener);
}

void SetLinkHelpFolder(const QString& folder) {
    HelpFolderSlot() = folder;
}

// Without a set folder the path is derived from the program's directory: /opt/app/bin gives
// /opt/app/HELP. The result isn't checked for existence here; OpenLink does that. QCoreApplication
// must already exist for the fallback.
QString LinkHelpFolder() {
    if (!HelpFolderSlot().isEmpty()) return HelpFolderSlot();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../HELP"));
}

CHyperLink::CHyperLink(QWidget* parent) : QWidget(parent) {
    // The normal and underlined fonts come from the console's shared font.
    m_normalFont = radurad::NormalFont();
    m_underlinedFont = m_normalFont;
    m_underlinedFont.setUnderline(true);
    setCursor(m_cursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void CHyperLink::SetHandCursor(std::optional<QCursor> cursor) {
    m_cursor = cursor ? *cursor : QCursor(Qt::PointingHandCursor);
    setCursor(m_cursor);
}

// Accepts http and https with a host, mailto with an address, and local pages under the help
// folder; any other scheme, including text with no scheme at all, is refused with kAccessDenied.
// When the opener returns false the result is kNoAssociation, whatever the cause.
int CHyperLink::OpenLink(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const LinkOpener open = Opener() ? Opener() : LinkOpener([](const QUrl& u) { return QDesktopServices::openUrl(u); });
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()) return link_result::kAccessDenied;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty()) return link_result::kAccessDenied;
        return open(url) ? link_result::kOpened : link_result::kNoAssociation;
    }
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty()) return link_result::kAccessDenied;
        return open(url) ? link_result::kOpened : link_result::kNoAssociation;
    }
    if (scheme == QLatin1String("file") && url.host().isEmpty()) {
        // Only a page that lies inside the help folder, links resolved.
        const QFileInfo page(url.toLocalFile());
        // Both paths are canonical before they are compared, so ".." and symbolic links can't lead
        // outside the folder. canonicalFilePath() is empty for a folder that doesn't exist, and
        // then every page is refused.
        const QString folder = QFileInfo(LinkHelpFolder()).canonicalFilePath();
        if (!page.exists()) return link_result::kFileNotFound;
        const QString path = page.canonicalFilePath();
        // The added slash makes the match end at a directory name: with /opt/app/HELP, the page
        // /opt/app/HELP2/a.html isn't taken as inside.
        if (folder.isEmpty() || !page.isFile() || !path.startsWith(folder + QLatin1Char('/')))
            return link_result::kAccessDenied;
        QUrl target = QUrl::fromLocalFile(path);
        // A local path carries no fragment, so the "#..." part is put back for the page to open at
        // its anchor.
        target.setFragment(url.fragment());
        return open(target) ? link_result::kOpened : link_result::kNoAssociation;
    }
    return link_result::kAccessDenied;
}

// The table links result codes to message keys. A code outside it, such as 7, gets the unknown
// text with its first "%d" replaced by "7".
std::string CHyperLink::OpenErrorText(int code) {
    static const struct {
        int code;
        const char* key;
    } reasons[] = {{0, "IDMessageHyperlinkError00"},  {2, "IDMessageHyperlinkError02"},
                   {3, "IDMessageHyperlinkError03"},  {5, "IDMessageHyperlinkError05"},
                   {8, "IDMessageHyperlinkError08"},  {11, "IDMessageHyperlinkError11"},
                   {26, "IDMessageHyperlinkError26"}, {27, "IDMessageHyperlinkError27"},
                   {28, "IDMessageHyperlinkError28"}, {29, "IDMessageHyperlinkError29"},
                   {30, "IDMessageHyperlinkError30"}, {31, "IDMessageHyperlinkError31"},
                   {32, "IDMessageHyperlinkError32"}};
    std::string reason;
    for (const auto& r : reasons)
        if (r.code == code) reason = radurad::T(r.key);
    // An empty text alone doesn't mean an unknown code: a listed code whose message is empty keeps
    // its empty reason.
    if (reason.empty() && std::none_of(std::begin(reasons), std::end(reasons), [&](const auto& r) {
            return r.code == code;
        })) {
        reason = radurad::T("IDMessageHyperlinkErrorUnknown");
        if (const auto at = reason.find("%d"); at != std::string::npos) reason.replace(at, 2, std::to_string(code));
    }
    return radurad::T("IDMessageHyperlinkOpen") + reason;
}

// Does nothing when no message box service is set, so the failure then stays silent.
void CHyperLink::ReportOpenError(int code) {
    if (radurad::MessageBoxService* boxes = ControlsMessageBoxes())
        boxes->Show(OpenErrorText(code), radurad::mb::kIconWarning | radurad::mb::kOk);
}

void CHyperLink::setText(const QString& text) {
    m_text = text;
    if (m_fitToText) FitToText();
    update();
}

// Only the third image is ever drawn; with fewer than three, neither space nor picture is given to
// it.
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

// Measures with the underlined font, so the size needn't change when hovering switches fonts. The
// old geometry must be read before setFixedSize changes it.
void CHyperLink::FitToText() {
    const QFontMetrics m(m_underlinedFont);
    const QSize wanted(m.horizontalAdvance(m_text) + m_indent + (m_images.size() > 2 ? 16 : 0), m.height());
    // The window takes the text's size around the place its alignment keeps.
    const QRect was = geometry();
    // Left 10 and width 200 with 80 wanted: centred moves left to 70, right-aligned to 130,
    // otherwise it stays 10.
    int left = was.left();
    int top = was.top();
    if (m_staticAlignment & Qt::AlignHCenter)
        left = was.left() + (was.width() - wanted.width()) / 2;
    else if (m_staticAlignment & Qt::AlignRight)
        left = was.left() + was.width() - wanted.width();
    if (m_staticAlignment & Qt::AlignVCenter) top = was.top() + (was.height() - wanted.height()) / 2;
    setFixedSize(wanted);
    move(left, top);
}

// An invalid hover colour is replaced by the palette's highlight as it is now; a later palette
// change isn't followed.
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

// Mode 1 underlines permanently, -1 only under the mouse; any other value never underlines.
void CHyperLink::SetUnderlineMode(int mode) {
    if (mode == m_underline) return;
    setFont(mode == 1 ? m_underlinedFont : m_normalFont);
    m_underline = mode;
    update();
}

void CHyperLink::SetTextIndent(int pixels) {
    m_indent = pixels;
    update();
}

void CHyperLink::SetLinkEnabled(bool on) {
    if (on == m_linkEnabled) return;
    m_linkEnabled = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (!on) {
        // The focus has to move on by hand, since a changed focus policy doesn't take it from a
        // widget that already has it.
        if (hasFocus()) focusNextChild();
        // No hover colour or underline while it is off.
        m_over = false;
        if (m_underline != 1) setFont(m_normalFont);
    } else if (underMouse()) {
        // No enter event comes for a mouse that is already over the link, so the hover state is
        // set here.
        m_over = true;
        if (m_underline == -1) setFont(m_underlinedFont);
    }
    update();
}

// Hover wins over visited, and visited over the plain link colour.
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
    p.setFont(font());
    const bool off = !isEnabled() || !m_linkEnabled;
    QRect r = rect().adjusted(m_indent, 0, 0, 0);
    // Image 2 of the list in front of the text.
    if (m_images.size() > 2) {
        p.drawPixmap(r.topLeft(), m_images[2]);
        r.setLeft(r.left() + 16);
    }
    // Text too long for the remaining width loses its middle, so the start and end stay readable.
    const QString shown = p.fontMetrics().elidedText(m_text, Qt::ElideMiddle, r.width());
    const int align = Qt::AlignVCenter | (m_centred ? Qt::AlignHCenter : Qt::AlignLeft);
    if (off) {
        // Embossed, as a disabled static: a light copy one pixel down and
        // right under the text in the shadow colour.
        p.setPen(palette().color(QPalette::Light));
        p.drawText(r.translated(1, 1), align, shown);
        p.setPen(palette().color(QPalette::Dark));
    } else {
        p.setPen(CurrentColour());
    }
    p.drawText(r, align, shown);
    if (hasFocus()) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        // A one-pixel outline is drawn one pixel beyond the rectangle's right and bottom, so it is
        // shrunk to stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The press is the link's own: passed on, it would reach the view the link
// lies over as an in-place editor, whose click handling takes the focus and
// so closes the link before its release could report the click.
void CHyperLink::mousePressEvent(QMouseEvent* e) {
    // A link switched off lets the press go on, as a disabled window would.
    if (!m_linkEnabled) return e->ignore();
    if (e->button() == Qt::LeftButton) {
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

// Releasing outside the link cancels the click; the accepted press makes sure the release arrives
// here even then.
void CHyperLink::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_linkEnabled) return e->ignore();
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

// A key that activates the link is consumed, so Enter doesn't also reach a dialog's default
// button.
void CHyperLink::keyPressEvent(QKeyEvent* e) {
    if (m_linkEnabled && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CHyperLink::enterEvent(QEnterEvent*) {
    if (!m_linkEnabled || !isEnabled()) return;
    m_over = true;
    if (m_underline == -1) setFont(m_underlinedFont);
    update();
}

// Runs even when the link is off, so no hover state is left behind.
void CHyperLink::leaveEvent(QEvent*) {
    m_over = false;
    if (m_underline != 1) setFont(m_normalFont);
    update();
}

}  // namespace controls
