// The scheduled report mail: through the mail component (loaded by class id)
// to a local SMTP server on loopback with STARTTLS and a login; the PDF copy
// of a mail-only job attached and then deleted; every missing setting a
// refusal that leaves no file behind.
#include "console/reports/schedule/scheduled_mail.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/mailsend/local_smtp.h"
#include "console/text/text_format.h"
#include "tests/support/private_home.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace reports;
namespace com = platform::com;

// Shared ground for the mail tests. The service callbacks record into the fixture's members what
// MailScheduledReport asked for, so a test can tell which steps ran before a refusal as well as
// what was returned. googletest builds a new fixture for each test, so the records start from the
// defaults below; a test that loops over cases has to reset them itself.
class console_reports_ScheduledMail : public ::testing::Test {
protected:
    // The private home comes first because the later steps and the tests write settings and a
    // component registration for the user. A failed ASSERT here ends SetUp, and googletest then
    // skips the test's body.
    void SetUp() override {
        test_support::UsePrivateHome();
        ASSERT_TRUE(testsupport::StartLanguage());
        ASSERT_EQ(com::RegisterServer(BREVANTO_MODULE), com::S_OK);
        ASSERT_TRUE(m_module.open(BREVANTO_MODULE)) << m_module.error();
        m_dir = mail_test::FreshDir("sched-mail");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Puts the test's own certificate under the settings key as CAFile, so that the component can
    // accept the local server's STARTTLS. It has to run before the mail is sent. An ASSERT that
    // fails in here leaves this helper only; the calling test goes on and fails later at its send.
    void TrustCertificate(const std::string& cert) {
        platform::RegKey key;
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, brevanto::kSettingsKey, key, true),
                  platform::RegResult::Ok);
        key.setString("CAFile", cert);
    }

    // The services with a generation that writes a small PDF-like file.
    ScheduledMailServices Services(const ReportMailSettings& settings) {
        // The settings are copied into the result, so a test that changes its settings has to call
        // Services again to make the change count. The callbacks hold a pointer to the fixture and
        // must not be used after it.
        ScheduledMailServices s;
        s.settings = settings;
        // Only names the place, m_dir/Default/name. The folder is not created here but by
        // generatePdf, so a refusal before generation leaves no folder either.
        s.defaultFolderPath = [this](const std::string& name) { return m_dir + "/Default/" + name; };
        s.generatePdf = [this](const CReportSchedule& job, const CReportOutputOptions& c, const std::string& path) {
            // Recorded before the failure switch is looked at, so a generation that fails still
            // counts as one attempt.
            generated.push_back(path);
            generatedType = job.criteria.ReportType();
            generatedFlags = c.flags;
            // Leaves before touching the disk: a file already lying at the path stays there, and
            // removing it is up to the code under test.
            if (generationFails) return false;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // The stream is a temporary and closes at the end of this statement, so the whole
            // content is on disk before true is returned and the file gets attached.
            std::ofstream(path, std::ios::binary) << "%PDF-1.4 report";
            return true;
        };
        s.createMail = [this] {
            // Counted before the creation, so the number tells how often a component was asked
            // for, whether or not one came back.
            componentsMade++;
            com::ComPtr<brevanto::IEBrevanto> mail;
            com::CreateInstance(brevanto::kCLSID_EBrevanto, nullptr, brevanto::kIID_IEBrevanto, mail.put());
            return mail;
        };
        // A fixed clock makes the time in the mail's body predictable. Months count from 0 and
        // years from 1900, so 2 is March and the whole reads 3/5/2026 14:07:09.
        s.localTime = [] {
            std::tm t{};
            t.tm_year = 2026 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 14, t.tm_min = 7, t.tm_sec = 9;
            return t;
        };
        return s;
    }

    // A job that lacks nothing for a mail: a title, a recipient and a report type. The 4 put into
    // byte2 is what ReportType() is expected to give back at generation. The export file is left
    // alone; the tests that need one set it.
    static CReportSchedule Job(uint32_t action, const std::string& title) {
        CReportSchedule job;
        job.reportKind = action;
        job.ReportTitle() = title;
        job.EmailAddress() = "boss@example.com";
        job.criteria.byte2 = 4;
        job.criteria.word2 = 1;
        return job;
    }

    // Held as a member so that the module stays open for the whole test, beyond the life of the
    // component pointers made inside it.
    platform::DynLib m_module;
    std::string m_dir;
    // The paths asked for, in call order. Comparing the whole vector also proves that nothing was
    // generated twice.
    std::vector<std::string> generated;
    // No report type is -1 here, so a test that expects a type also notices when generation never
    // ran.
    int generatedType = -1;
    bool generationFails = false;
    uint32_t generatedFlags = 0;
    int componentsMade = 0;
};

TEST_F(console_reports_ScheduledMail, AMailOnlyJobSendsItsPdfCopyAndDeletesIt) {
    // The receiving side runs on aiosmtpd. The check stands in the test's body, ahead of any other
    // step, so that a machine without it skips the test instead of failing it.
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    TrustCertificate(cert);
    mail_test::LocalSmtpServer server;
    ASSERT_TRUE(server.start({cert, key, "reporter", "pa55 word"}));
    // Built only after the server has started, because its port is not known before. The password
    // holds a space on purpose: it has to reach the login in one piece.
    const ReportMailSettings settings{"127.0.0.1", std::to_string(server.port()), "reporter", "pa55 word",
                                      "unit@example.com"};

    CReportSchedule job = Job(CReportSchedule::kMail, "Weekly");
    // The result is 1 for a mail that was sent and 0 for a refusal or a failed send. The job is
    // passed by reference and changed by the call, as the export file below shows.
    ASSERT_EQ(MailScheduledReport(job, Services(settings)), 1);
    const std::string pdf = m_dir + "/Default/Weekly.pdf";
    ASSERT_EQ(generated, std::vector<std::string>{pdf});
    EXPECT_EQ(generatedType, 4) << "the job's report is generated";
    EXPECT_EQ(generatedFlags, CReportOutputOptions::kByPort);
    EXPECT_EQ(job.ExportFile(), pdf) << "the copy's path becomes the job's export file";
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "the copy is deleted after the send";

    // Mails are numbered from 1. The optional is checked with ASSERT because the lines after it
    // dereference it.
    const auto m = server.mail(1);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->one("tls"), "1");
    EXPECT_EQ(m->one("auth_user"), "reporter");
    // The full list is compared, so a second recipient would fail the test as surely as a wrong
    // one.
    EXPECT_EQ(m->all("rcpt"), std::vector<std::string>{"boss@example.com"});
    EXPECT_EQ(m->one("h:Subject"), "Automatically generated VBQ schedule file: Weekly");
    EXPECT_EQ(m->one("h:From"), "VBQ Report Email Server <unit@example.com>");
    EXPECT_EQ(m->all("att_name"), std::vector<std::string>{"Weekly.pdf"});
    EXPECT_EQ(m->one("att_data"), "%PDF-1.4 report");
    // Month and day carry no leading zero while the time does: day 5 stays 5, but minute 7 and
    // second 9 become 07 and 09. Two spaces part the date from the time. The file is shown by its
    // name alone, without the folder.
    EXPECT_NE(m->one("html").find("Report Name: Weekly<BR>File attached to email: Weekly.pdf<BR>"
                                  "Report was generated at: 3/5/2026  14:07:09"),
              std::string::npos)
        << m->one("html");
}

TEST_F(console_reports_ScheduledMail, AnExportedFileIsAttachedAndKept) {
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    TrustCertificate(cert);
    mail_test::LocalSmtpServer server;
    ASSERT_TRUE(server.start({cert, key, "reporter", "right"}));
    const std::string exported = m_dir + "/monthly.csv";
    std::ofstream(exported) << "a;b\n";
    // An export-and-mail job brings its own file, so nothing is generated, and the file belongs to
    // the user: unlike the copy of a mail-only job it must outlive the send.
    CReportSchedule job = Job(CReportSchedule::kExportMail, "Monthly");
    job.ExportFile() = exported;
    ReportMailSettings settings{"127.0.0.1", std::to_string(server.port()), "reporter", "right", "unit@example.com"};
    ASSERT_EQ(MailScheduledReport(job, Services(settings)), 1);
    EXPECT_TRUE(generated.empty()) << "the run exported already";
    EXPECT_TRUE(std::filesystem::exists(exported));
    const auto m = server.mail(1);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->all("att_name"), std::vector<std::string>{"monthly.csv"});

    // A refused login is a failure; the copy of a mail-only job still goes.
    settings.password = "wrong";
    // A print-and-mail job has no exported file either and goes the same way as a mail-only one: a
    // copy named after the title, here Default/Daily.pdf. The copy has to be deleted after a
    // failed send too, not just after a good one.
    CReportSchedule mailOnly = Job(CReportSchedule::kPrintMail, "Daily");
    std::string failure;
    EXPECT_EQ(MailScheduledReport(mailOnly, Services(settings), &failure), 0);
    // The component's reason is told, never the password.
    EXPECT_TRUE(failure.starts_with("The scheduled report Daily was not mailed: Error: ")) << failure;
    // The bad password is also an ordinary English word, so a failure text that came to use that
    // word would fail here without giving the password away.
    EXPECT_EQ(failure.find("wrong"), std::string::npos) << failure;
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/Default/Daily.pdf"));
}

TEST_F(console_reports_ScheduledMail, MissingSettingsOrNamesAreRefusedAndLeaveNoCopy) {
    // Complete settings, from which each case takes one thing away. No server is started, since
    // every case is to end in a refusal.
    const ReportMailSettings full{"127.0.0.1", "25", "reporter", "secret", "unit@example.com"};
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas in the table convert to only because they
        // capture nothing.
        void (*change)(ReportMailSettings&, CReportSchedule&);
        // This flag and the next pin down how far the run got, and with that the order of the
        // checks: first the copy, then the component.
        bool pdfMade;
        bool componentMade;
        const char* key;  // the failure's text
    };
    // Two times false means refused at the start. The title "../x" belongs there because its copy
    // would land in m_dir instead of m_dir/Default. The missing sender shows up after both steps,
    // hence two times true.
    const Case cases[] = {
        {"no server", [](ReportMailSettings& s, CReportSchedule&) { s.server.clear(); }, false, false,
         "IDScheduledMailNoSettings"},
        {"no account", [](ReportMailSettings& s, CReportSchedule&) { s.account.clear(); }, false, false,
         "IDScheduledMailNoSettings"},
        {"no password", [](ReportMailSettings& s, CReportSchedule&) { s.password.clear(); }, false, false,
         "IDScheduledMailNoSettings"},
        // The sender is looked at only once the copy and the component are made.
        {"no sender", [](ReportMailSettings& s, CReportSchedule&) { s.sender.clear(); }, true, true,
         "IDScheduledMailNoSettings"},
        {"no recipient", [](ReportMailSettings&, CReportSchedule& j) { j.EmailAddress().clear(); }, false, false,
         "IDScheduledMailNoRecipient"},
        {"no report name", [](ReportMailSettings&, CReportSchedule& j) { j.ReportTitle().clear(); }, false, false,
         "IDScheduledMailBadName"},
        {"a report name that is a path", [](ReportMailSettings&, CReportSchedule& j) { j.ReportTitle() = "../x"; },
         false, false, "IDScheduledMailBadName"},
        {"export and mail without an export file",
         [](ReportMailSettings&, CReportSchedule& j) {
             j.reportKind = CReportSchedule::kExportMail;
             j.ExportFile().clear();
         },
         false, false, "IDScheduledMailNoFile"},
        {"an export path without a folder",
         [](ReportMailSettings&, CReportSchedule& j) {
             j.reportKind = CReportSchedule::kExportMail;
             // A name is given, so the early check for an export file passes. That it has no
             // folder is noticed only once the component is made, and no PDF is made because the
             // job counts as exported.
             j.ExportFile() = "bare.pdf";
         },
         false, true, "IDScheduledMailNoFile"},
    };
    for (const Case& c : cases) {
        // All cases share one fixture. Without the reset the component counted for "no sender"
        // would still be there in the next case, which expects none.
        generated.clear();
        componentsMade = 0;
        ReportMailSettings settings = full;
        CReportSchedule job = Job(CReportSchedule::kMail, "Weekly");
        c.change(settings, job);
        std::string failure;
        EXPECT_EQ(MailScheduledReport(job, Services(settings), &failure), 0) << c.name;
        // The title is read from the job after the change, so the case without a name expects the
        // text with an empty title. The text is looked up by its key, so rewording it does not
        // break the test.
        EXPECT_EQ(failure, text::FormatSectionText("REPORTS.ScheduledRun", c.key, {job.ReportTitle()})) << c.name;
        EXPECT_EQ(!generated.empty(), c.pdfMade) << c.name;
        EXPECT_EQ(componentsMade > 0, c.componentMade) << c.name;
        // Matters most for the missing sender, the case here in which a copy was really written
        // and had to be deleted again.
        EXPECT_FALSE(std::filesystem::exists(m_dir + "/Default/Weekly.pdf")) << c.name << ": no copy left";
    }

    // A report that could not be made is not mailed, nor a copy left from an
    // earlier run in its place.
    generated.clear();
    componentsMade = 0;
    // Stays set to the end, which is harmless only because this is the last block of the test.
    generationFails = true;
    std::filesystem::create_directories(m_dir + "/Default");
    std::ofstream(m_dir + "/Default/Weekly.pdf") << "%PDF-1.4 last week";
    CReportSchedule job = Job(CReportSchedule::kMail, "Weekly");
    EXPECT_EQ(MailScheduledReport(job, Services(full)), 0);
    // One attempt and no component: a failed generation ends the run before the component is
    // created. The callback does not touch last week's file, so its absence below is the work of
    // MailScheduledReport.
    EXPECT_EQ(generated.size(), 1u);
    EXPECT_EQ(componentsMade, 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/Default/Weekly.pdf"));
}

// Addresses that would carry SMTP parameters or further recipients are
// refused, naming the field: a recipient before anything is made, the
// sender once the component is there; no copy is left.
TEST_F(console_reports_ScheduledMail, AddressesThatAreNoSingleAddressAreRefused) {
    const ReportMailSettings full{"127.0.0.1", "25", "reporter", "secret", "unit@example.com"};
    struct Case {
        bool recipient;  // else the sender
        const char* address;
    };
    // The first address closes the angle bracket early, so that in "RCPT TO:<...>" the rest would
    // read as parameters, and its last part opens a bracket again for the closing one. The others
    // bring a second address after a comma or semicolon, brackets of their own, a blank, or no
    // domain.
    const Case cases[] = {
        {true, "a@x.com> ORCPT=rfc822;b@y.com, <c@z.com"}, {true, "boss@example.com,spy@example.com"},
        {true, "<boss@example.com>"},                       {true, "boss"},
        {true, "boss @example.com"},                        {false, "unit@example.com> SIZE=1"},
        {false, "unit@example.com;x@y.z"},                  {false, "unit"},
    };
    for (const Case& c : cases) {
        generated.clear();
        componentsMade = 0;
        ReportMailSettings settings = full;
        // Job and settings are made anew for each case, so just the one address chosen below is
        // bad and the other keeps its good value.
        CReportSchedule job = Job(CReportSchedule::kMail, "Weekly");
        (c.recipient ? job.EmailAddress() : settings.sender) = c.address;
        std::string failure;
        EXPECT_EQ(MailScheduledReport(job, Services(settings), &failure), 0) << c.address;
        EXPECT_EQ(failure,
                  text::FormatSectionText("REPORTS.ScheduledRun",
                                          c.recipient ? "IDScheduledMailBadRecipient" : "IDScheduledMailBadSender",
                                          {std::string("Weekly"), std::string(c.address)}))
            << c.address;
        // The comparison above looks up both sides in the same way and could match on a missing
        // text. This one ties the message to real words, and to the right field.
        EXPECT_NE(failure.find(c.recipient ? "recipient address" : "sender's e-mail address"), std::string::npos)
            << failure;
        // A bad recipient is found before anything is generated; a bad sender only after the PDF
        // exists and one component has been made.
        EXPECT_EQ(generated.empty(), c.recipient) << c.address;
        EXPECT_EQ(componentsMade, c.recipient ? 0 : 1) << c.address;
        EXPECT_FALSE(std::filesystem::exists(m_dir + "/Default/Weekly.pdf")) << c.address << ": no copy left";
    }
}

// A server that offers no encryption gets the password only when the mail
// server settings allow a clear login.
TEST_F(console_reports_ScheduledMail, TheClearLoginSettingReachesTheComponent) {
    SKIP_WITHOUT_AIOSMTPD();
    mail_test::LocalSmtpServer server;
    ASSERT_TRUE(server.start({"", "", "reporter", "pa55 word"}));
    ReportMailSettings settings{"127.0.0.1", std::to_string(server.port()), "reporter", "pa55 word",
                                "unit@example.com"};
    // No certificate is made or trusted in this test, since the server never offers to encrypt.
    // The first run uses the default of clearLogin, which must refuse.
    CReportSchedule job = Job(CReportSchedule::kMail, "Weekly");
    std::string failure;
    EXPECT_EQ(MailScheduledReport(job, Services(settings), &failure), 0);
    EXPECT_NE(failure.find("no encryption"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("pa55"), std::string::npos);
    // The server's own record is asked as well: the failure text alone would not prove that the
    // password stayed unsent.
    EXPECT_EQ(server.logins(), "");
    settings.clearLogin = true;
    // A new job, because the first run may have left the path of its copy in the old one as export
    // file.
    job = Job(CReportSchedule::kMail, "Weekly");
    EXPECT_EQ(MailScheduledReport(job, Services(settings), &failure), 1) << failure;
    // The record covers both runs, so a single line means that just the second one logged in.
    EXPECT_EQ(server.logins(), "clear\n");
    ASSERT_TRUE(server.mail(1).has_value());
}

TEST_F(console_reports_ScheduledMail, SettingsAreStoredAndTheServerTakesItsPort) {
    // The round trip goes through the private home, so the user's own mail settings are neither
    // read nor overwritten.
    const ReportMailSettings s{"mail.example.com", "587", "reporter", "secret", "unit@example.com"};
    ASSERT_TRUE(StoreReportMailSettings(s));
    EXPECT_EQ(LoadReportMailSettings(), s);
    struct Case {
        const char *server, *port, *name;
    };
    // An IPv6 address needs brackets, or its own colons would run into the one before the port:
    // ::1 with 2525 gives [::1]:2525. Brackets already there are not doubled, a scheme stays in
    // front of them, and an empty port adds no colon.
    const Case cases[] = {
        {"mail.example.com", "", "mail.example.com"},
        {"mail.example.com", "587", "mail.example.com:587"},
        {"10.0.0.5", "25", "10.0.0.5:25"},
        {"::1", "2525", "[::1]:2525"},
        {"[::1]", "2525", "[::1]:2525"},
        {"smtps://mail.example.com", "465", "smtps://mail.example.com:465"},
        {"smtps://::1", "4650", "smtps://[::1]:4650"},
    };
    for (const Case& c : cases) EXPECT_EQ(MailServerName({c.server, c.port, "", "", ""}), c.name) << c.server;
}

// The mail's HTML body shows the report's and the file's names as text:
// markup in them is escaped, never taken as the body's own.
TEST_F(console_reports_ScheduledMail, TheBodyShowsTheNamesAsTextNeverAsMarkup) {
    // Only there because the body prints a time; it stands for 12/28/2026, with the month counted
    // from 0 and the year from 1900. The checks below do not look at it.
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 28;
    struct Case {
        const char *report, *file, *reportShown, *fileShown;
    };
    // The expected texts also show that the ampersand is escaped once: a quote becomes &quot; and
    // not &amp;quot;, which would happen if ampersands were replaced after the other characters.
    const Case cases[] = {
        {"Daily calls", "Daily calls.pdf", "Daily calls", "Daily calls.pdf"},
        {"<img src=x onerror=alert(1)>", "a<b>.pdf", "&lt;img src=x onerror=alert(1)&gt;", "a&lt;b&gt;.pdf"},
        {"R&D \"north\" 'east'", "R&D.csv", "R&amp;D &quot;north&quot; &#39;east&#39;", "R&amp;D.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const std::string body = ScheduledMailBody(c.report, c.file, local);
        EXPECT_NE(body.find(std::string("Report Name: ") + c.reportShown + "<BR>"), std::string::npos) << body;
        EXPECT_NE(body.find(std::string("File attached to email: ") + c.fileShown + "<BR>"), std::string::npos) << body;
        // The only markup is the body's own line breaks.
        std::string rest = body;
        // Each round removes the four characters of one break and searches again from the front,
        // so the loop ends when none is left. The ampersand is not among the characters looked for
        // afterwards, because the escapes contain it.
        for (size_t at; (at = rest.find("<BR>")) != std::string::npos;) rest.erase(at, 4);
        EXPECT_EQ(rest.find_first_of("<>\"'"), std::string::npos) << body;
    }
}

// The console registers the mail component at its start: found beside the
// program, in the "lib" folder beside the program's folder or in its
// "lib/vpadmin" (an installation), registered
// once, and registered again when the module it names is gone.
TEST_F(console_reports_ScheduledMail, TheMailComponentIsRegisteredWhereItLies) {
    // Only the file name is taken from the build's module path, so the copies below bear the name
    // that the search looks for.
    const std::string module = std::filesystem::path(BREVANTO_MODULE).filename().string();
    std::filesystem::create_directories(m_dir + "/install/bin");
    std::filesystem::create_directories(m_dir + "/install/lib");
    std::filesystem::copy_file(BREVANTO_MODULE, m_dir + "/install/lib/" + module);
    EXPECT_EQ(FindMailComponentModule(m_dir + "/install/bin"), m_dir + "/install/lib/" + module);
    EXPECT_EQ(FindMailComponentModule(m_dir + "/install/lib"), m_dir + "/install/lib/" + module);
    // The search does not go down into subfolders: install/lib below m_dir holds the module, yet
    // m_dir as the program's folder finds nothing and gives an empty path.
    EXPECT_EQ(FindMailComponentModule(m_dir), "");
    // An installation's layout: the private libraries in lib/vpadmin.
    std::filesystem::create_directories(m_dir + "/usr/bin");
    std::filesystem::create_directories(m_dir + "/usr/lib/vpadmin");
    std::filesystem::copy_file(BREVANTO_MODULE, m_dir + "/usr/lib/vpadmin/" + module);
    // Here usr/lib itself holds no module, so the hit can come only from the vpadmin folder in it.
    EXPECT_EQ(FindMailComponentModule(m_dir + "/usr/bin"), m_dir + "/usr/lib/vpadmin/" + module);

    // Registered already (the fixture did): nothing changes.
    EXPECT_EQ(RegisterMailComponent(m_dir + "/install/lib/" + module), com::S_OK);
    // Another valid path was offered, yet the first registration stands, because the module it
    // names still exists. S_OK therefore does not mean that the given path was registered.
    EXPECT_EQ(com::ServerPathOf(brevanto::kCLSID_EBrevanto), std::filesystem::path(BREVANTO_MODULE).string());
    // A registration whose module is gone is made again.
    std::filesystem::copy_file(BREVANTO_MODULE, m_dir + "/moved.so");
    // Registered while the file is there and deleted afterwards, which leaves an entry naming a
    // module that is gone. It also replaces the fixture's entry.
    ASSERT_EQ(com::RegisterServer(m_dir + "/moved.so"), com::S_OK);
    std::filesystem::remove(m_dir + "/moved.so");
    EXPECT_EQ(RegisterMailComponent(m_dir + "/install/lib/" + module), com::S_OK);
    EXPECT_EQ(com::ServerPathOf(brevanto::kCLSID_EBrevanto), m_dir + "/install/lib/" + module);
    com::ComPtr<brevanto::IEBrevanto> mail;
    // Creating an object proves that the new entry can be used, beyond naming the right path.
    EXPECT_EQ(com::CreateInstance(brevanto::kCLSID_EBrevanto, nullptr, brevanto::kIID_IEBrevanto, mail.put()),
              com::S_OK);
}

}  // namespace
