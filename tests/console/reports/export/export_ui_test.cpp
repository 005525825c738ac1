// The viewer's export command with the real dialogs, driven offscreen: the
// choice in the export dialog, the option dialog and the save dialog lead
// to the written file.
#include "console/reports/export/export_dialog_logic.h"
#include "console/reports/qt/export_dialogs.h"
#include "console/reports/qt/export_file_dialogs_qt.h"
#include "console/reports/qt/export_ui_qt.h"
#include "export_test_support.h"
#include "outside/reportengine/report_engine.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/vmlog.h"
#include "tests/support/read_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

namespace {

using namespace reports::exporting;

// The ODBC driver manager reads its settings once per process: the data
// sources of these tests are set up before any test runs. "Calls DB" is a
// SQLite database; "No Driver" names a driver that is not installed.
constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
// The files and variables are set in the constructor, so creating the one object below is all the
// set-up ODBC needs. The folder is a member, so it lasts as long as the object and is removed with
// it.
struct OdbcSources {
    QTemporaryDir dir;
    OdbcSources() {
        // Kept mapped so that the leak checker can name the installer
        // library's settings cache.
        ::dlopen(kSqliteDriver, RTLD_NOW | RTLD_NODELETE);
        ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        // The section name is what a data source refers to: "Driver=SQLite3" in odbc.ini is looked
        // up here, and "Driver=Missing" finds no section.
        Write("odbcinst.ini", std::string("[SQLite3]\nDriver=") + kSqliteDriver + "\n");
        // Both sources name the same database file, so they differ only in whether their driver
        // can be found. ODBCSYSINI below takes the folder that holds odbcinst.ini, while ODBCINI
        // takes the path of the file itself.
        Write("odbc.ini", "[Calls DB]\nDriver=SQLite3\nDatabase=" + Database() +
                              "\n[No Driver]\nDriver=Missing\nDatabase=" + Database() + "\n");
        ::setenv("ODBCSYSINI", dir.path().toLocal8Bit().constData(), 1);
        ::setenv("ODBCINI", dir.filePath("odbc.ini").toLocal8Bit().constData(), 1);
    }
    // Only names the file. Nothing in this set-up creates it, so it first appears when an export
    // connects through the driver.
    std::string Database() const { return dir.filePath("calls.db").toStdString(); }
    void Write(const char* name, const std::string& text) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly)) file.write(text.c_str());
    }
};
// A namespace-scope object is constructed before main, and therefore before any test can make the
// driver manager read its settings.
const OdbcSources g_odbc;

// Returns one string per row with the columns joined by '|', such as "1|1500.0". A failure to open
// or prepare becomes a single "error: ..." row, so a comparison that fails prints the reason.
QStringList SqliteRows(const std::string& path, const char* sql) {
    QStringList rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    // Opened read-only, so a missing database is reported as an error and not created empty. The
    // statement is prepared only if the open succeeded.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList values;
            // A NULL column gives a null pointer, which fromUtf8 turns into an empty string, so
            // NULL and empty text look alike in the result.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            rows << values.join('|');
        }
    } else {
        rows << QString("error: ") + sqlite3_errmsg(db);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one. Finalizing the null statement left by a failed open or prepare does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The object names matter beyond the layout: the ODBC test reads IdField and AmountField back as
// column names. The thousands separator and two decimals of AmountField are what the CSV test
// expects to see in its file.
const char* kUiTemplate = R"({"format": "reng-template", "version": 1, "name": "Ports",
  "page": {"size": [300, 150], "margins": [20, 20, 20, 20]},
  "tables": [{"name": "T", "fields": [{"name": "Id", "type": "integer"}, {"name": "Amount", "type": "number"}]}],
  "areas": [{"kind": "details", "sections": [{"height": 20, "objects": [
    {"type": "field", "name": "IdField", "rect": [0, 0, 30, 14], "value": "{T.Id}"},
    {"type": "field", "name": "AmountField", "rect": [40, 0, 120, 14], "value": "{T.Amount}",
     "format": {"thousands": true, "decimals": 2}}]}]}]})";

// Runs an export that blocks in modal dialogs and answers them from a timer. A test calls Answer
// first, then RunReportExport, then deletes m_timer, and afterwards checks m_seen, m_boxes and the
// written files.
class ExportUiTest : public exporttest::ExportTest {
protected:
    // The base set-up comes first because it creates the application object and starts the
    // language engine, which the dialogs and the timer of Answer depend on.
    void SetUp() override {
        exporttest::ExportTest::SetUp();
        m_report = reng::Application().OpenReportFromText(kUiTemplate, "ports.rpt");
        // The two rows are held in memory, so no test needs a database to read from. The amounts
        // are chosen to show formatting: 1500.0 needs a thousands separator and 20.5 a second
        // decimal.
        m_report->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{{"Id", reng::FieldType::Integer},
                                                       {"Amount", reng::FieldType::Double}},
            std::vector<std::vector<reng::Value>>{{1, 1500.0}, {2, 20.5}}));
    }
    // The runners are shared by the whole process. The one in the CSV test captures its locals by
    // reference, so it must not stay set once that test is over.
    void TearDown() override {
        text::CMLFileDialog::SetRunner({});
        CExportFileDialog::SetRunner({});
    }

    // Answers each modal window as it comes up with the first handler that takes it.
    void Answer(std::vector<std::function<bool(QWidget*)>> handlers) {
        // The timer must exist before the export starts: the dialogs block the test in their own
        // event loops, and its ticks run inside those loops. It belongs to the application, not to
        // the fixture, and captures the fixture, so each test deletes it after the export. The
        // handlers are copied, so temporaries may be passed.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [handlers, this]() {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer keeps ticking while an answered window is still up, and m_last stops that
            // window from being answered twice.
            if (!modal || modal == m_last) return;
            // A window that no handler takes stays open and is offered again at each tick, so the
            // export does not return. A new dialog on the export path needs a handler here.
            for (const auto& h : handlers) {
                if (h(modal)) {
                    m_last = modal;
                    // The window still exists after its handler accepted it, since accept() only
                    // hides it and ends its event loop. The class name includes the namespace, as
                    // in "reports::exporting::CReportExportDlg".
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
    // Compared by address only and never dereferenced. Tests that export more than once reset it,
    // because a new dialog may get the address of an earlier one.
    QWidget* m_last = nullptr;
    // Points to the timer of the latest Answer call. The test deletes it, which also detaches it
    // from the application.
    QTimer* m_timer = nullptr;
    // The class names of the answered windows in order. The CSV test adds its save dialog here
    // too, so the one list shows the whole sequence.
    std::vector<std::string> m_seen;
    exporttest::RecordingBoxes m_boxes;
};

TEST_F(ExportUiTest, CsvThroughTheDialogsIntoTheChosenFile) {
    const QString path = QDir(m_dir.path()).filePath("ports.csv");
    // This runner takes the place of the save dialog, so no window comes up for it. It notes the
    // proposed name, puts in the test's path and returns 1 for OK. From
    // "/opt/Reports/port_usage3.rpt" the proposal is "port_usage3.csv": folder dropped, extension
    // replaced.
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
                // With this box checked the numbers are written in the report's own format, which
                // gives 1,500.00 and 20.50 in the file.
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
    // 1500.0 becomes 1,500.00 and is quoted because it contains the separator; 20.50 has no comma
    // and stays bare. Lines end in CR LF, the last one included.
    EXPECT_EQ(file.readAll(), "1,\"1,500.00\"\r\n2,20.50\r\n");
}

TEST_F(ExportUiTest, XmlThroughItsOwnSaveDialog) {
    {
        // The last choice is remembered: the dialog opens on XML to a disk file.
        CReportExportDlgLogic logic;
        // The logic class works without a window. Ok() is what stores the choice, so it comes
        // after both selections, and the object can go before the real dialog opens.
        logic.Open();
        logic.SelectFormat(static_cast<int>(logic.Formats().size()) - 1);
        logic.SelectDestination(1);
        logic.Ok();
    }
    Answer({[](QWidget* w) {
                auto* d = qobject_cast<CReportExportDlg*>(w);
                if (!d) return false;
                // The list entries carry the format code as their data, so this check does not
                // depend on the list order or the language. EXPECT is used since ASSERT cannot
                // leave a function that returns bool, and the dialog must still be closed.
                EXPECT_EQ(d->FormatList()->currentData().toInt(), fmt::kXml);
                d->accept();
                return true;
            },
            [this](QWidget* w) {
                auto* d = qobject_cast<ExportFileDialogWidget*>(w);
                if (!d) return false;
                // The folder is set on its own and the field gets a bare name, so the file path is
                // made from the two. The name already has its extension.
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
    // A successful save leaves its folder behind as the export directory.
    EXPECT_EQ(GetExportDirectory(), m_dir.path().toStdString());
}

// Runs a reader of the installed tools on a file; its exit code and output
// (empty optional: the tool is not installed).
std::optional<std::pair<int, QString>> RunExportReader(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
    QProcess p;
    // The readers complain on the error channel; merged, the complaints land in the returned text,
    // so an empty text means a silent run.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The wait also fails for a program that could not be started, so -1 covers that case as well
    // as the minute running out.
    if (!p.waitForFinished(60000)) return std::pair<int, QString>(-1, "timed out");
    return std::pair<int, QString>(p.exitCode(), QString::fromUtf8(p.readAll()));
}

// Types the text into the file name field of the export's save dialog, as a
// user does (the field has the focus; its text selected first), and presses
// Enter.
void TypeExportFileName(ExportFileDialogWidget* d, const QString& text) {
    // Without an active window focusWidget() returns nothing, even if a field was given the focus.
    d->activateWindow();
    QApplication::setActiveWindow(d);
    d->BaseNameEdit()->setFocus();
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, d->BaseNameEdit());
    // Falls back to the field itself, so a focus failure is reported once above and the keys still
    // have a widget to go to.
    if (!focused) focused = d->BaseNameEdit();
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused, text);
    QTest::keyClick(focused, Qt::Key_Return);
}

// The dialog tells where the files go and what they are; a path typed as the
// file name is taken, its folder's absence said; a name without extension
// gets the format's; the XML comes with the DTD it names, and both, as the
// HTML pages, read in xmllint.
TEST_F(ExportUiTest, TheMarkupSaveDialogsWriteWhatTheirNoteSays) {
    // Only "sub" is created; "missing" is just a path, used to provoke the message about an absent
    // folder.
    QDir(m_dir.path()).mkpath("sub");
    const QString sub = QDir(m_dir.path()).filePath("sub");
    const QString missing = QDir(m_dir.path()).filePath("missing");
    for (const bool html : {false, true}) {
        {
            CReportExportDlgLogic logic;
            logic.Open();
            const auto& formats = logic.Formats();
            int index = static_cast<int>(formats.size()) - 1;  // XML is the last
            // For XML the condition is false at once and the index stays on the last entry; for
            // HTML the loop looks for the entry by its code.
            for (size_t i = 0; html && i < formats.size(); ++i)
                if (formats[i].code == fmt::kHtml4) index = static_cast<int>(i);
            logic.SelectFormat(index);
            logic.SelectDestination(1);
            logic.Ok();
        }
        // Clears what the previous pass left, so that the counts below are for one export and the
        // new dialogs are not mistaken for one already answered.
        m_last = nullptr;
        m_seen.clear();
        m_boxes.shown.clear();
        QString note;
        Answer({[](QWidget* w) {
                    auto* d = qobject_cast<CReportExportDlg*>(w);
                    if (!d) return false;
                    d->accept();
                    return true;
                },
                [&, html](QWidget* w) {
                    auto* d = qobject_cast<ExportFileDialogWidget*>(w);
                    if (!d) return false;
                    // The text is copied out here because the dialog no longer exists when the
                    // note is checked after the export.
                    for (QLabel* label : d->findChildren<QLabel*>())
                        if (label->text().startsWith("Note:")) note = label->text();
                    // The file name field is labelled as the base name of the files.
                    auto* nameLabel = d->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
                    EXPECT_TRUE(nameLabel && nameLabel->isVisible());
                    if (nameLabel)
                        EXPECT_EQ(nameLabel->text().toStdString(),
                                  text::GetSectionText(html ? "REPORTS.ExportOptHTML" : "REPORTS.ExportOptXML",
                                                       html ? "IDOptBaseName" : "IDOptXMLBaseName"));
                    // Both passes start from the same folder, although the XML pass leaves "sub"
                    // as the export directory.
                    d->SetCurrentFolder(m_dir.path());
                    // A folder that does not exist: said, and the dialog stays.
                    TypeExportFileName(d, missing + "/ports");
                    EXPECT_TRUE(d->isVisible());
                    // The message names the folder only, without the typed "ports". The recording
                    // service answers at once, so no further window opens and the handler can go
                    // on typing.
                    EXPECT_EQ(m_boxes.Texts(),
                              std::vector<std::string>{text::FormatSectionText("REPORTS.ExportOpt", "IDOptNoFolder",
                                                                               {missing.toStdString()})});
                    // HTML gets a bare name, which must land in the folder set above and shows
                    // that the refused path did not change it. XML gets a full path, which moves
                    // the export to "sub".
                    if (html) {
                        d->SeparateBox()->setChecked(true);
                        TypeExportFileName(d, "ports");
                    } else {
                        TypeExportFileName(d, sub + "/ports");
                    }
                    return true;
                }});
        RunReportExport(nullptr, m_report.get(), "ports.rpt", m_boxes);
        delete m_timer;
        EXPECT_EQ(m_seen.size(), 2u);
        // Still the one message about the missing folder: the second name was accepted without
        // comment.
        EXPECT_EQ(m_boxes.shown.size(), 1u);
        if (html) {
            EXPECT_TRUE(note.contains("report2.html")) << note.toStdString();
            EXPECT_TRUE(note.contains("not used")) << note.toStdString();
            const QString page = QDir(m_dir.path()).filePath("ports.html");
            ASSERT_TRUE(QFile::exists(page)) << QDir(m_dir.path()).entryList().join(' ').toStdString();
            // The extension is added to the name; no file is left under the bare name.
            EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath("ports")));
            const auto read = RunExportReader("xmllint", {"--html", "--noout", page});
            // The skip leaves the whole test and not just this pass, so the checks that need no
            // tool come before it.
            if (!read) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
            EXPECT_EQ(read->first, 0) << read->second.toStdString();
            EXPECT_EQ(read->second, "") << "no complaint about the page";
        } else {
            EXPECT_TRUE(note.contains(".dtd")) << note.toStdString();
            EXPECT_TRUE(note.contains("not used")) << note.toStdString();
            EXPECT_EQ(GetExportDirectory(), sub.toStdString());
            const QString xml = QDir(sub).filePath("ports.xml");
            ASSERT_TRUE(QFile::exists(xml));
            ASSERT_TRUE(QFile::exists(QDir(sub).filePath("ports.dtd")));
            // The document is valid against the DTD it names, which lies beside it.
            const auto read = RunExportReader("xmllint", {"--valid", "--noout", xml});
            if (!read) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
            EXPECT_EQ(read->first, 0) << read->second.toStdString();
            EXPECT_EQ(read->second, "");
            // XPath counts from 1, so this is the Id of the second row, 2. The trim below removes
            // the line end that xmllint prints after the value.
            const auto fields = RunExportReader("xmllint", {"--xpath", "string(//Record[2]/Field[1])", xml});
            ASSERT_TRUE(fields);
            EXPECT_EQ(fields->second.trimmed(), "2");
        }
    }
}

// The HTML save dialog shows its page range whole, at the size it opens
// with: the user clicks "Pages", types a range backwards and is told so.
TEST_F(ExportUiTest, TheHtmlPageRangeCanBeSeenAndChosen) {
    {
        CReportExportDlgLogic logic;
        logic.Open();
        const auto& formats = logic.Formats();
        for (size_t i = 0; i < formats.size(); ++i)
            if (formats[i].code == fmt::kHtml) logic.SelectFormat(static_cast<int>(i));
        logic.SelectDestination(1);
        logic.Ok();
    }
    // The checks sit inside the handler; without this flag the test would pass even if the save
    // dialog never came up.
    bool seen = false;
    Answer({[](QWidget* w) {
                auto* d = qobject_cast<CReportExportDlg*>(w);
                if (!d) return false;
                d->accept();
                return true;
            },
            [&](QWidget* w) {
                auto* d = qobject_cast<ExportFileDialogWidget*>(w);
                if (!d) return false;
                seen = true;
                QRadioButton* pages = nullptr;
                // The button is found by its text in the language file, the same source the dialog
                // is expected to use.
                for (QRadioButton* r : d->findChildren<QRadioButton*>())
                    if (r->text() == QString::fromStdString(text::GetSectionText("REPORTS.ExportOptHTML",
                                                                                 "IDOptHTMLRangePage")))
                        pages = r;
                EXPECT_TRUE(pages);
                if (!pages) {
                    // The dialog has to be closed even though the check failed, or the export
                    // would wait for ever.
                    d->reject();
                    return true;
                }
                // A squeezed or clipped control still counts as visible, so its height is compared
                // with the least it needs and its unclipped region must not be empty.
                for (QWidget* c : {static_cast<QWidget*>(pages), static_cast<QWidget*>(d->FirstEdit()),
                                   static_cast<QWidget*>(d->LastEdit())}) {
                    EXPECT_TRUE(c->isVisible());
                    EXPECT_GE(c->height(), c->minimumSizeHint().height()) << "squeezed out of sight";
                    EXPECT_FALSE(c->visibleRegion().isEmpty());
                }
                // The click goes near the left edge, on the round mark: a button wider than its
                // text does not react to clicks beyond the text.
                QTest::mouseClick(pages, Qt::LeftButton, {}, QPoint(4, pages->height() / 2));
                EXPECT_TRUE(pages->isChecked());
                EXPECT_TRUE(d->FirstEdit()->isEnabled());
                // Gives the range 5 to 3. Ctrl+A selects what the field holds, so the digit
                // replaces it and is not appended.
                for (const auto& [edit, digits] : {std::pair{d->FirstEdit(), "5"}, std::pair{d->LastEdit(), "3"}}) {
                    QTest::mouseClick(edit, Qt::LeftButton);
                    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(edit, digits);
                }
                TypeExportFileName(d, "ports");
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Invalid Page Range."});
                // The refused range keeps the dialog open, so it is cancelled to let the export
                // return; no file may come of it.
                d->reject();
                return true;
            }});
    RunReportExport(nullptr, m_report.get(), "ports.rpt", m_boxes);
    delete m_timer;
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath("ports.html")));
}

}  // namespace

namespace {

// Picks the entry of the format list with that text, checks that it leaves
// the destination list out of use, and ends the dialog with OK.
std::function<bool(QWidget*)> ChooseFormat(const QString& text) {
    // The text is captured by value, because the handler runs later, from the timer, when the
    // argument may be gone.
    return [text](QWidget* w) {
        auto* d = qobject_cast<CReportExportDlg*>(w);
        if (!d) return false;
        // findText gives -1 for an entry that is not there. The check reports it, and the dialog
        // is still ended so that the export returns.
        const int index = d->FormatList()->findText(text);
        EXPECT_GE(index, 0) << text.toStdString();
        d->FormatList()->setCurrentIndex(index);
        EXPECT_FALSE(d->DestinationList()->isEnabled());
        d->accept();
        return true;
    };
}

TEST_F(ExportUiTest, OdbcThroughTheDialogIntoTheChosenDataSource) {
    if (!QFile::exists(kSqliteDriver)) GTEST_SKIP() << "libsqliteodbc is not installed";
    SetOdbcSourceLister({});  // the driver manager's own list
    Answer({ChooseFormat("ODBC - Calls DB")});
    RunReportExport(nullptr, m_report.get(), "port_usage3.rpt", m_boxes);
    delete m_timer;
    // A single window: the format entry already names the data source, so neither options nor a
    // file are asked for.
    EXPECT_EQ(m_seen, std::vector<std::string>{"reports::exporting::CReportExportDlg"});
    // The text after << is evaluated only when the check fails, that is when there is at least one
    // message, so front() is not called on an empty list.
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().front();
    // The values arrive as plain numbers, 1500.0 and not 1,500.00. The table is called ports
    // although the export was given port_usage3.rpt. ORDER BY makes the comparison independent of
    // the stored order.
    EXPECT_EQ(SqliteRows(g_odbc.Database(), "SELECT IdField, AmountField FROM ports ORDER BY IdField"),
              (QStringList{"1|1500.0", "2|20.5"}));
}

TEST_F(ExportUiTest, OdbcIntoASourceThatCannotBeOpenedSaysWhy) {
    if (!QFile::exists(kSqliteDriver)) GTEST_SKIP() << "libsqliteodbc is not installed";
    struct Case {
        const char* name;
        std::vector<OdbcDataSourceEntry> listed;  // empty: the driver manager's own list
        const char* source;
        const char* reason;
    };
    // "Gone" is offered by a lister of the test but has no section in odbc.ini. "No Driver" has a
    // section, so the driver manager lists it itself, but its driver is not in odbcinst.ini.
    const Case cases[] = {
        {"a data source removed after the dialog listed it", {{"Gone", ""}}, "Gone", "not found"},
        {"a data source whose driver is not installed", {}, "No Driver", "No Driver"},
    };
    // The log may already be open from elsewhere in the process, and then it is used as it is. If
    // it cannot be opened, the messages are still checked and only the log part is left out.
    const bool logOpened = g_log.IsOpen() || g_log.Open() == 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOdbcSourceLister({});
        // The list is copied into the lister, which therefore stays valid even if an ASSERT below
        // leaves the test before the lister is reset.
        if (!c.listed.empty()) SetOdbcSourceLister([listed = c.listed] { return listed; });
        m_boxes.shown.clear();
        m_last = nullptr;
        m_seen.clear();
        Answer({ChooseFormat(QString("ODBC - ") + c.source)});
        RunReportExport(nullptr, m_report.get(), "port_usage3.rpt", m_boxes);
        delete m_timer;
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        const std::string& message = m_boxes.shown[0].first;
        EXPECT_NE(message.find(std::string("data source \"") + c.source + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    SetOdbcSourceLister({});
    // Each failure left its line in the communication log.
    if (!logOpened) return;
    // The path is asked for while the log is open, and the log is closed before the file is read
    // so that all its lines have been written.
    const std::string logPath = g_log.GetFilePath();
    g_log.Close();
    const std::string log = testsupport::ReadFileText(logPath);
    for (const char* source : {"Gone", "No Driver"})
        EXPECT_NE(log.find(std::string("*** Report export: ") + "The report cannot be exported into the data source \"" + source),
                  std::string::npos)
            << source;
}

}  // namespace
