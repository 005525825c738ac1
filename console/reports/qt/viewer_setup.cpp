// The program's part of the report preview.
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/viewer/print_search.h"

#include <QApplication>
#include <QMainWindow>
#include <QPrinterInfo>
#include <QThread>

namespace reports {

namespace {

// The preview's owner: the active window, else the program's main window
// (as a dialog without a parent is owned by the main window).
QWidget* PreviewOwner() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return nullptr;
}

}  // namespace

void RegisterReportViewer() {
    // The renderer works on the user-interface thread: a worker that opens a
    // template waits there for it.
    SetEngineThreadRunner([](const std::function<void()>& call) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            call();
            return;
        }
        QMetaObject::invokeMethod(
            app, [&call] { call(); }, Qt::BlockingQueuedConnection);
    });
    SetReportShowRunner([](CReport& report) {
        CReportPreviewDlg preview(report.DisplayText() ? report.DisplayText() : "", report.EngineReportRef(),
                                  PreviewOwner());
        preview.Viewer().SetReportFileName(report.TemplateFile());
        preview.exec();
    });
    SetDefaultPrinterSource([] { return QPrinterInfo::defaultPrinterName().toStdString(); });
}

}  // namespace reports
