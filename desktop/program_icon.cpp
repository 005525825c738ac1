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
// says which program icon it is. The image files are read when the icon is
// first drawn or asked for its sizes, not when it is made: a program sets its
// icon at its start, and a window system without window icons never reads them.
class NamedIconEngine : public QIconEngine {
public:
    struct File {
        QString path;
        QSize size;
    };
    NamedIconEngine(QString name, QList<File> files) : m_name(std::move(name)), m_files(std::move(files)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Images().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Images().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Images().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Images().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Images().availableSizes(mode, state);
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
    const QIcon& Images() {
        if (!m_read) {
            m_read = true;
            for (const File& f : m_files) m_images.addFile(f.path, f.size);
        }
        return m_images;
    }

    QString m_name;
    QList<File> m_files;
    QIcon m_images;
    bool m_read = false;
};

}  // namespace

QIcon ProgramIcon(const QString& name) {
    QList<NamedIconEngine::File> files;
    for (const int side : kSides) {
        const QString file = QStringLiteral(":/vpdesktop/%1x%1/apps/%2.png").arg(side).arg(name);
        if (QFile::exists(file)) files.append({file, QSize(side, side)});
    }
    if (files.isEmpty()) return QIcon();
    return QIcon(new NamedIconEngine(name, std::move(files)));
}

void SetProgramIdentity(const QString& name) {
    QGuiApplication::setWindowIcon(ProgramIcon(name));
    QGuiApplication::setDesktopFileName(name);
}

}  // namespace vpdesktop
