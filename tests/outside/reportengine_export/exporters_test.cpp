// The engine's exporters on a small report: what each format writes of the
// pages and records (separators, quoting, escaping, pagination, page
// ranges), the destination application, and files that are written whole
// or not at all.
#include "outside/reportengine/export/export_data.h"
#include "tests/support/planted_links.h"
#include "outside/reportengine/export/report_export.h"
#include "outside/reportengine/report_engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include <cstdlib>

#include <cstring>
#include <map>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using reng::ExportOptions;
namespace fmt = reng::export_format;

// Qt allows one application object per process, so the first call makes it and later calls return
// the same one. It is never deleted. argc and argv are static because QGuiApplication keeps
// referring to them for as long as it lives.
QGuiApplication& App() {
    static int argc = 1;
    static char arg0[] = "reportengine_export_tests";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// Three columns; 12 records of 20 points, four to a page.
const char* kTemplate = R"({"format": "reng-template", "version": 1, "name": "Calls",
  "page": {"size": [300, 150], "margins": [20, 20, 20, 20]},
  "tables": [{"name": "T", "fields": [
    {"name": "Id", "type": "integer"}, {"name": "Name", "type": "text"}, {"name": "Amount", "type": "number"}]}],
  "areas": [
    {"kind": "pageHeader", "sections": [{"height": 20, "objects": [
      {"type": "text", "name": "Head", "rect": [0, 0, 200, 14], "text": "Calls {R&D} <list>"}]}]},
    {"kind": "details", "sections": [{"height": 20, "objects": [
      {"type": "field", "name": "IdField", "rect": [0, 0, 30, 14], "value": "{T.Id}"},
      {"type": "field", "name": "NameField", "rect": [36, 0, 120, 14], "value": "{T.Name}"},
      {"type": "field", "name": "AmountField", "rect": [160, 0, 80, 14], "value": "{T.Amount}", "align": "right",
       "format": {"thousands": true, "decimals": 2}}]}]}]})";

// The values worth escaping come first.
const std::vector<std::string> kNames = {"plain", "a,b", "say \"hi\"", "<b>&amp;</b>", "tab\there", "M\xC3\xBCller",
                                         "n7",    "n8",  "n9",         "n10",          "n11",       "n12"};

// Each test starts from its own temporary folder, a template written there as calls.rpt, and a
// report opened from that file with the twelve names bound as rows in memory. Tests then set the
// report's options, export, and read the result back from the folder.
class Exporters : public ::testing::Test {
protected:
    // The application object and the exporters must be there before a report is opened and
    // exported. The ASSERT lines stop the set-up at the first failure, so that no report is opened
    // from a template that was not written.
    void SetUp() override {
        App();
        reng::RegisterBuiltInExporters();
        ASSERT_TRUE(m_dir.isValid());
        // The file name matters beyond this line: the DIF title, the PDF title and the ODBC table
        // are all expected to be "calls", after this file, and not "Calls", the name inside the
        // template.
        m_templatePath = Path("calls.rpt");
        QFile file(QString::fromStdString(m_templatePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTemplate);
        file.close();
        // The Application is a temporary that ends with this statement; the shared pointer is what
        // the fixture keeps of it.
        m_report = reng::Application().OpenReport(m_templatePath);
        // The amount is 1234.5 times the record number, so record 1 has 1234.5, record 2 has 2469
        // and record 12 has 14814. The expected texts of the tests below rest on these products.
        std::vector<std::vector<reng::Value>> rows;
        for (size_t i = 0; i < kNames.size(); ++i)
            rows.push_back({static_cast<int>(i + 1), kNames[i], 1234.5 * static_cast<double>(i + 1)});
        m_report->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{
                {"Id", reng::FieldType::Integer}, {"Name", reng::FieldType::Text}, {"Amount", reng::FieldType::Double}},
            std::move(rows)));
    }
    // The opener and the export folder are set through free functions and not on the report, so
    // they would outlast the test. An opener may also hold references to the test body's locals,
    // which are gone by now.
    void TearDown() override {
        reng::SetDocumentOpener({});
        reng::SetApplicationExportFolder({});
    }

    std::string Path(const std::string& name) const {
        return QDir(m_dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // Exports in the format to a file of the folder; returns its bytes.
    QByteArray Export(int format, const std::string& name, const std::function<void(ExportOptions&)>& set = {}) {
        // This is the report's own options object, not a copy. It is reset first so that nothing
        // set for an earlier export of the same test carries over, and the callback runs last, so
        // it can override even the destination and the file name filled in here.
        ExportOptions& options = m_report->GetExportOptions();
        options = ExportOptions();
        options.formatType = format;
        options.destinationType = reng::export_destination::kDiskFile;
        options.diskFileName = Path(name);
        if (set) set(options);
        m_report->Export();
        return Read(name);
    }

    // A missing file and an empty one both come back as no bytes, so a test that must tell them
    // apart has to look at Files() instead.
    QByteArray Read(const std::string& name) const {
        QFile file(QString::fromStdString(Path(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Splitting text that ends in CRLF leaves one empty piece at the end, which is dropped:
    // "a\r\nb\r\n" gives two lines. Only one is dropped, so a blank last line still counts, and no
    // bytes at all give an empty list.
    QStringList Lines(const QByteArray& bytes) const {
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        return lines;
    }

    // Hidden files are listed too, so a temporary file left behind under a dotted name shows up.
    // The order by name lets a test compare the whole list at once.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
    std::string m_templatePath;
    std::shared_ptr<reng::Report> m_report;
};

TEST_F(Exporters, SeparatedValuesQuoteWhatNeedsIt) {
    struct Case {
        const char* name;
        int format;
        std::string separator;
        std::string delimiter;
        // The first lines only; the total count is checked against the number of records.
        std::vector<QString> firstLines;
    };
    // Whether a value is quoted depends on the separator in use: "a,b" needs quotes between commas
    // but not between tabs, and "tab\there" the other way round. A quote inside a value forces
    // quoting in both formats. With a delimiter of the user's own, each field is delimited,
    // numbers included, and only that delimiter is doubled inside a value.
    const std::vector<Case> cases = {
        {"comma",
         fmt::kCommaSeparated,
         {},
         {},
         {"1,plain,1234.5", "2,\"a,b\",2469", "3,\"say \"\"hi\"\"\",3703.5", "4,<b>&amp;</b>,4938",
          "5,tab\there,6172.5", QString::fromUtf8("6,M\xC3\xBCller,7407")}},
        {"tab",
         fmt::kTabSeparated,
         {},
         {},
         {"1\tplain\t1234.5", "2\ta,b\t2469", "3\t\"say \"\"hi\"\"\"\t3703.5", "4\t<b>&amp;</b>\t4938",
          "5\t\"tab\there\"\t6172.5"}},
        {"own separator and delimiter, always delimited",
         fmt::kCharSeparated,
         ";",
         "'",
         {"'1';'plain';'1234.5'", "'2';'a,b';'2469'", "'3';'say \"hi\"';'3703.5'"}},
        {"delimiter inside a value is doubled",
         fmt::kCharSeparated,
         "|",
         "\"",
         {"\"1\"|\"plain\"|\"1234.5\"", "\"2\"|\"a,b\"|\"2469\"", "\"3\"|\"say \"\"hi\"\"\"|\"3703.5\""}},
        {"no delimiter leaves values as they are", fmt::kCharSeparated, ",", "", {"1,plain,1234.5", "2,a,b,2469"}},
    };
    for (const Case& c : cases) {
        const QStringList lines = Lines(Export(c.format, "out.txt", [&](ExportOptions& o) {
            // The comma and tab formats keep the default options, so their cases show that they
            // need no separator from the user.
            if (c.format == fmt::kCharSeparated) {
                o.fieldSeparator = c.separator;
                o.stringDelimiter = c.delimiter;
            }
        }));
        // An assertion rather than an expectation, since the loop after it indexes into the lines.
        ASSERT_EQ(lines.size(), static_cast<int>(kNames.size())) << c.name;
        for (size_t i = 0; i < c.firstLines.size(); ++i) EXPECT_EQ(lines[i], c.firstLines[i]) << c.name;
    }
}

// By default a number is written plainly, without the thousands mark and decimals that the
// template's AmountField asks for.
TEST_F(Exporters, NumbersAsTheReportShowsThemOnlyWhenAsked) {
    const QStringList plain = Lines(Export(fmt::kCommaSeparated, "plain.csv"));
    EXPECT_EQ(plain[1], "2,\"a,b\",2469");
    const QStringList shown =
        Lines(Export(fmt::kCommaSeparated, "shown.csv", [](ExportOptions& o) { o.useReportNumberFormat = true; }));
    // Formatted as in the report, 2469 becomes 2,469.00; the comma this brings in is also the
    // field separator, so the number now has to be quoted.
    EXPECT_EQ(shown[1], "2,\"a,b\",\"2,469.00\"");
}

// Each column is as wide as its longest value, with one space between columns. Here that is 2 for
// "12", 12 for "<b>&amp;</b>" and 7 for amounts such as 13579.5.
TEST_F(Exporters, RecordStyleLinesUpItsColumns) {
    const QStringList lines = Lines(Export(fmt::kRecordStyle, "out.rec"));
    ASSERT_EQ(lines.size(), 12);
    // Numbers end on their column's right edge, texts start on its left.
    EXPECT_EQ(lines[0], " 1 plain         1234.5");
    // Record 4 has the longest text, so it shows the gap at its smallest: one space between
    // columns and three to pad 4938 to seven places.
    EXPECT_EQ(lines[3], " 4 <b>&amp;</b>    4938");
    EXPECT_EQ(lines[11], "12 n12            14814");
}

// The header gives the title, the number of columns (VECTORS, 3) and of records (TUPLES, 12).
// After DATA each record opens with "-1,0" and BOT, and the data closes with "-1,0" and EOD.
TEST_F(Exporters, DifHasOneTuplePerRecord) {
    const QStringList lines = Lines(Export(fmt::kDif, "out.dif"));
    EXPECT_EQ(lines.mid(0, 12), (QStringList{"TABLE", "0,1", "\"calls\"", "VECTORS", "0,3", "\"\"", "TUPLES", "0,12",
                                             "\"\"", "DATA", "0,0", "\"\""}));
    // The third record: its number, its text with the quotes doubled, its amount.
    int third = -1;
    // The first cell of a record is its number, so BOT followed by "0,3" marks record 3. The
    // header also has a "0,3" line, under VECTORS, but no BOT stands before it.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "BOT" && lines[i + 1] == "0,3") third = i;
    // The index must be above 0 because the comparison starts one line earlier, at the "-1,0" that
    // belongs to BOT.
    ASSERT_GT(third, 0);
    EXPECT_EQ(lines.mid(third - 1, 8),
              (QStringList{"-1,0", "BOT", "0,3", "V", "1,0", "\"say \"\"hi\"\"\"", "0,3703.5", "V"}));
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"-1,0", "EOD"}));
}

// The file is read twice over: through an XML parser, to show that the values come back unchanged,
// and as raw bytes, to show how they were escaped.
TEST_F(Exporters, XmlIsWellFormedWithItsTextsEscaped) {
    const QByteArray xml = Export(fmt::kXml, "out.xml", [](ExportOptions& o) { o.xmlFlag = true; });
    QXmlStreamReader reader(xml);
    QStringList names;
    QString head;
    while (!reader.atEnd()) {
        reader.readNext();
        // readElementText moves the reader on to the element's end tag, so each matching element
        // is taken once. Only the first non-empty Text element is kept as the heading, since the
        // header is repeated for later pages.
        if (reader.isStartElement() && reader.name() == QStringLiteral("Field") &&
            reader.attributes().value("Name") == QStringLiteral("NameField"))
            names << reader.readElementText();
        else if (reader.isStartElement() && reader.name() == QStringLiteral("Text") && head.isEmpty())
            head = reader.readElementText();
    }
    // A parse error also ends the loop above, so it is ruled out before the collected names are
    // trusted to be complete.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names[3], "<b>&amp;</b>");
    EXPECT_EQ(names[2], "say \"hi\"");
    EXPECT_EQ(names[5], QString::fromUtf8("M\xC3\xBCller"));
    EXPECT_EQ(head, "Calls {R&D} <list>");
    // The value itself contains "&amp;", and its ampersand must be escaped once more as
    // "&amp;amp;". Leaving it alone would make a reader return "<b>&</b>".
    EXPECT_TRUE(xml.contains("&lt;b&gt;&amp;amp;&lt;/b&gt;"));
    // The DTD it names lies beside it.
    EXPECT_TRUE(xml.contains("<!DOCTYPE Report SYSTEM \"out.dtd\">"));
    EXPECT_EQ(Read("out.dtd"), QByteArray::fromStdString(reng::exporting::ReportXmlDtd()));
    // The DTD's path swaps the last extension for .dtd. An export already named .dtd gets a second
    // one appended, as otherwise the DTD would overwrite the document that refers to it.
    EXPECT_EQ(reng::exporting::XmlDtdPath("/r/a b.xml"), "/r/a b.dtd");
    EXPECT_EQ(reng::exporting::XmlDtdPath("/r/a.dtd"), "/r/a.dtd.dtd");
}

// The five markup characters become entities, the apostrophe in its numeric form. Control
// characters that XML 1.0 does not allow are dropped, while tab and line feed stay. The length of
// 14 given to the string takes in the control character at its end.
TEST_F(Exporters, MarkupEscapingTable) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a & b", "a &amp; b"},
        {"<tag attr=\"v\">", "&lt;tag attr=&quot;v&quot;&gt;"},
        {"it's", "it&#39;s"},
        {std::string("bell\x07 and nul\x01", 14), "bell and nul"},
        {"tab\tand\nline", "tab\tand\nline"},
    };
    for (const Case& c : cases) EXPECT_EQ(reng::exporting::EscapeMarkup(c.in), c.out) << c.in;
}

// Covers three layouts: one HTML 4 file with linked pages, one HTML 3.2 file with a pre block per
// page, and a file per page.
TEST_F(Exporters, HtmlInOneFileOrOnePerPage) {
    const int pages = m_report->FormatPages();
    // The checks below name the second and third pages, so a shorter report would make them fail
    // for the wrong reason.
    ASSERT_GE(pages, 3);

    const QString one = QString::fromUtf8(Export(fmt::kHtml40, "one.html", [&](ExportOptions& o) {
        o.htmlFileName = Path("one.html");
        o.htmlPageNavigator = 1;
    }));
    EXPECT_TRUE(one.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\""));
    // All pages lie in the one file, which is why its navigator links are anchors such as #page2
    // and not file names.
    EXPECT_EQ(one.count("class=\"page\""), pages);
    EXPECT_TRUE(one.contains("Calls {R&amp;D} &lt;list&gt;"));
    EXPECT_TRUE(one.contains("&lt;b&gt;&amp;amp;&lt;/b&gt;"));
    EXPECT_FALSE(one.contains("<b>&amp;</b>"));
    EXPECT_TRUE(one.contains("href=\"#page2\""));

    const QString old = QString::fromUtf8(
        Export(fmt::kHtml32, "old.html", [&](ExportOptions& o) { o.htmlFileName = Path("old.html"); }));
    EXPECT_TRUE(old.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">"));
    EXPECT_EQ(old.count("<pre>"), pages);
    EXPECT_TRUE(old.contains("say &quot;hi&quot;"));

    // The first page keeps the name asked for and page n gets its number before the extension:
    // sep.html, sep2.html, sep3.html. The links on page 2 therefore lead to files.
    Export(fmt::kHtml40, "sep.html", [&](ExportOptions& o) {
        o.htmlFileName = Path("sep.html");
        o.separateHtmlPages = 1;
        o.htmlPageNavigator = 1;
    });
    const QString second = QString::fromUtf8(Read("sep2.html"));
    EXPECT_TRUE(second.contains("href=\"sep.html\">First</a>"));
    EXPECT_TRUE(second.contains("href=\"sep3.html\">Next</a>"));
    // The last page has a file and the number after it has none, so exactly the report's pages
    // were written at this end of the series.
    EXPECT_FALSE(Read("sep" + std::to_string(pages) + ".html").isEmpty());
    EXPECT_TRUE(Read("sep" + std::to_string(pages + 1) + ".html").isEmpty());
}

// Counts page objects by their type entry. The [^s] keeps out "/Type /Pages", the node of the page
// tree. Reading the bytes as Latin-1 turns each byte into one character, so binary streams cannot
// upset the search. It sees only page objects that are not inside compressed object streams.
int PdfPageCount(const QByteArray& pdf) {
    return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TEST_F(Exporters, PdfHasTheChosenPages) {
    const int pages = m_report->FormatPages();
    struct Case {
        bool all;
        int first;
        int last;
        int expected;
    };
    // The bounds are ignored when all pages are asked for. A last page beyond the report is cut to
    // its end, so 2 to 99 gives all pages but the first, while 2 to 3 counts both ends and gives
    // two.
    const std::vector<Case> cases = {
        {true, 0, 0, pages}, {false, 2, 3, 2}, {false, 2, 99, pages - 1}, {false, 1, 1, 1}};
    for (const Case& c : cases) {
        const QByteArray pdf = Export(fmt::kPdf, "out.pdf", [&](ExportOptions& o) {
            o.pdfAllPages = c.all;
            o.pdfFirstPage = c.first;
            o.pdfLastPage = c.last;
        });
        EXPECT_TRUE(pdf.startsWith("%PDF-1.")) << c.first;
        EXPECT_EQ(PdfPageCount(pdf), c.expected) << c.first << "-" << c.last;
    }
    // A range that starts behind the last page has nothing to cut it down to, so it is an error
    // and must not leave an empty PDF behind.
    EXPECT_THROW(Export(fmt::kPdf, "none.pdf",
                        [&](ExportOptions& o) {
                            o.pdfAllPages = false;
                            o.pdfFirstPage = pages + 1;
                            o.pdfLastPage = pages + 2;
                        }),
                 reng::EngineError);
    EXPECT_FALSE(Files().contains("none.pdf"));
}

// A reader of the installed poppler tools on a file: its output, or nothing
// when the tool is not installed.
std::optional<QString> PopplerOutput(const QString& program, const QStringList& args) {
    // Only a missing tool gives nullopt, which lets the caller skip. A tool that is there but
    // fails or takes over a minute gives a text saying so, and the caller's searches in that text
    // then fail visibly.
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("%1 failed").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The exported and the printed PDF hold their words as letters a search
// finds ("fi" is not one ligature glyph), and both carry the title and creator.
TEST_F(Exporters, PdfTextIsSearchableAndTheFilesAreNamed) {
    // The words cover the letter groups that fonts like to join: fi, ffi, ffl, fj and fl.
    const std::vector<std::string> words = {"notification", "office", "affluent", "fjord", "flow", "official"};
    std::vector<std::vector<reng::Value>> rows;
    for (size_t i = 0; i < words.size(); ++i) rows.push_back({static_cast<int>(i + 1), words[i], 1.0});
    m_report->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{
            {"Id", reng::FieldType::Integer}, {"Name", reng::FieldType::Text}, {"Amount", reng::FieldType::Double}},
        std::move(rows)));
    // Export and PrintToPdf are separate calls on the report, so each makes a file and both go
    // through the same checks.
    Export(fmt::kPdf, "exported.pdf");
    ASSERT_TRUE(m_report->PrintToPdf(Path("printed.pdf")));
    for (const char* name : {"exported.pdf", "printed.pdf"}) {
        const QString pdf = QString::fromStdString(Path(name));
        // The "-" makes pdftotext write to its standard output, which is what the helper returns.
        const std::optional<QString> text = PopplerOutput("pdftotext", {pdf, "-"});
        if (!text) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        for (const std::string& word : words)
            EXPECT_TRUE(text->contains(QString::fromStdString(word))) << name << ": " << word << " in\n"
                                                                      << text->toStdString();
        const std::optional<QString> info = PopplerOutput("pdfinfo", {pdf});
        ASSERT_TRUE(info);
        // pdfinfo prints one property per line, so ^ and $ have to match at line ends. The match
        // is exact in case: the title is "calls".
        EXPECT_TRUE(info->contains(QRegularExpression("^Title: +calls$", QRegularExpression::MultilineOption)))
            << name << "\n" << info->toStdString();
        EXPECT_TRUE(info->contains(QRegularExpression("^Creator: +Report engine$", QRegularExpression::MultilineOption)))
            << name << "\n" << info->toStdString();
    }
}

// Plain text runs on without form feeds, though the page header still appears once for each page.
// Paginated text cuts the pages into sheets of a chosen length.
TEST_F(Exporters, TextAndPaginatedText) {
    const int pages = m_report->FormatPages();
    const QString text = QString::fromUtf8(Export(fmt::kText, "out.txt"));
    EXPECT_FALSE(text.contains('\f'));
    EXPECT_EQ(text.count("Calls {R&D} <list>"), pages);
    EXPECT_TRUE(text.contains("2 a,b") || text.contains("2     a,b")) << text.toStdString();

    struct Case {
        int lines;
        // A negative number means that the count is not fixed beforehand and is checked separately
        // below.
        int formFeeds;
    };
    // With 0 there are no sheets and no form feeds. With 60 lines each page fits one sheet, so
    // feeds stand only between pages. With 3 a full page, a header and four records, has to go on
    // over further sheets.
    for (const Case& c : std::vector<Case>{{0, 0}, {60, pages - 1}, {3, -1}}) {
        const QByteArray bytes =
            Export(fmt::kPaginatedText, "paged.txt", [&](ExportOptions& o) { o.linesPerPage = c.lines; });
        // A form feed separates sheets and does not end the last one, so n sheets have n - 1
        // feeds.
        const int feeds = static_cast<int>(bytes.count('\f'));
        if (c.formFeeds >= 0) EXPECT_EQ(feeds, c.formFeeds) << c.lines;
        if (c.lines > 0) {
            // Every sheet has exactly the lines asked for.
            for (const QByteArray& sheet : bytes.split('\f')) EXPECT_EQ(sheet.count("\r\n"), c.lines) << c.lines;
        }
        // More feeds than page breaks proves that at least one page was split.
        if (c.lines == 3) EXPECT_GT(feeds, pages - 1) << "pages longer than a sheet go on over further sheets";
    }
}

// Two pages need one break, and a whole report needs one fewer than it has pages. The count takes
// in any control word that begins with \page, so a writer that starts to use another such word
// would change it.
TEST_F(Exporters, RichTextEscapesAndBreaksPages) {
    const int pages = m_report->FormatPages();
    const QByteArray rtf = Export(fmt::kRichText, "out.rtf", [](ExportOptions& o) {
        o.rtfAllPages = false;
        o.rtfFirstPage = 1;
        o.rtfLastPage = 2;
    });
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.trimmed().endsWith("}"));
    EXPECT_EQ(rtf.count("\\page"), 1);
    // Braces and the backslash are the characters with a meaning in RTF, so the braces are escaped
    // here while the angle brackets stay as they are.
    EXPECT_TRUE(rtf.contains("Calls \\{R&D\\} <list>"));
    // The letter ü is code point 252. The question mark after the number is what a reader without
    // Unicode support shows in its place.
    EXPECT_TRUE(rtf.contains("M\\u252?ller"));
    EXPECT_EQ(Export(fmt::kRichText2, "all.rtf").count("\\page"), pages - 1);
}

// The report file is JSON with the template and the saved records side by side. Records are arrays
// in column order, so rows[2][1] is the name in record 3, and numbers stay JSON numbers.
TEST_F(Exporters, ReportFileHoldsTheTemplateAndTheRecords) {
    const QJsonDocument doc = QJsonDocument::fromJson(Export(fmt::kReportFile, "out.rpt"));
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc["template"]["name"].toString(), "Calls");
    const QJsonArray rows = doc["savedRecords"]["rows"].toArray();
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[2].toArray()[1].toString(), "say \"hi\"");
    EXPECT_EQ(rows[0].toArray()[0].toInt(), 1);
    // The saved file opens again as a template.
    const QByteArray definition = Export(fmt::kReportDefinition, "def.txt");
    EXPECT_TRUE(definition.contains("Field NameField: {T.Name}")) << definition.toStdString();
}

// The options are filled in here because the fixture's Export helper sets a disk file as the
// destination. The file must land in the folder that was set, under the name given, and the opener
// must be called exactly once with its full path.
TEST_F(Exporters, ApplicationDestinationOpensTheFileFromItsOwnFolder) {
    const std::string folder = Path("app");
    reng::SetApplicationExportFolder(folder);
    std::vector<std::string> opened;
    reng::SetDocumentOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    ExportOptions& options = m_report->GetExportOptions();
    options = ExportOptions();
    options.formatType = fmt::kCommaSeparated;
    options.destinationType = reng::export_destination::kApplication;
    options.applicationFileName = "calls.csv";
    m_report->Export();
    ASSERT_EQ(opened, std::vector<std::string>{folder + "/calls.csv"});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(opened[0])));
    // The folder did not exist before, so the export made it, and neither the group nor others may
    // read it.
    EXPECT_EQ(QFile::permissions(QString::fromStdString(folder)) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              0);

    // The report still holds the options of the export above, so the only change is an opener that
    // reports failure, and this has to reach the caller as an error.
    reng::SetDocumentOpener([](const std::string&) { return false; });
    EXPECT_THROW(m_report->Export(), reng::EngineError);
}

// HasExporter is asked by format code, so the two lists fix which codes can be used and which are
// refused.
TEST_F(Exporters, FormatsWithoutAWriterAreRefused) {
    for (int code : {18, 19, 20}) EXPECT_FALSE(reng::HasExporter(code)) << code;
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36})
        EXPECT_TRUE(reng::HasExporter(code)) << code;
    // The helper fills in the file name before the callback runs, which is why clearing it here
    // takes effect. A disk export without a name is an error.
    EXPECT_THROW(Export(fmt::kCommaSeparated, "x.csv", [](ExportOptions& o) { o.diskFileName.clear(); }),
                 reng::EngineError);
}

// A view that fails while its second page is painted.
class FailingView : public reng::View {
public:
    // The wrapped view is held by reference, so it must outlive this one. Everything but the
    // painting of page 2 is passed on, and an exporter sees the real page count and size.
    explicit FailingView(reng::View& inner) : m_inner(inner) {}
    std::string Name() const override { return m_inner.Name(); }
    int FormatPages(const reng::ProgressFn& p) override { return m_inner.FormatPages(p); }
    bool LastPageKnown() const override { return m_inner.LastPageKnown(); }
    int PageCount() override { return m_inner.PageCount(); }
    QSizeF PageSize() const override { return m_inner.PageSize(); }
    const reng::RenderedPage& Page(int n) override { return m_inner.Page(n); }
    // Page 1 is painted as usual, so a writer going through the pages in order already has output
    // under way when the error comes.
    void PaintPage(int n, QPainter& painter, double zoom) override {
        if (n == 2) throw reng::EngineError("paint failed");
        m_inner.PaintPage(n, painter, zoom);
    }
    std::optional<reng::SearchHit> FindText(const std::string& t, const reng::SearchPosition& f,
                                            const reng::SearchOptions& o) override {
        return m_inner.FindText(t, f, o);
    }
    const std::vector<reng::GroupNode>& GroupTree() override { return m_inner.GroupTree(); }
    std::optional<reng::DrillTarget> HitTest(int page, QPointF point) override { return m_inner.HitTest(page, point); }
    std::shared_ptr<reng::View> DrillDown(const reng::DrillTarget& t) override { return m_inner.DrillDown(t); }
    const reng::DetailRecords& Records() override { return m_inner.Records(); }

private:
    reng::View& m_inner;
};

TEST_F(Exporters, AFailedExportLeavesTheOlderFileAndNoPartOfTheNewOne) {
    {
        // The inner block closes the file, and so flushes its text to disk, before the export
        // starts.
        QFile old(QString::fromStdString(Path("report.pdf")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
    }
    FailingView view(m_report->MainView());
    ExportOptions options;
    options.formatType = fmt::kPdf;
    options.destinationType = reng::export_destination::kDiskFile;
    options.diskFileName = Path("report.pdf");
    // WritePdf is called directly because Report::Export takes no view, so the failing one could
    // not be passed through it.
    EXPECT_THROW(reng::exporting::WritePdf(view, "calls", options), reng::EngineError);
    EXPECT_EQ(Read("report.pdf"), "older export");
    // Hidden files are in the list, so a half-written temporary file beside the target would fail
    // this comparison as well.
    EXPECT_EQ(Files(), (QStringList{"calls.rpt", "report.pdf"}));
}

// Links planted at an export's name, and at the temporary names a writer
// might use beside it, are never written through: their files stay as they
// were and the export stands whole in its place (as the same export made
// where no link stood).
TEST_F(Exporters, PlantedLinksAreNotFollowedByAnyFormat) {
    struct Case {
        int format;
        const char* name;
    };
    // One entry per kind of output, since each writer must open its file in a way that does not
    // follow a link.
    const Case cases[] = {
        {fmt::kCommaSeparated, "r.csv"}, {fmt::kTabSeparated, "r.tsv"}, {fmt::kText, "r.txt"},
        {fmt::kPaginatedText, "r.ptxt"}, {fmt::kRecordStyle, "r.rec"},  {fmt::kDif, "r.dif"},
        {fmt::kHtml40, "r.htm"},         {fmt::kXml, "r.xml"},          {fmt::kRichText, "r.rtf"},
        {fmt::kWordDocument, "r.doc"},   {fmt::kPdf, "r.pdf"},          {fmt::kSpreadsheet8, "r.xls"},
        {fmt::kReportFile, "r.rpt"},
    };
    QDir(m_dir.path()).mkdir(QStringLiteral("victims"));
    // The same name elsewhere: a document that names a file beside it (the
    // XML's DTD) names the same.
    QDir(m_dir.path()).mkdir(QStringLiteral("clean"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference export goes to its own folder under the same file name, before any link is
        // planted.
        const QByteArray clean = Export(c.format, std::string("clean/") + c.name);
        ASSERT_FALSE(clean.isEmpty());
        // The links are planted at and around the export's path in the main folder, and they lead
        // to files in the victims folder.
        test_support::PlantedLinks links(Path(c.name), Path("victims"));
        const QByteArray written = Export(c.format, c.name);
        EXPECT_FALSE(QFileInfo(QString::fromStdString(Path(c.name))).isSymLink());
        // Only sizes are compared, so a detail that changes from run to run at the same length,
        // such as a time of writing, does not fail the check.
        EXPECT_EQ(written.size(), clean.size()) << "written whole";
        EXPECT_EQ(links.Changed(), std::vector<std::string>{});
    }
}

// A new export or PDF print takes the user's umask (0666 less it), as any
// file the user makes: the mailbox report holds passwords. A file replaced
// keeps its mode and, where the process may, its owner and group.
TEST_F(Exporters, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsModeAndOwner) {
    const std::pair<int, const char*> formats[] = {
        {fmt::kCommaSeparated, "r.csv"}, {fmt::kTabSeparated, "r.tsv"}, {fmt::kText, "r.txt"},
        {fmt::kPaginatedText, "r.ptxt"}, {fmt::kRecordStyle, "r.rec"},  {fmt::kDif, "r.dif"},
        {fmt::kHtml40, "r.htm"},         {fmt::kXml, "r.xml"},          {fmt::kRichText, "r.rtf"},
        {fmt::kWordDocument, "r.doc"},   {fmt::kPdf, "r.pdf"},          {fmt::kSpreadsheet8, "r.xls"},
        {fmt::kReportFile, "r.rpt"},     {fmt::kSpreadsheet5, "r5.xls"},
    };
    // The mask keeps the permission bits along with set-user, set-group and sticky. A file that
    // cannot be read gives 07777, which none of the expected modes equals, so it fails the
    // comparison.
    const auto modeOf = [&](const std::string& name) {
        struct stat st {};
        return ::stat(Path(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    // Gives "umask022" or "umask077". Each umask has its own folder, so that each file in it is a
    // new one and not a replacement.
    const auto folderFor = [](mode_t umask) {
        char name[16];
        std::snprintf(name, sizeof name, "umask%03o", static_cast<unsigned>(umask));
        return std::string(name);
    };
    for (const mode_t umask : {mode_t(022), mode_t(077)}) {
        const std::string folder = folderFor(umask);
        SCOPED_TRACE(folder);
        QDir(m_dir.path()).mkdir(QString::fromStdString(folder));
        // The umask belongs to the whole process, so the old one is put back as soon as the files
        // are made. The :: is needed because the loop variable hides the function's name.
        const mode_t was = ::umask(umask);
        for (const auto& [format, name] : formats) Export(format, folder + "/" + name);
        EXPECT_TRUE(m_report->PrintToPdf(Path(folder + "/printed.pdf")));
        ::umask(was);
        // Every file made, the pages and the DTD beside some formats among them.
        const QStringList made = QDir(QString::fromStdString(Path(folder))).entryList(QDir::Files | QDir::Hidden);
        // The one added is printed.pdf. It is a lower bound because some formats write further
        // files beside their own.
        EXPECT_GE(made.size(), static_cast<int>(std::size(formats)) + 1);
        for (const QString& file : made)
            EXPECT_EQ(modeOf(folder + "/" + file.toStdString()), 0666u & ~umask) << file.toStdString();
    }
    // A replaced file keeps its mode, and as root its owner and group.
    const bool root = ::geteuid() == 0;
    // The files of the 022 folder now exist with mode 0644, so exporting to the same names
    // replaces them.
    for (const auto& [format, name] : formats) {
        SCOPED_TRACE(name);
        const std::string path = Path(folderFor(022) + "/" + name);
        // 0640 differs from the 0644 the file was made with, so finding it afterwards shows that
        // the mode was taken from the replaced file.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        // The test runs as user 0 in this branch, so a file made afresh would belong to root and
        // not to 65534.
        if (root) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        Export(format, folderFor(022) + "/" + name);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (root) EXPECT_EQ(st.st_uid, 65534u);
        if (root) EXPECT_EQ(st.st_gid, 65534u);
    }
    const std::string printed = Path(folderFor(022) + "/printed.pdf");
    // Printing is checked apart from the exports, with 0604, a mode that lets others read but not
    // the group and that a usual umask would not produce.
    ASSERT_EQ(::chmod(printed.c_str(), 0604), 0);
    if (root) ASSERT_EQ(::chown(printed.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(m_report->PrintToPdf(printed));
    struct stat st {};
    ASSERT_EQ(::stat(printed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(Exporters, ExportIntoAReadOnlyFolderFailsWithoutAFile) {
    const QString folder = QDir(m_dir.path()).filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Reading and entering the folder stay allowed, so only the making of a file in it can fail.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root passes permission checks, so the export would succeed and the test would prove nothing.
    if (::access(folder.toLocal8Bit().constData(), W_OK) == 0) GTEST_SKIP() << "this user may write into any folder";
    for (int format : {fmt::kPdf, fmt::kCommaSeparated, fmt::kXml}) {
        // The XML file name is set as well as the disk file name, so that both point into the
        // locked folder.
        EXPECT_THROW(Export(format, "locked/out", [&](ExportOptions& o) { o.xmlFileName = Path("locked/out"); }),
                     reng::EngineError)
            << format;
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Write permission comes back so that the temporary folder can be cleared whatever lies in
    // this one.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Reads a little-endian number: the bytes 09 08 give 0x0809. The casts to uint8_t matter because
// char may be signed, and a byte of 0x80 or more would otherwise fill the higher bits with ones.
// The caller must see to it that both bytes are inside the array.
uint16_t U16(const QByteArray& b, int at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
// The low half comes first. The high half is widened before the shift, so that a value with its
// top bit set does not overflow an int.
uint32_t U32(const QByteArray& b, int at) {
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// The records of a workbook stream from its start: (type, data).
std::vector<std::pair<uint16_t, QByteArray>> BiffRecords(const QByteArray& stream, int from) {
    std::vector<std::pair<uint16_t, QByteArray>> out;
    // A record is a type and a length of two bytes each, then its data. The loop needs a full
    // header to go on. It stops after the end-of-file record, 0x000A, which is itself in the
    // result, so one call returns one part of the stream: the globals or a single sheet.
    for (int at = from; at + 4 <= stream.size();) {
        const uint16_t type = U16(stream, at);
        const uint16_t length = U16(stream, at + 2);
        // The mid call shortens data that would run past the end of the file.
        out.emplace_back(type, stream.mid(at + 4, length));
        at += 4 + length;
        if (type == 0x000A) break;
    }
    return out;
}

TEST_F(Exporters, SpreadsheetIsAWorkbookStreamInACompoundFile) {
    const QByteArray file =
        Export(fmt::kSpreadsheet8Extended, "out.xls", [](ExportOptions& o) { o.excelColumnHeadings = true; });
    ASSERT_TRUE(file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
    // The file is made up of whole 512-byte sectors, with the header filling the first of them.
    ASSERT_EQ(file.size() % 512, 0);
    // The directory names the one stream; its chain starts behind the directory.
    const uint32_t dirSector = U32(file, 0x30);
    // Sector 0 starts behind the header, so sector n lies at 512 + n * 512; sector 2, for example,
    // is at byte 1536.
    const int dir = 512 + static_cast<int>(dirSector) * 512;
    // A directory entry takes 128 bytes and the first is the root, so the stream's entry is the
    // second. Its name is UTF-16, hence the zero after each letter.
    EXPECT_EQ(file.mid(dir + 128, 16), QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
    // Byte 116 of an entry holds the stream's first sector. The test then reads straight on and
    // does not follow the sector chain, so it relies on the stream lying in consecutive sectors.
    const int stream = 512 + static_cast<int>(U32(file, dir + 128 + 116)) * 512;

    const auto globals = BiffRecords(file, stream);
    ASSERT_FALSE(globals.empty());
    // The stream must open with a beginning-of-file record whose second field, 5, marks the
    // workbook globals.
    EXPECT_EQ(globals.front().first, 0x0809);
    EXPECT_EQ(U16(globals.front().second, 2), 0x0005);
    // The sheet record 0x0085 starts with the position of its sheet, counted from the start of the
    // stream and not of the file, which is why the stream's offset is added below.
    uint32_t sheetAt = 0;
    for (const auto& [type, data] : globals)
        if (type == 0x0085) sheetAt = U32(data, 0);
    ASSERT_GT(sheetAt, 0u);

    // The heading row, then one row per record: numbers as numbers, texts as texts.
    std::map<std::pair<int, int>, QString> cells;
    for (const auto& [type, data] : BiffRecords(file, stream + static_cast<int>(sheetAt))) {
        // Only number cells (0x0203) and label cells (0x0204) are collected. Both start with row,
        // column and format index, two bytes each, so their value begins at byte 6.
        if (type != 0x0203 && type != 0x0204) continue;
        const std::pair<int, int> at{U16(data, 0), U16(data, 2)};
        if (type == 0x0203) {
            double v;
            // Copied byte by byte because the eight bytes need not be aligned for a double.
            std::memcpy(&v, data.constData() + 6, 8);
            cells[at] = QString::number(v);
        } else if (type == 0x0204) {
            // The length counts characters, not bytes. The flag at byte 8 must be 1, for two-byte
            // characters, since the text from byte 9 is read as UTF-16.
            const int count = U16(data, 6);
            EXPECT_EQ(data[8], 1);
            cells[at] = QString(reinterpret_cast<const QChar*>(data.constData() + 9), count);
        }
    }
    EXPECT_EQ(cells[std::make_pair(0, 1)], "NameField");
    EXPECT_EQ(cells[std::make_pair(1, 0)], "1");
    EXPECT_EQ(cells[std::make_pair(3, 1)], "say \"hi\"");
    EXPECT_EQ(cells[std::make_pair(6, 1)], QString::fromUtf8("M\xC3\xBCller"));
    // Row 0 holds the headings, so row 12 is record 12, with 12 * 1234.5 = 14814.
    EXPECT_EQ(cells[std::make_pair(12, 2)], "14814");
    // Three headings and 36 values make 39 cells. Reading a missing cell through [] above would
    // add an empty one, but that check has then failed already.
    EXPECT_EQ(cells.size(), 3u + 12u * 3u);
}

// The word-processor format is rich text, in the file the user named.
TEST_F(Exporters, WordProcessorFormatIsRichText) {
    const QByteArray doc = Export(fmt::kWordDocument, "out.doc");
    EXPECT_TRUE(doc.startsWith("{\\rtf1"));
    // Byte for byte the same as the rich text format, so neither the format's code nor the file's
    // name may find its way into the content.
    EXPECT_EQ(doc, Export(fmt::kRichText2, "out.rtf"));
}

// The spreadsheet files of every version, read back by a reader of those
// files (Python's xlrd reads versions 5.0/7.0 and 8): the sheet holds the
// heading row and each record, numbers as numbers, texts as texts.
TEST_F(Exporters, SpreadsheetsOfEveryVersionReadBack) {
    // Debian's python3-xlrd is for the system's interpreter.
    std::string python;
    // The first interpreter that can import xlrd is taken, as the python3 on the path may be
    // another installation without it.
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(candidate) + " -c 'import xlrd' 2>/dev/null").c_str()) == 0) {
            python = candidate;
            break;
        }
    if (python.empty()) GTEST_SKIP() << "python3-xlrd is not installed";
    struct Case {
        int format;
        const char* biff;  // the version xlrd reports
    };
    const Case cases[] = {{fmt::kSpreadsheet5, "50"}, {fmt::kSpreadsheet5Extended, "50"},
                          {fmt::kSpreadsheet7, "50"}, {fmt::kSpreadsheet7Extended, "50"},
                          {fmt::kSpreadsheet8, "80"}, {fmt::kSpreadsheet8Extended, "80"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string name = "sheet" + std::to_string(c.format) + ".xls";
        const QByteArray file = Export(c.format, name, [](ExportOptions& o) { o.excelColumnHeadings = true; });
        ASSERT_TRUE(file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
        const std::string dump = Path(name + ".txt");
        // The script writes the version on the first line, then one line per row. Because it uses
        // repr, the type can be seen in the text: a number reads 1.0 and a text stands in quotes.
        const std::string script =
            "import sys, xlrd\n"
            "b = xlrd.open_workbook(sys.argv[1])\n"
            "s = b.sheet_by_index(0)\n"
            "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
            "out.write(str(b.biff_version) + '\\n')\n"
            "for r in range(s.nrows):\n"
            "    out.write('|'.join(repr(v) for v in s.row_values(r)) + '\\n')\n";
        const std::string scriptPath = Path("read.py");
        {
            QFile f(QString::fromStdString(scriptPath));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(script.c_str());
        }
        // The single quotes hold paths with spaces together; a path with a single quote in it
        // would break the command.
        const std::string command = python + " '" + scriptPath + "' '" + Path(name) + "' '" + dump + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const QStringList lines = QString::fromUtf8(Read(name + ".txt")).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], c.biff);
        EXPECT_TRUE(lines[1].contains("'NameField'")) << lines[1].toStdString();
        // One line for the version, one for the headings and twelve for the records make 14.
        EXPECT_EQ(lines.size(), 1 + 1 + static_cast<int>(kNames.size()));
        // xlrd returns numbers as floats, so "1.0|" shows that the record number was stored as a
        // number. A text cell would read '1'.
        EXPECT_TRUE(lines[2].startsWith("1.0|")) << lines[2].toStdString();
        // Texts in the older versions are single bytes of code page 1252.
        EXPECT_TRUE(lines.join('\n').contains(QString::fromUtf8("M\xC3\xBCller")));
    }
}


// ODBC against the SQLite driver, through data sources of the test's own
// odbc.ini and odbcinst.ini. The driver manager reads them once per
// process, so one set serves the whole suite, a data source per test.
class OdbcExport : public Exporters {
protected:
    // Runs once before the first test of the suite, and so before the driver manager reads its
    // settings. The order matters: the folder must exist before the files are written, and the
    // files before the variables point to them.
    static void SetUpTestSuite() {
        // The driver and the installer library it loads stay mapped, so that
        // the leak checker can name the settings cache the installer library
        // keeps for the life of the process.
        ::dlopen(kDriver, RTLD_NOW | RTLD_NODELETE);
        ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        s_dir = new QTemporaryDir();
        // The section name SQLite3 ties the two files together: each data source in odbc.ini names
        // it as its driver, and this entry gives the library to load.
        WriteText("odbcinst.ini", std::string("[SQLite3]\nDriver=") + kDriver + "\n");
        std::string sources;
        for (const char* name : {"Calls DB", "Failures", "Quotes"})
            sources += std::string("[") + name + "]\nDriver=SQLite3\nDatabase=" + DatabasePath(name) + "\n";
        WriteText("odbc.ini", sources);
        // unixODBC looks for odbcinst.ini in the folder ODBCSYSINI names, while ODBCINI names the
        // file of data sources itself.
        Set("ODBCSYSINI", s_dir->path().toStdString());
        Set("ODBCINI", s_dir->filePath("odbc.ini").toStdString());
    }
    // Puts each variable back as it was; one that was not set before is removed, which is not the
    // same as setting it empty. Deleting the folder object also deletes the databases.
    static void TearDownTestSuite() {
        for (auto& [name, value] : s_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        s_saved.clear();
        delete s_dir;
    }
    // The base set-up comes first, as these tests use its report. Without the driver library each
    // test of the suite is skipped.
    void SetUp() override {
        Exporters::SetUp();
        if (!QFile::exists(kDriver)) GTEST_SKIP() << "libsqliteodbc is not installed";
    }
    // Each data source has a file of its own, such as "Calls DB.db", so the tests do not see each
    // other's tables.
    static std::string DatabasePath(const std::string& source) {
        return s_dir->filePath(QString::fromStdString(source) + ".db").toStdString();
    }
    static void WriteText(const std::string& name, const std::string& text) {
        QFile file(s_dir->filePath(QString::fromStdString(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
    }
    // emplace keeps the first entry for a name, so setting a variable twice still remembers the
    // value from before the suite. The old value is copied into a string because setenv may
    // invalidate what getenv returned.
    static void Set(const std::string& name, const std::string& value) {
        const char* before = std::getenv(name.c_str());
        s_saved.emplace(name, before ? std::optional<std::string>(before) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Neither a destination nor a file name is set: the format and the data source are enough. The
    // table is named after the report.
    void ExportInto(const std::string& source) {
        ExportOptions& options = m_report->GetExportOptions();
        options = ExportOptions();
        options.formatType = fmt::kOdbc;
        options.odbcDataSourceName = source;
        m_report->Export();
    }
    // The table's rows as sqlite3 prints them, through a copy of the file.
    QStringList Rows(const std::string& database, const std::string& query) {
        // Opened anew for each query and closed on return, so no handle is held while a later
        // export writes to the same file.
        QSqlite db(database);
        return db.Query(query);
    }

    static constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    static inline QTemporaryDir* s_dir = nullptr;
    static inline std::map<std::string, std::optional<std::string>> s_saved;

    // Reads a database back with the SQLite library itself.
    struct QSqlite {
        explicit QSqlite(const std::string& path) {
            // Read-only, so a missing database is an error here and is not created by looking at
            // it.
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) db = nullptr;
        }
        // Closing a null handle does nothing in SQLite, so this also holds after a failed open.
        ~QSqlite() { sqlite3_close(db); }
        QStringList Query(const std::string& sql) {
            QStringList rows;
            sqlite3_stmt* st = nullptr;
            // A query that cannot run gives the single row "error", so it is not mistaken for a
            // query that found no rows.
            if (!db || sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return {"error"};
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList values;
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    // SQLite returns a null pointer for a NULL value, and its text lasts only
                    // until the next step, so it is copied into a QString at once.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    values << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
                }
                rows << values.join('|');
            }
            sqlite3_finalize(st);
            return rows;
        }
        sqlite3* db = nullptr;
    };
};

TEST_F(OdbcExport, ListsTheDataSourcesOfTheDriverManager) {
    // The driver manager describes each data source by its driver.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Calls DB", "SQLite3"}, {"Failures", "SQLite3"}, {"Quotes", "SQLite3"}};
    EXPECT_EQ(reng::OdbcDataSources(), expected);
}

TEST_F(OdbcExport, WritesTheRecordsIntoANewTable) {
    ExportInto("Calls DB");
    // The amount is multiplied by ten and cast so that the comparison is of whole numbers, 24690
    // for record 2, and does not hang on how SQLite prints a fraction. typeof shows that the
    // numbers were stored as numbers.
    const QStringList rows = Rows(DatabasePath("Calls DB"), "SELECT IdField, NameField, CAST(AmountField * 10 AS INTEGER), typeof(IdField), "
                                                    "typeof(AmountField) FROM calls ORDER BY IdField");
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(kNames.size()));
    for (size_t i = 0; i < kNames.size(); ++i) {
        const QString expected = QString("%1|%2|%3|integer|real")
                                     .arg(i + 1)
                                     .arg(QString::fromStdString(kNames[i]))
                                     .arg(12345 * (i + 1));
        EXPECT_EQ(rows[static_cast<qsizetype>(i)], expected) << i;
    }
}

TEST_F(OdbcExport, FailuresAreReportedAndLeaveNothingHalfDone) {
    // A second export finds the table there and adds no rows to it.
    ExportInto("Failures");
    // ADD_FAILURE is reached only when the export does not throw; it throws nothing itself, so the
    // catch below sees errors of the engine alone.
    try {
        ExportInto("Failures");
        ADD_FAILURE() << "a second export into the same table succeeded";
    } catch (const reng::EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("table"), std::string::npos) << e.what();
    }
    // Still the twelve rows of the first export, not 24.
    EXPECT_EQ(Rows(DatabasePath("Failures"), "SELECT count(*) FROM calls"), QStringList{"12"});

    try {
        // No such section is in odbc.ini. The message has to name the data source in quotes so
        // that the user can tell which one is meant.
        ExportInto("Gone");
        ADD_FAILURE() << "an export into a missing data source succeeded";
    } catch (const reng::EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("\"Gone\""), std::string::npos) << e.what();
    }
}

TEST_F(OdbcExport, NamesWithQuotesStayNames) {
    // A report named with a quote and a statement in it makes a table of exactly that name.
    const std::string name = "x\"; DROP TABLE keep; --";
    // The table takes its name from the report's file, so the template is copied to a file with
    // the awkward name.
    QFile::copy(QString::fromStdString(m_templatePath), QString::fromStdString(Path(name + ".rpt")));
    // This first export, still from calls.rpt, makes the table that the statement hidden in the
    // value below would drop if it were run.
    ExportInto("Quotes");
    m_templatePath = Path(name + ".rpt");
    m_report = reng::Application().OpenReport(m_templatePath);
    // The value closes a quoted text and a value list and then adds a statement, so it tests the
    // values just as the file name tests the identifier.
    std::vector<std::vector<reng::Value>> rows = {{1, std::string("a'); DROP TABLE calls; --"), 2.5}};
    m_report->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{
            {"Id", reng::FieldType::Integer}, {"Name", reng::FieldType::Text}, {"Amount", reng::FieldType::Double}},
        std::move(rows)));
    ExportInto("Quotes");
    // The calls table still has its twelve rows, so the text in the value was stored and not run.
    EXPECT_EQ(Rows(DatabasePath("Quotes"), "SELECT count(*) FROM calls"), QStringList{"12"});
    // Inside a quoted SQL identifier a double quote is written twice, so this selects from the
    // table with exactly the report's name.
    EXPECT_EQ(Rows(DatabasePath("Quotes"), "SELECT NameField FROM \"x\"\"; DROP TABLE keep; --\""),
              QStringList{"a'); DROP TABLE calls; --"});
}

}  // namespace
