// A report shown in the real console: a report kind's load runs on a worker
// thread, which has the template opened on the user-interface thread; the
// report's Show runs the preview modally over the main window with its
// pages, where the user moves through them and closes it.
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/viewer/report_viewer.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace reports;

std::string SourceDir() {
    const char* dir = std::getenv("VP_SOURCE_DIR");
    return dir ? dir : ".";
}

// A kind whose template is the viewer test template and whose rows are made
// in memory when it is opened.
class ListReport : public CReport {
public:
    ListReport() : CReport("Test listing", "viewer_program_test.rpt", 23, nullptr) {}
    void ReadData(std::span<const uint8_t>) override {}
    void Prepare(std::span<const uint8_t>) override {
        preparedOn = std::this_thread::get_id();
        RequestOpenInEngine();
        SetParameter("Title", std::string("Shown in the console"));
    }
    bool OpenInEngine(const std::string& file) override {
        openedOn = std::this_thread::get_id();
        if (!CReport::OpenInEngine(file)) return false;
        std::vector<std::vector<reng::Value>> rows;
        for (int i = 1; i <= 80; ++i) rows.push_back({i, "Entry " + std::to_string(i), std::string("All")});
        EngineReport()->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{
                {"Id", reng::FieldType::Integer}, {"Name", reng::FieldType::Text}, {"Grp", reng::FieldType::Text}},
            std::move(rows)));
        EngineReport()
            ->OpenSubreport("DistributionList")
            .GetDatabase()
            .SetDataSource(std::make_shared<reng::TableDataSource>(
                std::vector<reng::TableDataSource::Column>{{"Member", reng::FieldType::Text}},
                std::vector<std::vector<reng::Value>>{}));
        return true;
    }
    std::thread::id preparedOn;
    std::thread::id openedOn;
};

class console_reports_PreviewProgram : public programtest::InProcessConsole {};

TEST_F(console_reports_PreviewProgram, AReportLoadedOnAWorkerIsShownInThePreview) {
    std::filesystem::copy_file(SourceDir() + "/tests/console/reports/templates/viewer.rpt",
                               GetReportFolderPath("viewer_program_test.rpt"),
                               std::filesystem::copy_options::overwrite_existing);
    ListReport report;
    // The load, as the document's work thread runs it.
    bool loaded = false;
    std::string failure;
    std::thread worker([&] {
        try {
            report.Prepare({});
        } catch (const radurad::Exception& e) {
            failure = e.text();
        }
        loaded = true;
    });
    const bool done = WaitFor([&] { return loaded; });
    worker.join();
    ASSERT_TRUE(done);
    ASSERT_EQ(failure, "");
    EXPECT_NE(report.preparedOn, report.openedOn);
    EXPECT_EQ(report.openedOn, std::this_thread::get_id()) << "the template opens on the user-interface thread";

    bool shown = false;
    OnModal<CReportPreviewDlg>([&](CReportPreviewDlg* preview) {
        shown = true;
        CReportViewControl& view = preview->Viewer().View();
        ASSERT_TRUE(WaitFor([&] { return !view.IsBusy(); }));
        preview->RefreshCommands();
        EXPECT_EQ(preview->windowTitle(), "Test listing");
        EXPECT_EQ(preview->parentWidget(), &Window());
        EXPECT_EQ(preview->Viewer().ReportFileName(), "viewer_program_test.rpt");
        int32_t last = 0;
        bool known = false;
        view.GetLastPageNumber(last, known);
        EXPECT_GT(last, 2);
        // The queued parameter reached the template before it was shown.
        EXPECT_EQ(report.EngineReport()->GetParameterFields().Find("Title")->CurrentValue().ToText(),
                  "Shown in the console");
        // The parameters' notice stands over the preview, the preview's own
        // (a modal window blocks every other), and does not wait for an answer.
        QMessageBox* notice = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->isModal())
                    notice = box;
            return notice != nullptr;
        }, 10000));
        if (notice) {
            EXPECT_EQ(notice->text().toStdString(), "The report's parameters have been set.");
            EXPECT_EQ(notice->parentWidget(), preview);
            notice->close();
        }
        // The report's own view alone: Close has no view to close, its
        // button is disabled and the preview stays.
        EXPECT_FALSE(testsupport::ClickToolBarItem(preview, preview->Action(viewer_cmd::kCloseView)));
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(testsupport::ClickToolBarItem(preview, preview->Action(viewer_cmd::kNextPage)));
        EXPECT_EQ(preview->PageEdit()->text(), "2");
        // The notice comes once a report: moving to the last page, which
        // makes every page, brings no other.
        EXPECT_TRUE(testsupport::ClickToolBarItem(preview, preview->Action(viewer_cmd::kLastPage)));
        ASSERT_TRUE(WaitFor([&] { return !view.IsBusy(); }));
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                ADD_FAILURE() << "another box: " << box->text().toStdString();
        // On a screen 1024 pixels wide the bar holds every control, the page
        // edit 100 pixels wide among them: none goes to the bar's overflow.
        QToolBar* bar = preview->ToolBar();
        EXPECT_EQ(preview->PageEdit()->width(), 100);
        EXPECT_LE(bar->sizeHint().width(), 1024);
        preview->showNormal();
        preview->resize(1024, 768);
        QCoreApplication::processEvents();
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) continue;
            QWidget* shown = bar->widgetForAction(action);
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->isVisible()) << action->toolTip().toStdString();
        }
        for (QWidget* control : {static_cast<QWidget*>(preview->PageEdit()), bar->findChild<QWidget*>("zoom"),
                                 bar->findChild<QWidget*>("pageCount")}) {
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
            EXPECT_LE(control->mapTo(preview, QPoint(control->width(), 0)).x(), 1024);
        }
        Grab(preview, "report_preview");
        preview->reject();
    });
    EXPECT_TRUE(report.Show(0));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(WaitIdle());
    std::filesystem::remove(GetReportFolderPath("viewer_program_test.rpt"));
}

}  // namespace
