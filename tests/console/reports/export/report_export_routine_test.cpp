// The export routine: which dialogs each format asks in which order, what
// it hands the renderer, the default file name and the remembered folder,
// cancel at every step, and the one failure text; then whole exports into
// files through the renderer.
#include "console/reports/export/export_dialog_logic.h"
#include "console/reports/export/report_export_routine.h"
#include "console/common/registry_profile.h"
#include "console/text/text_lookup.h"
#include "export_test_support.h"
#include "outside/reportengine/export/report_export.h"
#include "outside/reportengine/export/export_data.h"
#include "outside/reportengine/report_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

namespace {

using namespace reports::exporting;

// There is one details section with two fields and no header, so a text export holds one line for
// each data row and nothing else.
const char* kTemplate = R"({"format": "reng-template", "version": 1, "name": "Ports",
  "page": {"size": [300, 150], "margins": [20, 20, 20, 20]},
  "tables": [{"name": "T", "fields": [{"name": "Id", "type": "integer"}, {"name": "Name", "type": "text"}]}],
  "areas": [{"kind": "details", "sections": [{"height": 20, "objects": [
    {"type": "field", "name": "IdField", "rect": [0, 0, 30, 14], "value": "{T.Id}"},
    {"type": "field", "name": "NameField", "rect": [40, 0, 120, 14], "value": "{T.Name}"}]}]}]})";

// The expected text comes from the same text table the program uses, so the checks don't depend on
// its wording.
std::string ErrorText() {
    return text::GetSectionText("REPORTS.Errors", "IDErrorAnonymous");
}

// Answers the routine's dialogs from a script and records what was asked.
struct ScriptedUi : ExportUi {
    // By default every dialog is confirmed with default values, except the two that ask for a
    // file: those cancel until a test gives a path. In the optional members an empty value means
    // cancel.
    ExportChoice choice;
    bool exportDialogOk = true;
    std::optional<CharSepValues> charSep = CharSepValues();
    std::optional<NumberDateFormat> numberDate = NumberDateFormat();
    std::optional<PageRangeChoice> pageRange = PageRangeChoice();
    std::optional<FormatOptions> formatOptions = FormatOptions();
    std::optional<LinesPerPage> linesPerPage = LinesPerPage();
    std::optional<std::string> savePath;  // nothing: cancel
    std::optional<std::string> exportFilePath;
    // Holds one name for each dialog in the order of the calls. Tests compare the whole list, so
    // an extra, missing or swapped dialog fails.
    std::vector<std::string> asked;
    std::vector<std::string> messages;
    // What the save dialog showed.
    std::string saveProposal;
    std::string saveFilter;
    std::string saveExtension;

    // The dialog is recorded before the answer is looked at, so a cancelled dialog shows up in the
    // list too. On cancel the caller's fields stay as they were.
    template <typename T>
    bool Answer(const char* name, const std::optional<T>& answer, T& fields) {
        asked.push_back(name);
        if (!answer) return false;
        fields = *answer;
        return true;
    }
    bool RunExportDialog(ExportChoice& c) override {
        asked.push_back("export");
        // The choice is filled in even when the dialog is cancelled, so the routine has to go by
        // the return value.
        c = choice;
        return exportDialogOk;
    }
    bool RunCharSepValues(CharSepValues& f) override { return Answer("charsep", charSep, f); }
    bool RunNumberDateFormat(NumberDateFormat& f) override { return Answer("numberdate", numberDate, f); }
    bool RunExportOptions(PageRangeChoice& f) override { return Answer("pagerange", pageRange, f); }
    bool RunFormatOptions(FormatOptions& f) override { return Answer("formatoptions", formatOptions, f); }
    bool RunLinesPerPage(LinesPerPage& f) override { return Answer("lines", linesPerPage, f); }
    bool RunSaveDialog(text::CMLFileDialog& dialog) override {
        asked.push_back("save");
        // These three are read before the scripted path is set, so they hold what the routine
        // prepared and not the test's answer.
        saveProposal = dialog.GetPathName();
        saveExtension = dialog.DefaultExtension();
        // A dialog without filters is recorded as an empty text, because reading the first element
        // of an empty list would be undefined.
        saveFilter = dialog.Filters().empty() ? "" : dialog.Filters()[0].text;
        if (!savePath) return false;
        dialog.SetFileName(*savePath);
        return true;
    }
    bool RunExportFileDialog(CExportFileDialog& dialog) override {
        // HTML and XML share this dialog class; the dialog itself tells which of the two the
        // routine has set up.
        asked.push_back(dialog.IsHtml() ? "htmlfile" : "xmlfile");
        saveProposal = dialog.GetPathName();
        // The function passed to DoModal plays the user and returns the button: 1 for OK, 2 for
        // cancel. The path is set only on OK.
        return dialog.DoModal([this](CExportFileDialog& d) {
            if (!exportFilePath) return 2;
            d.SetFileName(*exportFilePath);
            return 1;
        }) == 1;
    }
    void ShowMessage(const std::string& text, uint32_t type) override {
        messages.push_back(text);
        // The box type is checked here once, which covers the messages of all tests in this
        // fixture.
        EXPECT_EQ(type, radurad::mb::kOk) << "an OK button and no icon";
    }
};

class ExportRoutine : public exporttest::ExportTest {
protected:
    void SetUp() override {
        exporttest::ExportTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(m_dir.isValid());
        m_report = reng::Application().OpenReportFromText(kTemplate, "ports.rpt");
        // The third name holds a comma and quotation marks, the characters that need care in a
        // separated text file.
        m_report->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{{"Id", reng::FieldType::Integer},
                                                       {"Name", reng::FieldType::Text}},
            std::vector<std::vector<reng::Value>>{{1, "Reception"}, {2, "Warehouse"}, {3, "Night, \"late\""}}));
    }
    // The opener is set for the whole process, and one test installs a function that refers to its
    // own local list. Resetting it here keeps that function from being called after the list is
    // gone.
    void TearDown() override { reng::SetDocumentOpener({}); }

    std::string Path(const std::string& name) const {
        return QDir(m_dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // Runs the export command with the choice; the renderer's call is
    // watched (and then run) when `watch` is set.
    void Run(int32_t format, int32_t destination, bool watch = true) {
        // The format and destination are the user's choice in the first dialog; the remaining
        // answers must already be in m_ui.
        m_ui.choice = {format, destination, "format text", "destination text"};
        // Each run gets a new routine, so what carries over between runs is stored outside it,
        // such as the remembered folder.
        CReportExportRoutine routine(m_report.get(), m_reportFile, m_ui);
        // The options are copied, so tests can examine them after the routine has ended. Without
        // the watch the renderer's own exporters are used.
        if (watch) routine.SetEngineExport([this](const reng::ExportOptions& o) { m_exported.push_back(o); });
        routine.ExportReport();
    }

    std::string RememberedFolder() const {
        return radurad::CRegistryProfile(kViewerKeyPath).GetProfileString(kViewerSection, kExportDirValue, "<none>");
    }

    // The folder and the files in it are deleted together with the fixture.
    QTemporaryDir m_dir;
    std::shared_ptr<reng::Report> m_report;
    // The file need not exist; its path supplies the default export name, "port_usage3" plus the
    // format's extension.
    std::string m_reportFile = "/opt/vp/Reports/port_usage3.rpt";
    ScriptedUi m_ui;
    std::vector<reng::ExportOptions> m_exported;
};

using Steps = std::vector<std::string>;

// Each format asks its own dialogs in its order, then the renderer gets the
// format's options.
TEST_F(ExportRoutine, EachFormatAsksItsDialogsAndSetsItsOptions) {
    // The script changes the default answers before the run and the check looks at the options
    // afterwards. Either may be empty, and the loop tests for that, because calling an empty
    // std::function throws.
    struct Case {
        int32_t format;
        Steps steps;
        std::function<void(ScriptedUi&)> script;
        std::function<void(const reng::ExportOptions&)> check;
    };
    const std::vector<Case> cases = {
        {31,
         {"export", "pagerange", "save"},
         [](ScriptedUi& ui) {
             // The scripted range of pages 2 to 5 arrives unchanged in the PDF options. The next
             // case leaves the default answer, which means all pages.
             ui.pageRange = PageRangeChoice{2, 5, true};
         },
         [](const reng::ExportOptions& o) {
             EXPECT_FALSE(o.pdfAllPages);
             EXPECT_EQ(o.pdfFirstPage, 2);
             EXPECT_EQ(o.pdfLastPage, 5);
         }},
        {31, {"export", "pagerange", "save"}, {}, [](const reng::ExportOptions& o) { EXPECT_TRUE(o.pdfAllPages); }},
        {4,
         {"export", "pagerange", "save"},
         [](ScriptedUi& ui) {
             ui.pageRange = PageRangeChoice{3, 4, true};
         },
         [](const reng::ExportOptions& o) {
             EXPECT_FALSE(o.rtfAllPages);
             EXPECT_EQ(o.rtfFirstPage, 3);
             EXPECT_EQ(o.rtfLastPage, 4);
             // The page range goes into the fields of the chosen format only: the RTF range is 3
             // to 4 while the PDF fields still say all pages.
             EXPECT_TRUE(o.pdfAllPages);
         }},
        {6,
         {"export", "numberdate", "save"},
         [](ScriptedUi& ui) {
             // The first value is the date setting and the second the number setting, the reverse
             // of the order in the type's name.
             ui.numberDate = NumberDateFormat{true, false};
         },
         [](const reng::ExportOptions& o) {
             EXPECT_TRUE(o.useReportDateFormat);
             EXPECT_FALSE(o.useReportNumberFormat);
         }},
        {9,
         {"export", "save"},
         [](ScriptedUi& ui) {
             // Format 9 does not ask this dialog, so the scripted answer must not reach the
             // options.
             ui.numberDate = NumberDateFormat{true, true};
         },
         [](const reng::ExportOptions& o) { EXPECT_FALSE(o.useReportDateFormat); }},
        {7,
         {"export", "charsep", "numberdate", "save"},
         [](ScriptedUi& ui) {
             // The first value is the string delimiter and the second the field separator, which
             // may be longer than one character.
             ui.charSep = CharSepValues{"'", ";;"};
             ui.numberDate = NumberDateFormat{false, true};
         },
         [](const reng::ExportOptions& o) {
             EXPECT_EQ(o.fieldSeparator, ";;");
             EXPECT_EQ(o.stringDelimiter, "'");
             EXPECT_TRUE(o.useReportNumberFormat);
         }},
        {10,
         {"export", "lines", "save"},
         [](ScriptedUi& ui) { ui.linesPerPage = LinesPerPage{0}; },
         [](const reng::ExportOptions& o) { EXPECT_EQ(o.linesPerPage, 0); }},
        {5, {"export", "numberdate", "save"}, {}, {}},
        {2, {"export", "numberdate", "save"}, {}, {}},
        {3, {"export", "numberdate", "save"}, {}, {}},
        {8, {"export", "save"}, {}, {}},
        {1, {"export", "save"}, {}, {}},
        {33, {"export", "save"}, {}, {}},
        {34, {"export", "save"}, {}, {}},
        {24,
         {"export", "htmlfile"},
         [](ScriptedUi& ui) { ui.exportFilePath = "/tmp/x/ports.html"; },
         [](const reng::ExportOptions& o) {
             // The path chosen in the HTML dialog is passed on twice, as the HTML name and as the
             // disk file name, and both must agree.
             EXPECT_EQ(o.htmlFileName, "/tmp/x/ports.html");
             EXPECT_EQ(o.diskFileName, "/tmp/x/ports.html");
             EXPECT_EQ(o.separateHtmlPages, 0);
             EXPECT_EQ(o.htmlPageNavigator, 0);
         }},
        {36,
         {"export", "xmlfile"},
         [](ScriptedUi& ui) { ui.exportFilePath = "/tmp/x/ports.xml"; },
         [](const reng::ExportOptions& o) {
             EXPECT_TRUE(o.xmlFlag);
             EXPECT_EQ(o.xmlFileName, "/tmp/x/ports.xml");
         }},
    };
    for (const Case& c : cases) {
        m_ui = ScriptedUi();
        // The path is set before the script runs, so a script could replace it. Without a path the
        // save dialog would cancel and nothing would be exported.
        m_ui.savePath = Path("out.file");
        m_exported.clear();
        if (c.script) c.script(m_ui);
        Run(c.format, dest::kDiskFile);
        EXPECT_EQ(m_ui.asked, c.steps) << c.format;
        // This has to be a fatal check, because the lines below read the first element.
        ASSERT_EQ(m_exported.size(), 1u) << c.format;
        EXPECT_EQ(m_exported[0].formatType, c.format);
        EXPECT_EQ(m_exported[0].destinationType, dest::kDiskFile);
        // Formats 24 and 36 take their name from their own file dialog and never see the save
        // path.
        if (c.format != 24 && c.format != 36) EXPECT_EQ(m_exported[0].diskFileName, Path("out.file"));
        if (c.check) c.check(m_exported[0]);
        EXPECT_TRUE(m_ui.messages.empty()) << c.format;
    }
}

// Spreadsheet and word-processor formats are offered, but the renderer
// writes none of them: after their dialogs the user gets the failure text.
// The older spreadsheet versions and the word-processor format ask their
// dialogs and write their files: the spreadsheets as compound documents, the
// word-processor document as rich text.
TEST_F(ExportRoutine, OlderSpreadsheetsAndTheWordProcessorFormatWriteTheirFiles) {
    // The runs below go without the watch, so real exporters must be registered to write the
    // files.
    reng::RegisterBuiltInExporters();
    struct Case {
        int32_t format;
        Steps steps;
        const char* filter;
        const char* file;
        QByteArray start;
    };
    // Only the first bytes of each file are compared: this marker for the spreadsheets and the RTF
    // opening for the word-processor format.
    const QByteArray compound = QByteArray::fromHex("D0CF11E0A1B11AE1");
    // Formats 22 and 28 ask for the layout options while 21 and 27 do not, although each pair
    // shares its filter text and extension.
    const std::vector<Case> cases = {
        {21, {"export", "save"}, "Spreadsheet 5.0 (*.xls)", "sheet21.xls", compound},
        {22, {"export", "formatoptions", "save"}, "Spreadsheet 5.0 (*.xls)", "sheet22.xls", compound},
        {27, {"export", "save"}, "Spreadsheet 7.0 (*.xls)", "sheet27.xls", compound},
        {28, {"export", "formatoptions", "save"}, "Spreadsheet 7.0 (*.xls)", "sheet28.xls", compound},
        {14, {"export", "save"}, "Word-processor documents (*.doc)", "ports.doc", "{\\rtf1"},
    };
    for (const Case& c : cases) {
        m_ui = ScriptedUi();
        m_ui.savePath = Path(c.file);
        Run(c.format, dest::kDiskFile, false);
        EXPECT_EQ(m_ui.asked, c.steps) << c.format;
        EXPECT_EQ(m_ui.saveFilter, c.filter) << c.format;
        EXPECT_TRUE(m_ui.messages.empty()) << c.format << ": " << ::testing::PrintToString(m_ui.messages);
        QFile file(QString::fromStdString(Path(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.format;
        EXPECT_TRUE(file.read(c.start.size()) == c.start) << c.format;
    }
    // A finished export stores the folder of the chosen file, here the temporary folder.
    EXPECT_EQ(RememberedFolder(), m_dir.path().toStdString());
}

TEST_F(ExportRoutine, ApplicationDestinationTakesTheBareDefaultName) {
    // Storing another folder first shows that an export without a file dialog leaves the
    // remembered folder alone.
    SetExportDirectory("/elsewhere");
    Run(5, dest::kApplication);
    EXPECT_EQ(m_ui.asked, (Steps{"export", "numberdate"})) << "no save dialog";
    ASSERT_EQ(m_exported.size(), 1u);
    // The name has no folder: it is the report's file name with its extension replaced by the
    // format's. The disk file name stays empty, so the two destinations don't mix.
    EXPECT_EQ(m_exported[0].applicationFileName, "port_usage3.csv");
    EXPECT_EQ(m_exported[0].diskFileName, "");
    EXPECT_EQ(m_exported[0].destinationType, dest::kApplication);
    EXPECT_EQ(RememberedFolder(), "/elsewhere");

    // The HTML export asks for its file whatever the destination.
    m_ui = ScriptedUi();
    // Here the full path from the dialog becomes the application file name, and its folder
    // replaces "/elsewhere" as the remembered one.
    m_ui.exportFilePath = Path("ports.html");
    m_exported.clear();
    Run(32, dest::kApplication);
    EXPECT_EQ(m_ui.asked, (Steps{"export", "htmlfile"}));
    ASSERT_EQ(m_exported.size(), 1u);
    EXPECT_EQ(m_exported[0].applicationFileName, Path("ports.html"));
    EXPECT_EQ(RememberedFolder(), m_dir.path().toStdString());
}

TEST_F(ExportRoutine, DataSourceExportPassesTheNameAloneAndNoFile) {
    std::vector<reng::ExportOptions> seen;
    // Exporters are registered for the whole process, so this recorder takes the place of the ODBC
    // exporter until it is put back below. The routine is used without the watch to let the call
    // reach it.
    reng::RegisterExporter(fmt::kOdbc, [&](reng::Report&, const reng::ExportOptions& o) { seen.push_back(o); });
    // The format text carries the data source's name: "ODBC - Accounts" without its prefix gives
    // "Accounts".
    m_ui.choice = {fmt::kOdbc, dest::kApplication, "ODBC - Accounts", "Application"};
    CReportExportRoutine(m_report.get(), m_reportFile, m_ui).ExportReport();
    // The real exporter must be back before the second half, which depends on its failure, and
    // before other tests run.
    reng::RegisterExporter(fmt::kOdbc, reng::exporting::ExportOdbc);
    EXPECT_EQ(m_ui.asked, Steps{"export"});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].odbcDataSourceName, "Accounts");
    // The user's choice was the application destination, but the renderer gets the disk
    // destination with an empty file name, and no file dialog is asked.
    EXPECT_EQ(seen[0].destinationType, dest::kDiskFile);
    EXPECT_EQ(seen[0].diskFileName, "");

    // A data source that does not exist: the user is told which and why.
    m_ui.asked.clear();
    CReportExportRoutine(m_report.get(), m_reportFile, m_ui).ExportReport();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message. The reason after the colon is left open because it depends on the system.
    EXPECT_EQ(m_ui.messages[0].rfind("The report cannot be exported into the data source \"Accounts\": ", 0), 0u)
        << m_ui.messages[0];
}

TEST_F(ExportRoutine, DefaultNameAndFilter) {
    struct Case {
        const char* reportFile;
        const char* extension;
        const char* name;
    };
    // Only the last extension is replaced, so "a.b.rpt" gives "a.b.pdf", and a name without a dot
    // gets the extension added. Both kinds of slash end the folder part, so a Windows path works
    // on other systems too.
    for (const Case& c : std::vector<Case>{{"/a/b/port_usage3.rpt", "pdf", "port_usage3.pdf"},
                                           {"a.b.rpt", "pdf", "a.b.pdf"},
                                           {"C:\\Reports\\disk_usage.rpt", "csv", "disk_usage.csv"},
                                           {"noext", "txt", "noext.txt"}}) {
        // No report is needed, as the name is made from the file path alone.
        CReportExportRoutine routine(nullptr, c.reportFile, m_ui);
        EXPECT_EQ(routine.GetDefaultExportName(c.extension), c.name);
    }
    // The filter is a text and a pattern, each ended by a bar. The dialog shows the text part,
    // which is what the other tests compare.
    EXPECT_EQ(CReportExportRoutine::MakeExportFilter("CSV files", "csv"), "CSV files (*.csv)|*.csv|");
}

TEST_F(ExportRoutine, SaveDialogStartsInTheRememberedFolderWhileItExists) {
    const std::string folder = Path("exports");
    // The folder must really exist, since a missing one is not proposed.
    std::filesystem::create_directories(folder);
    SetExportDirectory(folder);
    m_ui.savePath = Path("exports/ports.pdf");
    Run(31, dest::kDiskFile);
    // The proposal joins the remembered folder and the default name.
    EXPECT_EQ(m_ui.saveProposal, folder + "/port_usage3.pdf");
    EXPECT_EQ(m_ui.saveExtension, "pdf");
    EXPECT_EQ(m_ui.saveFilter, "PDF files (*.pdf)");

    // A folder that has been deleted is ignored but stays remembered.
    std::filesystem::remove_all(folder);
    // The second run is cancelled on purpose: a confirmed path would store a new folder and hide
    // whether the old one was kept.
    m_ui.savePath.reset();
    Run(31, dest::kDiskFile);
    EXPECT_EQ(m_ui.saveProposal, "port_usage3.pdf");
    EXPECT_EQ(RememberedFolder(), folder);
    // The stored value and the usable folder differ here: the registry still holds the deleted
    // folder, while the lookup returns an empty text.
    EXPECT_EQ(GetExportDirectory(), "");
}

TEST_F(ExportRoutine, CancelAtAnyStepExportsNothingAndSaysNothing) {
    struct Case {
        const char* name;
        int32_t format;
        std::function<void(ScriptedUi&)> cancel;
    };
    // Each case withdraws a single answer from a script that would otherwise run to the end. The
    // formats are chosen so that the dialog in question is really asked, such as 28 for the layout
    // and 7 for the separators.
    const std::vector<Case> cases = {
        {"export dialog", 31, [](ScriptedUi& ui) { ui.exportDialogOk = false; }},
        {"page range", 31, [](ScriptedUi& ui) { ui.pageRange.reset(); }},
        {"separators", 7, [](ScriptedUi& ui) { ui.charSep.reset(); }},
        {"number and date formats", 7, [](ScriptedUi& ui) { ui.numberDate.reset(); }},
        {"lines per page", 10, [](ScriptedUi& ui) { ui.linesPerPage.reset(); }},
        {"layout", 28, [](ScriptedUi& ui) { ui.formatOptions.reset(); }},
        {"save dialog", 5, [](ScriptedUi& ui) { ui.savePath.reset(); }},
        {"HTML file", 24, [](ScriptedUi& ui) { ui.exportFilePath.reset(); }},
    };
    for (const Case& c : cases) {
        m_ui = ScriptedUi();
        // Both paths are filled in before the case's cancel function runs, because two of the
        // cases work by clearing one of them.
        m_ui.savePath = Path("never.txt");
        m_ui.exportFilePath = Path("never.html");
        c.cancel(m_ui);
        m_exported.clear();
        Run(c.format, dest::kDiskFile);
        EXPECT_TRUE(m_exported.empty()) << c.name;
        EXPECT_TRUE(m_ui.messages.empty()) << c.name;
    }
    // None of the cancelled runs may store a folder, not even those that had a path ready.
    EXPECT_EQ(RememberedFolder(), "<none>");
}

TEST_F(ExportRoutine, WithoutAReportEveryExportFails) {
    m_ui.choice = {31, dest::kDiskFile, "", ""};
    // With a path set, every dialog is confirmed, so the failure comes from the missing report and
    // not from a cancel.
    m_ui.savePath = Path("x.pdf");
    CReportExportRoutine(nullptr, m_reportFile, m_ui).ExportReport();
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{ErrorText()});
}

// Whole exports through the renderer.
TEST_F(ExportRoutine, WritesTheFileOrShowsTheFailureTextAndLeavesNone) {
    m_ui.savePath = Path("ports.csv");
    Run(5, dest::kDiskFile, false);
    EXPECT_TRUE(m_ui.messages.empty());
    QFile csv(QString::fromStdString(Path("ports.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The third name contains the separator and quotation marks, so it is enclosed in quotes and
    // each inner quote is doubled. The other values need no quotes, and every line ends with CR
    // LF, the last one included.
    EXPECT_EQ(csv.readAll(), "1,Reception\r\n2,Warehouse\r\n3,\"Night, \"\"late\"\"\"\r\n");

    m_ui = ScriptedUi();
    m_ui.savePath = Path("ports.pdf");
    Run(31, dest::kDiskFile, false);
    QFile pdf(QString::fromStdString(Path("ports.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The first five bytes are enough to show that the PDF exporter wrote the file.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    // A folder that cannot be written to (missing here; read-only works the same).
    m_ui = ScriptedUi();
    m_ui.savePath = Path("missing/ports.pdf");
    Run(31, dest::kDiskFile, false);
    // The whole list is compared, so the failure text must appear exactly once.
    EXPECT_EQ(m_ui.messages, std::vector<std::string>{ErrorText()});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("missing/ports.pdf"))));

    // The application destination opens the written file.
    std::vector<std::string> opened;
    // The recorder replaces the start of a real application and reports success.
    reng::SetDocumentOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    // No save path is scripted, because the application destination does not ask for one with this
    // format.
    m_ui = ScriptedUi();
    Run(8, dest::kApplication, false);
    ASSERT_EQ(opened.size(), 1u);
    // Only the file name is compared, since the test does not choose the folder.
    EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "port_usage3.txt");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(opened[0])));
    // The test deletes the file itself, as its folder was not chosen here and need not be the
    // fixture's temporary one.
    std::filesystem::remove(opened[0]);
}

}  // namespace
