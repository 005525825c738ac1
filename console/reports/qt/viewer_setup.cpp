// The program's part of the report preview.
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/viewer/print_search.h"

#include <QApplication>
#include <QPrinterInfo>
#include <QThread>

namespace reports {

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
                                  QApplication::activeWindow());
        preview.Viewer().SetReportFileName(report.TemplateFile());
        preview.exec();
    });
    SetDefaultPrinterSource([] { return QPrinterInfo::defaultPrinterName().toStdString(); });
}

}  // namespace reports
