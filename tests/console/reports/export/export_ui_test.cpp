// The viewer's export command with the real dialogs, driven offscreen: the
// choice in the export dialog, the option dialog and the save dialog lead
// to the written file.
#include "console/reports/export/export_dialog_logic.h"
#include "console/reports/qt/export_dialogs.h"
#include "console/reports/qt/export_file_dialogs_qt.h"
#include "console/reports/qt/export_ui_qt.h"
#include "export_test_support.h"
#include "outside/reportengine/report_engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace reports::exporting;

const char* kTemplate = R"({"format": "reng-template", "version": 1, "name": "Ports",
  "page": {"size": [300, 150], "margins": [20, 20, 20, 20]},
  "tables": [{"name": "T", "fields": [{"name": "Id", "type": "integer"}, {"name": "Amount", "type": "number"}]}],
  "areas": [{"kind": "details", "sections": [{"height": 20, "objects": [
    {"type": "field", "name": "IdField", "rect": [0, 0, 30, 14], "value": "{T.Id}"},
    {"type": "field", "name": "AmountField", "rect": [40, 0, 120, 14], "value": "{T.Amount}",
     "format": {"thousands": true, "decimals": 2}}]}]}]})";

class ExportUiTest : public exporttest::ExportTest {
protected:
    void SetUp() override {
        exporttest::ExportTest::SetUp();
        m_report = reng::Application().OpenReportFromText(kTemplate, "ports.rpt");
        m_report->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{{"Id", reng::FieldType::Integer},
                                                       {"Amount", reng::FieldType::Double}},
            std::vector<std::vector<reng::Value>>{{1, 1500.0}, {2, 20.5}}));
    }
    void TearDown() override {
        text::CMLFileDialog::SetRunner({});
        CExportFileDialog::SetRunner({});
    }

    // Answers each modal window as it comes up with the first handler that takes it.
    void Answer(std::vector<std::function<bool(QWidget*)>> handlers) {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, handlers, this]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last) return;
            for (const auto& h : handlers) {
                if (h(modal)) {
                    m_last = modal;
                    m_seen.push_back(modal->metaObject()->className());
                    return;
                }
            }
        });
        timer->start(20);
        m_timer = timer;
    }

    std::shared_ptr<reng::Report> m_report;
    QTemporaryDir m_dir;
    QWidget* m_last = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<std::string> m_seen;
    exporttest::RecordingBoxes m_boxes;
};

TEST_F(ExportUiTest, CsvThroughTheDialogsIntoTheChosenFile) {
    const QString path = QDir(m_dir.path()).filePath("ports.csv");
    text::CMLFileDialog::SetRunner([&](text::CMLFileDialog& d) {
        m_seen.push_back("save " + d.GetPathName());
        d.SetFileName(path.toStdString());
        return 1;
    });
    Answer({[](QWidget* w) {
                auto* d = qobject_cast<CReportExportDlg*>(w);
                if (!d) return false;
                d->FormatList()->setCurrentIndex(2);       // comma-separated values
                d->DestinationList()->setCurrentIndex(1);  // disk file
                d->accept();
                return true;
            },
            [](QWidget* w) {
                auto* d = qobject_cast<CNumberDateFormatDlg*>(w);
                if (!d) return false;
                d->NumberBox()->setChecked(true);
                d->accept();
                return true;
            }});
    RunReportExport(nullptr, m_report.get(), "/opt/Reports/port_usage3.rpt", m_boxes);
    delete m_timer;
    EXPECT_EQ(m_seen, (std::vector<std::string>{"reports::exporting::CReportExportDlg",
                                                "reports::exporting::CNumberDateFormatDlg", "save port_usage3.csv"}));
    EXPECT_TRUE(m_boxes.shown.empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "1,\"1,500.00\"\r\n2,20.50\r\n");
}

TEST_F(ExportUiTest, XmlThroughItsOwnSaveDialog) {
    {
        // The last choice is remembered: the dialog opens on XML to a disk file.
        CReportExportDlgLogic logic;
        logic.Open();
        logic.SelectFormat(static_cast<int>(logic.Formats().size()) - 1);
        logic.SelectDestination(1);
        logic.Ok();
    }
    Answer({[](QWidget* w) {
                auto* d = qobject_cast<CReportExportDlg*>(w);
                if (!d) return false;
                EXPECT_EQ(d->FormatList()->currentData().toInt(), fmt::kXml);
                d->accept();
                return true;
            },
            [this](QWidget* w) {
                auto* d = qobject_cast<ExportFileDialogWidget*>(w);
                if (!d) return false;
                d->SetCurrentFolder(m_dir.path());
                d->BaseNameEdit()->setText("ports.xml");
                d->accept();
                return true;
            }});
    RunReportExport(nullptr, m_report.get(), "port_usage3.rpt", m_boxes);
    delete m_timer;
    EXPECT_EQ(m_seen.size(), 2u);
    QFile file(QDir(m_dir.path()).filePath("ports.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(GetExportDirectory(), m_dir.path().toStdString());
}

}  // namespace
