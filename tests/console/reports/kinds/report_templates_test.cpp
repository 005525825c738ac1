// The templates of the mailbox information and custom service reports,
// opened in the report renderer with the kinds' tables bound over data the
// simulated unit reports: they open, take every parameter the kinds queue,
// and format pages that show the unit's mailboxes and services.
#include "tests/console/reports/kinds/report_data_fixture.h"

#include "console/reports/kinds/custom_report.h"
#include "console/reports/kinds/mbxinfo_report.h"
#include "console/text/text_lookup.h"
#include "outside/reportengine/report_engine.h"
#include "tools/unitsim/handlers_reports_mbxinfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

using namespace reports;
using namespace reporttest;

namespace {

// The tests open a template, bind the report's tables to it over a prepared buffer, format the
// pages and then search the rendered text items. Binding and parameter values have to come before
// FormatPages, since the pages are read only after it. The parameter tests format nothing: they
// look up each queued name in the report or subreport it is addressed to. The last test needs no
// renderer and reads the template files directly as JSON.
std::string TemplatePath(const char* file) {
    return std::string(REPORT_TEMPLATE_DIR) + "/" + file;
}

// Every text of every page.
std::vector<std::string> PageTexts(reng::Report& report) {
    std::vector<std::string> texts;
    // Pages count from 1, so the loop includes PageCount itself.
    for (int p = 1; p <= report.PageCount(); ++p)
        for (const reng::RenderedItem& item : report.MainView().Page(p).items)
            if (item.kind == reng::ItemKind::Text) texts.push_back(item.text);
    return texts;
}

// Fonts and painting need the GUI application object.
void NeedGuiApplication() {
    // There can be only one application object in a process, so later calls keep the first one.
    if (QGuiApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and not locals of this call. The object itself is never deleted and serves the remaining
    // tests.
    static int argc = 1;
    static char arg0[] = "console_report_mbxinfo_tests";
    static char* argv[] = {arg0, nullptr};
    new QGuiApplication(argc, argv);
}

// Keeps a picture of the first page for review.
void KeepFirstPage(reng::Report& report, const std::string& name) {
    const QSizeF size = report.MainView().Page(1).size;
    // The image has twice the page size, which has to match the scale of 2.0 given to PaintPage,
    // or the page would fill only part of it or be cut.
    QImage image(size.toSize() * 2, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background is set before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    report.PaintPage(1, painter, 2.0);
    // The painter is ended before the image is saved, so that nothing is still drawing on it.
    painter.end();
    const std::string folder = std::string(SCREENSHOT_DIR) + "/console_reports_Templates";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(image.save(QString::fromStdString(folder + "/" + name + ".png")));
}

// The text of an item has to match as a whole; a name inside a longer text does not count.
bool Shows(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The mailbox records the simulated unit reports for mailboxes of its own.
Bytes UnitMailboxInfo(const std::vector<uint32_t>& mailboxes) {
    std::vector<unitsim::Bytes> records;
    for (uint32_t m : mailboxes) {
        // The name is written into the mailbox's own record first, and mailboxInfoRecord then
        // turns that into the record the report reads, so the test covers this step too. An empty
        // list gives a report with a count and no records.
        unitsim::Bytes record = unitsim::numberOnlyMailboxRecord(m);
        PutText(record, 7, 20, "Owner" + std::to_string(m));
        records.push_back(unitsim::mailboxInfoRecord(record));
    }
    return unitsim::countedReport(records);
}

}  // namespace

TEST(console_reports_Templates, TheMailboxInformationTemplateShowsEveryMailbox) {
    NeedGuiApplication();
    const Bytes data = UnitMailboxInfo({101, 102, 103});
    reng::Application app;
    std::shared_ptr<reng::Report> report = app.OpenReport(TemplatePath(kMbxInfoTemplate));
    BindMailboxInfoSources(*report, data);
    // This ends the test when there is no page, because KeepFirstPage reads page 1 without asking.
    ASSERT_GE(report->FormatPages(), 1);
    const auto texts = PageTexts(*report);
    for (const char* owner : {"Owner101", "Owner102", "Owner103"}) EXPECT_TRUE(Shows(texts, owner)) << owner;
    EXPECT_TRUE(Shows(texts, "Mailbox Information Report"));
    KeepFirstPage(*report, "mbx_info3");
}

TEST(console_reports_Templates, TheMailboxInformationTemplateTakesEveryQueuedParameter) {
    // The kind's parameters, queued as Prepare queues them.
    RegisterMailboxInfoReport();
    CMailboxInfoReport kind(0, 0, 1);
    const Bytes data = UnitMailboxInfo({});
    // The report has no mailboxes here, yet Prepare still has to queue the parameters.
    kind.Prepare(data);
    reng::Application app;
    std::shared_ptr<reng::Report> report = app.OpenReport(TemplatePath(kMbxInfoTemplate));
    std::set<std::string> missing;
    for (const QueuedParameter& p : kind.Parameters()) {
        // An empty subreport name means the main report; otherwise the parameter belongs to the
        // named subreport and is looked up there.
        reng::Report& owner = p.subReport.empty() ? *report : report->OpenSubreport(p.subReport);
        if (!owner.GetParameterFields().Find(p.name)) missing.insert(p.subReport + ":" + p.name);
    }
    // The message is evaluated only when the check fails, so begin is not dereferenced on an empty
    // set.
    EXPECT_TRUE(missing.empty()) << *missing.begin();
    // Every section the label table marks exists.
    EXPECT_GT(kind.Parameters().size(), 40u);
}

// The record's codes show as the words the mailbox page uses, from the
// texts the kind passes: a no answer time of 0 is the unit's own, another
// its seconds; a code the page has no word for shows as its number.
TEST(console_reports_Templates, TheMailboxInformationTemplateNamesTheRecordsCodes) {
    NeedGuiApplication();
    Bytes first = MbxInfoRecord(101);
    Bytes second = MbxInfoRecord(102);
    first[90] = 0;
    second[90] = 25;
    first[129] = 0x01;
    second[129] = 0x04;
    // Notification entries (type, device, use) of the first mailbox.
    const uint8_t entries[3][3] = {{0, 0, 0}, {1, 1, 1}, {7, 9, 2}};
    for (size_t e = 0; e < 3; ++e) {
        first[131 + 94 * e] = entries[e][0];
        first[131 + 94 * e + 33] = entries[e][1];
        first[131 + 94 * e + 34] = entries[e][2];
    }
    const Bytes data = MbxInfoData({first, second});
    reng::Application app;
    std::shared_ptr<reng::Report> report = app.OpenReport(TemplatePath(kMbxInfoTemplate));
    // The words reach the template as parameters, so they are set before the pages are formatted.
    // The visit turns whichever type a parameter holds into the renderer's own value type.
    for (const QueuedParameter& p : MailboxInfoTextParameters()) {
        reng::Report& owner = p.subReport.empty() ? *report : report->OpenSubreport(p.subReport);
        owner.GetParameterFields().Find(p.name)->SetCurrentValue(
            std::visit([](const auto& v) { return reng::Value(v); }, p.value));
    }
    BindMailboxInfoSources(*report, data);
    ASSERT_GE(report->FormatPages(), 1);
    // Texts are collected by object name in page and item order, so each list below checks both
    // the words and the order of the rows. An object that never appears gives an empty list and
    // fails the comparison.
    std::map<std::string, std::vector<std::string>> shown;
    for (int page = 1; page <= report->PageCount(); ++page)
        for (const reng::RenderedItem& item : report->MainView().Page(page).items)
            if (item.kind == reng::ItemKind::Text) shown[item.objectName].push_back(item.text);

    const auto word = [](const char* section, const char* key) { return text::GetSectionText(section, key); };
    constexpr char kEnum[] = "PARAMETERS.ENUM";
    constexpr char kNotif[] = "REPORTS.MailboxInformationReport.NotificationParameters";
    constexpr char kLogin[] = "REPORTS.MailboxInformationReport.AutomaticLogin";
    EXPECT_EQ(shown["V_a_9"], (std::vector<std::string>{word(kEnum, "IDMbxNoAnswerTime_Enum1"), "25"}));
    // 0x01 shows the first word and 0x04 the second, so the lamp follows bit 0 and the other bit
    // has no effect.
    EXPECT_EQ(shown["V_c_1"], (std::vector<std::string>{text::GetSectionListItem(kLogin, "IDEnableDisable", 0),
                                                        text::GetSectionListItem(kLogin, "IDEnableDisable", 1)}));
    // The second mailbox's entries are all zero: the first words again.
    const std::vector<std::string> types = {word(kEnum, "IDNotifType_Enum1"), word(kEnum, "IDNotifType_Enum2"), "7"};
    const std::vector<std::string> devices = {word(kEnum, "IDDeviceType_Enum1"), word(kEnum, "IDDeviceType_Enum2"),
                                              "9"};
    const std::vector<std::string> uses = {word(kNotif, "IDNotUse"), word(kNotif, "IDCont"), word(kNotif, "IDSched")};
    const auto both = [](std::vector<std::string> v) {
        // Adds the second mailbox's three zero entries, each showing the first word: the types
        // become word 1, word 2, "7" and then word 1 three times.
        for (int i = 0; i < 3; ++i) v.push_back(v[0]);
        return v;
    };
    EXPECT_EQ(shown["Type"], both(types));
    EXPECT_EQ(shown["Device"], both(devices));
    EXPECT_EQ(shown["Mode"], both(uses));
}

TEST(console_reports_Templates, TheCustomServiceTemplateShowsTheDefinedServices) {
    // There are 100 services of 188 bytes. Filled with 0xFF, a service has kind 255 and counts as
    // undefined until put writes its kind at byte 0 and its name from byte 2 on.
    Bytes services(188 * 100, 0xFF);
    auto put = [&](int n, uint8_t kind, const std::string& name) {
        services[static_cast<size_t>(188 * n)] = kind;
        PutText(services, static_cast<size_t>(188 * n + 2), 32, name);
    };
    put(0, 0, "Main menu");
    put(3, 1, "Weekdays");
    put(7, 2, "Office hours");
    put(8, 3, "Holidays");
    put(9, 4, "Staff code");
    NeedGuiApplication();
    const Bytes data = unitsim::customServiceReport(services);
    // The size is checked first, so that a mismatch between the simulated unit and the report
    // shows here and not as missing names.
    ASSERT_EQ(data.size(), kCustomServiceDataSize);
    reng::Application app;
    std::shared_ptr<reng::Report> report = app.OpenReport(TemplatePath(kCustomServiceTemplate));
    BindCustomServiceSources(*report, data);
    ASSERT_GE(report->FormatPages(), 1);
    const auto texts = PageTexts(*report);
    for (const char* name : {"Main menu", "Weekdays", "Office hours", "Holidays", "Staff code"})
        EXPECT_TRUE(Shows(texts, name)) << name;
    // The services table has a row for each of the 100 services, so this count shows that the
    // template drops the 95 undefined ones.
    EXPECT_EQ(report->MainView().Records().values.size(), 5u) << "unused services are not shown";
    KeepFirstPage(*report, "custom_service3");
}

TEST(console_reports_Templates, TheCustomServiceTemplateTakesEveryQueuedParameter) {
    RegisterCustomServiceReport();
    CCustomServiceReport kind{CReportOutputOptions{}};
    // The buffer has the full size the report expects; only the queued parameter names matter
    // here, not the rows.
    kind.Prepare(Bytes(kCustomServiceDataSize, 0));
    reng::Application app;
    std::shared_ptr<reng::Report> report = app.OpenReport(TemplatePath(kCustomServiceTemplate));
    for (const QueuedParameter& p : kind.Parameters()) EXPECT_TRUE(report->GetParameterFields().Find(p.name)) << p.name;
}

// No shipped template has a label whose empty lines above its text push the
// text out of its box: it would stand beside the next row's figure.
TEST(console_reports_Templates, NoLabelStandsBelowItsBox) {
    std::vector<std::string> overflowing;
    // Goes through areas, sections and objects, and collects the labels that do not fit instead of
    // stopping at the first.
    const auto walk = [&](const std::string& file, const QJsonArray& areas) {
        for (const QJsonValue& area : areas)
            for (const QJsonValue& section : area["sections"].toArray())
                for (const QJsonValue& object : section["objects"].toArray()) {
                    if (object["type"].toString() != "text") continue;
                    QString text = object["text"].toString();
                    // A CR LF pair is joined first, since replacing LF alone would turn it into
                    // two returns and count one empty line twice.
                    text.replace("\r\n", "\r").replace('\n', '\r');
                    int empty = 0;
                    while (empty < text.size() && text[empty] == '\r') ++empty;
                    // A label without a font size is measured as 10.
                    const double size = object["font"].toObject()["size"].toDouble(10);
                    const double height = object["rect"].toArray()[3].toDouble();
                    // The needed height is the empty lines plus one line of text, at 1.15 times
                    // the font size each: two empty lines at size 10 need 3 * 11.5 = 34.5. Labels
                    // that start with text are not measured.
                    if (empty > 0 && height < (empty + 1) * size * 1.15)
                        overflowing.push_back(file + ": " + object["name"].toString().toStdString());
                }
    };
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(REPORT_TEMPLATE_DIR)) {
        if (entry.path().extension() != ".rpt") continue;
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.path();
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const std::string name = entry.path().filename().string();
        walk(name, root["areas"].toArray());
        // Subreports are stored beside the main areas, so they are walked separately and reported
        // under the same file name.
        for (const QJsonValue& sub : root["subreports"].toArray()) walk(name, sub["areas"].toArray());
        ++files;
    }
    // Guards against a wrong or empty folder, where no label would be looked at and the check
    // below would pass.
    EXPECT_GT(files, 10);
    EXPECT_TRUE(overflowing.empty()) << ::testing::PrintToString(overflowing);
}
