#include "desktop/program_icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>

namespace vpdesktop {

namespace {

// The sides each icon is drawn at (desktop/CMakeLists.txt renders them).
constexpr int kSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A set of images that answers with its theme name, so that a window's icon
// says which program icon it is.
class NamedIconEngine : public QIconEngine {
public:
    NamedIconEngine(QString name, QIcon images) : m_name(std::move(name)), m_images(std::move(images)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        m_images.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_images.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_images.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return m_images.pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_images.availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("vpdesktop.program"); }
    QIconEngine* clone() const override { return new NamedIconEngine(m_name, m_images); }
    QString iconName() override { return m_name; }
    bool isNull() override { return m_images.isNull(); }

private:
    QString m_name;
    QIcon m_images;
};

}  // namespace

QIcon ProgramIcon(const QString& name) {
    // The images are read when a size is first drawn.
    QIcon images;
    for (const int side : kSides) {
        const QString file = QStringLiteral(":/vpdesktop/%1x%1/apps/%2.png").arg(side).arg(name);
        if (QFile::exists(file)) images.addFile(file, QSize(side, side));
    }
    if (images.isNull()) return QIcon();
    return QIcon(new NamedIconEngine(name, images));
}

void SetProgramIdentity(const QString& name) {
    QGuiApplication::setWindowIcon(ProgramIcon(name));
    QGuiApplication::setDesktopFileName(name);
}

}  // namespace vpdesktop
