// The program's part of the report preview.
#include "console/document/shared_work.h"
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/schedule/scheduled_failure.h"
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
        // Not a blocking queued call: while a document closes, that thread
        // waits for the shared work, and the call is abandoned instead.
        const bool ran = radurad::CallOnUserInterfaceThread(call, [app](std::function<void()> task) {
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        });
        if (!ran) throw ReportError("IDErrorDocumentClosing");
    });
    // A scheduled job's failures show in boxes queued to this thread.
    SetScheduledFailurePoster([](std::function<void()> call) {
        QCoreApplication* app = QCoreApplication::instance();
        return app && QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    });
    SetReportShowRunner([](CReport& report) {
        CReportPreviewDlg preview(report.DisplayText() ? report.DisplayText() : "", report.EngineReportRef(),
                                  PreviewOwner());
        preview.Viewer().SetReportFileName(report.TemplateFile());
        preview.exec();
    });
    SetDefaultPrinterSource([] { return QPrinterInfo::defaultPrinterName().toStdString(); });
    // The printing system's (CUPS) printers.
    SetPrinterListSource([] {
        std::vector<std::string> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
        return names;
    });
}

}  // namespace reports
