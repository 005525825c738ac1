// The start-up benchmark's anchor: a bare Qt main window with a menu bar and
// a status bar, nothing else. Once its window has painted for the first time
// it writes the file RADURAD_READY_FILE names (as the console does: its time
// since the start and its resident memory) and ends.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_started = Clock::now();

long residentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

bool writeReady(const QString& path) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_started).count();
    QByteArray text;
    text += "pid " + QByteArray::number(static_cast<qlonglong>(::getpid())) + "\n";
    text += "ready_ms " + QByteArray::number(static_cast<qlonglong>(ms)) + "\n";
    text += "rss_kb " + QByteArray::number(static_cast<qlonglong>(residentKb())) + "\n";
    const QString tmp = path + ".part";
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) return false;
    f.close();
    QFile::remove(path);
    return QFile::rename(tmp, path);
}

// Notes the window's first paint.
class Window : public QMainWindow {
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent* e) override {
        QMainWindow::paintEvent(e);
        painted = true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle("bare");
    for (const char* title : {"&File", "&Edit", "&View", "&Help"}) {
        QMenu* menu = w.menuBar()->addMenu(title);
        menu->addAction("&Open");
        menu->addAction("&Close");
    }
    for (int i = 0; i < 3; ++i) w.statusBar()->addPermanentWidget(new QLabel("ready"));
    w.setCentralWidget(new QLabel("bare window"));
    w.resize(1000, 700);
    w.show();
    const QString path = qEnvironmentVariable("RADURAD_READY_FILE");
    int rc = 0;
    QTimer timer;
    // Checked every millisecond, as the console checks for its ready moment:
    // a coarser check would add up to its interval to the anchor.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        if (!w.painted) return;
        timer.stop();
        if (!path.isEmpty() && !writeReady(path)) rc = 1;
        app.quit();
    });
    timer.start();
    return app.exec() ? 1 : rc;
}
