/*
 * Paints the splash picture in code, cuts the window to its shape and closes it by a timer, while
 * one global pointer names the splash shown. The constructor takes both size and mask from the
 * finished picture; Show then places the window and starts the time. Each start of the timer also
 * stores a due time, which lets a late re-arm see that the time has run out.
 */
#include "console/shell/qt/splash_screen.h"

#include "console/common/shell_text.h"
#include "console/shell/splash_mask.h"

#include <QApplication>
#include <QBitmap>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace radurad {

namespace {

// Owns nothing: the window deletes itself on close and the pointer then turns null, so a splash
// closed by other means is not used again.
QPointer<CSplashScreenEx> g_splash;

QRegion RegionOf(const QImage& image) {
    // The rows are read below as 32-bit values, which needs this format whatever the image came
    // in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const std::vector<MaskRect> runs = RegionRunsFromRows(
        rgb.width(), rgb.height(), [&rgb](int y) { return reinterpret_cast<const uint32_t*>(rgb.constScanLine(y)); },
        kSplashTransparent);
    // The runs come in rows of equal height, left to right: the region takes them as they are.
    std::vector<QRect> rects;
    rects.reserve(runs.size());
    for (const MaskRect& r : runs) rects.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

}  // namespace

CSplashScreenEx::CSplashScreenEx(int displayMs, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(MakePicture()) {
    setObjectName("SplashScreenEx");
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(m_picture.size());
    setMask(RegionOf(m_picture));
    m_timer.setSingleShot(true);
    m_timer.setInterval(displayMs);
    connect(&m_timer, &QTimer::timeout, this, &CSplashScreenEx::Hide);
}

QImage CSplashScreenEx::MakePicture() {
    QImage image(337, 107, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    // No smoothing at the edge: blended pixels would keep a magenta tint.
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(52, 96, 170));
    g.setColorAt(1, QColor(20, 44, 96));
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, image.width() - 1, image.height() - 1), 14, 14);
    p.fillPath(card, g);
    p.setPen(QColor(230, 236, 250));
    // A sound wave at the left.
    for (int i = 0; i < 7; ++i) {
        // i * 37 % 5 runs 0, 2, 4, 1, 3, 0, 2, so the bars are 12, 30, 48, 21, 39, 12 and 30
        // pixels high, centred on row 53, the middle of 107.
        const int h = 12 + ((i * 37) % 5) * 9;
        p.fillRect(QRect(22 + i * 7, 53 - h / 2, 4, h), QColor(140, 190, 255));
    }
    QFont f = QApplication::font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(84, 0, image.width() - 96, image.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               QString::fromStdString(TS("GENERIC", "APPNAME")));
    return image;
}

void CSplashScreenEx::Show() {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    show();
    if (m_timer.interval() > 0) {
        m_timer.start();
        m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timer.interval());
    }
}

bool CSplashScreenEx::Due() const {
    return m_due && std::chrono::steady_clock::now() >= *m_due;
}

void CSplashScreenEx::SetTimeout(int ms) {
    // Tested before re-arming, which would overwrite the due time: a 3000 ms splash whose loop was
    // held for 5000 closes at once on a call with 500. Unlike in Show, a time of 0 does arm the
    // timer here.
    if (Due()) {
        Hide();
        return;
    }
    m_timer.start(ms);
    m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

void CSplashScreenEx::Hide() {
    m_timer.stop();
    m_due.reset();
    // close() leaves the deletion to the event loop; until then the pointer would stay set and
    // ShowSplash would re-arm a window on its way out.
    if (g_splash == this) g_splash = nullptr;
    hide();
    close();
}

void CSplashScreenEx::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

void ShowSplash(int displayMs) {
    if (g_splash) {
        g_splash->SetTimeout(displayMs);
        return;
    }
    g_splash = new CSplashScreenEx(displayMs);
    g_splash->Show();
    // The start-up keeps the event loop busy: paint the picture now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideSplash(bool wait, int ms) {
    if (!g_splash) return;
    if (wait) {
        // Deleted directly, since a deletion left to the event loop may not run once that loop has
        // ended.
        CSplashScreenEx* s = g_splash;
        g_splash = nullptr;
        s->timer().stop();
        delete s;
        return;
    }
    g_splash->SetTimeout(ms);
}

CSplashScreenEx* CurrentSplash() {
    return g_splash;
}

}  // namespace radurad
