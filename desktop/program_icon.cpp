#include "desktop/program_icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QList>
#include <QPainter>

namespace vpdesktop {

namespace {

// The sides each icon is drawn at (desktop/CMakeLists.txt renders them).
constexpr int kSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A set of images that answers with its theme name, so that a window's icon
// says which program icon it is. An image file is read when the icon is
// first drawn at a size it fits, not when it is made: a program sets its icon
// at its start, a window system without window icons never reads them, and a
// window that shows the icon small never reads the large drawings.
class NamedIconEngine : public QIconEngine {
public:
    struct File {
        QString path;
        QSize size;
    };
    NamedIconEngine(QString name, QList<File> files) : m_name(std::move(name)), m_files(std::move(files)) {
        m_read.resize(m_files.size());
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        ImagesFor(rect.size() * ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return ImagesFor(size).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return ImagesFor(size).pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return ImagesFor(size * scale).pixmap(size, scale, mode, state);
    }
    // The drawn sizes, known without reading a file.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode != QIcon::Normal || state != QIcon::Off) return sizes;
        for (const File& f : m_files) sizes.append(f.size);
        return sizes;
    }
    QString key() const override { return QStringLiteral("vpdesktop.program"); }
    QIconEngine* clone() const override {
        auto* copy = new NamedIconEngine(m_name, m_files);
        copy->m_images = m_images;
        copy->m_read = m_read;
        return copy;
    }
    QString iconName() override { return m_name; }
    bool isNull() override { return m_files.isEmpty(); }

private:
    // The images read so far, with the drawing `wanted` is best shown from
    // among them: the smallest at least as large, or else the largest.
    const QIcon& ImagesFor(const QSize& wanted) {
        const qsizetype area = qsizetype(wanted.width()) * wanted.height();
        qsizetype best = -1;
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            const QSize s = m_files[i].size;
            const qsizetype a = qsizetype(s.width()) * s.height();
            if (best < 0) {
                best = i;
                continue;
            }
            const QSize b = m_files[best].size;
            const qsizetype bestArea = qsizetype(b.width()) * b.height();
            const bool fits = a >= area, bestFits = bestArea >= area;
            if ((fits && (!bestFits || a < bestArea)) || (!fits && !bestFits && a > bestArea)) best = i;
        }
        if (best >= 0 && !m_read[best]) {
            m_read[best] = true;
            m_images.addFile(m_files[best].path, m_files[best].size);
        }
        return m_images;
    }

    QString m_name;
    QList<File> m_files;
    QList<bool> m_read;
    QIcon m_images;
};

}  // namespace

QIcon ProgramIcon(const QString& name, int largestSide) {
    QList<NamedIconEngine::File> files;
    for (const int side : kSides) {
        if (side > largestSide) break;
        const QString file = QStringLiteral(":/vpdesktop/%1x%1/apps/%2.png").arg(side).arg(name);
        if (QFile::exists(file)) files.append({file, QSize(side, side)});
    }
    if (files.isEmpty()) return QIcon();
    return QIcon(new NamedIconEngine(name, std::move(files)));
}

void SetProgramIdentity(const QString& name) {
    QGuiApplication::setWindowIcon(ProgramIcon(name, kWindowIconLargestSide));
    QGuiApplication::setDesktopFileName(name);
}

}  // namespace vpdesktop
