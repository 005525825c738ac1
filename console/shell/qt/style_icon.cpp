#include "console/shell/qt/style_icon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <mutex>
#include <span>

namespace radurad {

namespace {

// The image files the Fusion style builds a standard icon of, one per size
// (square, in pixels), when no icon theme supplies the icon. The style reads
// every one of them when it makes the icon, the largest (128) included, while
// a tool bar draws only one. The console's tests compare the icons made from
// these files with the style's own, so a Qt that changes its files shows.
struct StyleIconFiles {
    QStyle::StandardPixmap which;
    const char* name;
    std::span<const int> sizes;
};

constexpr int kSmallToLarge[] = {16, 32, 128};
constexpr int kBrowser[] = {24, 32};

constexpr StyleIconFiles kStyleIconFiles[] = {
    {QStyle::SP_FileIcon, "file", kSmallToLarge},
    {QStyle::SP_DialogOpenButton, "standardbutton-open", kSmallToLarge},
    {QStyle::SP_DialogSaveButton, "standardbutton-save", kSmallToLarge},
    {QStyle::SP_DialogDiscardButton, "standardbutton-delete", kSmallToLarge},
    {QStyle::SP_DialogResetButton, "standardbutton-clear", kSmallToLarge},
    {QStyle::SP_DialogHelpButton, "standardbutton-help", kSmallToLarge},
    {QStyle::SP_FileDialogNewFolder, "newdirectory", kSmallToLarge},
    {QStyle::SP_FileDialogContentsView, "filecontents", kSmallToLarge},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed", kSmallToLarge},
    {QStyle::SP_FileDialogInfoView, "fileinfo", kSmallToLarge},
    {QStyle::SP_FileDialogListView, "viewlist", kSmallToLarge},
    {QStyle::SP_ArrowBack, "left", kSmallToLarge},
    {QStyle::SP_ArrowForward, "right", kSmallToLarge},
    {QStyle::SP_BrowserReload, "refresh", kBrowser},
    {QStyle::SP_BrowserStop, "stop", kBrowser},
};

// The freedesktop fallback theme, and where the console searches it when it
// is the only theme: the application's resources, which hold no theme.
constexpr QLatin1String kFallbackTheme("hicolor");
QStringList NoThemeSearchPaths() {
    return {QStringLiteral(":/icons")};
}

// Whether the style's standard icons can come from an icon theme.
bool ThemeSearched() {
    if (!QGuiApplication::desktopSettingsAware() || QIcon::themeName().isEmpty()) return false;
    return !(QIcon::themeName() == kFallbackTheme && QIcon::themeSearchPaths() == NoThemeSearchPaths());
}

// The files of `which` when the style would draw the icon from them: the
// Fusion style, no icon theme to search, left-to-right (the arrows turn otherwise).
const StyleIconFiles* FilesOf(QStyle::StandardPixmap which) {
    const QStyle* style = QApplication::style();
    if (!style || style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return nullptr;
    if (ThemeSearched()) return nullptr;
    if (QGuiApplication::layoutDirection() != Qt::LeftToRight) return nullptr;
    for (const StyleIconFiles& f : kStyleIconFiles)
        if (f.which == which) return &f;
    return nullptr;
}

// The file size an icon of all the sizes draws a request of `want` from: the
// smallest at least as large (by area), else the largest.
int SizeFor(std::span<const int> sizes, const QSize& want) {
    const qint64 area = qint64(want.width()) * want.height();
    int best = sizes.back();
    for (int s : sizes)
        if (qint64(s) * s >= area && s < best) best = s;
    return best;
}

// The file sides a request of `size` at `scale` is drawn from: both roundings
// of a fractional scale, since the icon rounds its own way.
QList<int> SidesFor(std::span<const int> sizes, const QSize& size, qreal scale) {
    if (scale == -1) scale = qApp->devicePixelRatio();
    scale = std::max<qreal>(scale, 1.0);
    QList<int> sides;
    for (const QSize& want : {QSize(int(std::floor(size.width() * scale)), int(std::floor(size.height() * scale))),
                              QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)))}) {
        const int side = SizeFor(sizes, want);
        if (!sides.contains(side)) sides.append(side);
    }
    return sides;
}

QString FileOf(const StyleIconFiles& files, int side) {
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
        .arg(QLatin1String(files.name))
        .arg(side);
}

// Images decoded ahead of their icons, by file.
std::mutex g_decodedMutex;
QHash<QString, QImage>& Decoded() {
    static QHash<QString, QImage> decoded;
    return decoded;
}

QImage TakeDecoded(const QString& file) {
    const std::lock_guard<std::mutex> lock(g_decodedMutex);
    return Decoded().take(file);
}

class LazyStyleIconEngine : public QIconEngine {
public:
    explicit LazyStyleIconEngine(QStyle::StandardPixmap which) : m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        IconFor(rect.size(), device ? device->devicePixelRatio() : qApp->devicePixelRatio())
            .paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (Resolve(); m_files) {
            // What the style's icon answers, without decoding a file.
            const int side = SizeFor(m_files->sizes, size);
            QSize actual(side, side);
            if (actual.width() > size.width() || actual.height() > size.height())
                actual.scale(size, Qt::KeepAspectRatio);
            return actual;
        }
        return m_icon.actualSize(size, mode, state);
    }
    // The sizes asked here are in device pixels: the icon answers at a scale of 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return IconFor(size, 1.0).pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
        return pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (Resolve(); m_files) {
            QList<QSize> sizes;
            if (mode == QIcon::Normal && state == QIcon::Off)
                for (int s : m_files->sizes) sizes.append(QSize(s, s));
            return sizes;
        }
        return m_icon.availableSizes(mode, state);
    }
    // Every standard icon the tool bars use exists: asking must not make it.
    bool isNull() override { return m_resolved && !m_files ? m_icon.isNull() : false; }
    QString key() const override { return QStringLiteral("LazyStyleIconEngine"); }
    QIconEngine* clone() const override { return new LazyStyleIconEngine(*this); }

private:
    // Decides once where the icon comes from; an icon the files do not
    // describe is the style's own, made now.
    void Resolve() {
        if (m_resolved) return;
        m_resolved = true;
        m_files = FilesOf(m_which);
        if (!m_files) m_icon = QApplication::style()->standardIcon(m_which);
    }

    // The icon holding at least the file that a request of `size` at `scale`
    // is drawn from, so it draws exactly what the style's icon would.
    const QIcon& IconFor(const QSize& size, qreal scale) {
        Resolve();
        if (!m_files) return m_icon;
        for (int side : SidesFor(m_files->sizes, size, scale)) {
            if (m_added.contains(side)) continue;
            m_added.append(side);
            const QString file = FileOf(*m_files, side);
            if (const QImage image = TakeDecoded(file); image.size() == QSize(side, side))
                m_icon.addPixmap(QPixmap::fromImage(image));
            else
                m_icon.addFile(file, QSize(side, side));
        }
        return m_icon;
    }

    QStyle::StandardPixmap m_which;
    bool m_resolved = false;
    const StyleIconFiles* m_files = nullptr;
    QList<int> m_added;
    QIcon m_icon;
};

}  // namespace

bool SkipFallbackOnlyIconTheme() {
    if (QIcon::themeName() != kFallbackTheme) return false;
    QIcon::setThemeSearchPaths(NoThemeSearchPaths());
    return true;
}

QIcon LazyStandardIcon(QStyle::StandardPixmap which) {
    return QIcon(new LazyStyleIconEngine(which));
}

QStringList StyleIconFilesAt(const std::vector<QStyle::StandardPixmap>& which, const QSize& size, qreal scale) {
    QStringList files;
    for (QStyle::StandardPixmap w : which)
        if (const StyleIconFiles* f = FilesOf(w))
            for (int side : SidesFor(f->sizes, size, scale))
                if (const QString file = FileOf(*f, side); !files.contains(file)) files.append(file);
    return files;
}

void PredecodeStyleIconFiles(const QStringList& files) {
    for (const QString& file : files) {
        QImage image = QImageReader(file).read();
        if (image.isNull()) continue;
        const std::lock_guard<std::mutex> lock(g_decodedMutex);
        Decoded().insert(file, std::move(image));
    }
}

void DropPredecodedStyleIconFiles() {
    const std::lock_guard<std::mutex> lock(g_decodedMutex);
    Decoded().clear();
}

}  // namespace radurad
