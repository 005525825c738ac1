// Renders a program icon's scalable drawing into the PNG sizes of the desktop's
// icon theme: render_icon <drawing.svg> <theme folder> <icon name> <side>...
// writes <theme folder>/<side>x<side>/apps/<icon name>.png for each side.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: render_icon <drawing.svg> <theme folder> <icon name> <side>...\n");
        return 2;
    }
    QSvgRenderer drawing{QString::fromLocal8Bit(argv[1])};
    if (!drawing.isValid()) {
        std::fprintf(stderr, "render_icon: %s is not a drawing\n", argv[1]);
        return 1;
    }
    const QString theme = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        char* end = nullptr;
        const long side = std::strtol(argv[i], &end, 10);
        if (!end || *end || side < 8 || side > 1024) {
            std::fprintf(stderr, "render_icon: bad side %s\n", argv[i]);
            return 2;
        }
        QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            drawing.render(&painter, QRectF(0, 0, side, side));
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(side);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        const QString part = file + QStringLiteral(".part");
        // Written whole under another name and renamed, so a build stopped
        // half-way leaves no cut image behind.
        if (!QDir().mkpath(folder) || !image.save(part, "PNG") || (QFile::exists(file) && !QFile::remove(file)) ||
            !QFile::rename(part, file)) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
