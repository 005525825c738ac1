// The mail of a scheduled report: the report as a PDF copy (or the file the
// run exported) attached to a mail that the mail component sends over SMTP.
// The mail server settings are the user's: the mail server dialog edits them
// and they live in the console's per-user settings (a private file).
#pragma once

#include "console/document/schedules.h"
#include "console/reports/report_kinds.h"
#include "mailsend/ebrevanto.h"

#include <ctime>
#include <functional>
#include <string>

namespace reports {

using radurad::CReportSchedule;

struct ReportMailSettings {
    std::string server;   // host name or address
    std::string port;     // empty: the component's default
    std::string account;  // SMTP login
    std::string password;
    std::string sender;  // the sender's address
    // The account and password may go to a server that offers no encryption
    // (off: such a server is refused before the login).
    bool clearLogin = false;
    bool operator==(const ReportMailSettings&) const = default;
};

// The settings as stored ("Settings\ReportMail" of the console's profile).
// The password is kept in the desktop's secret store (the Secret Service)
// where one runs, and in the private settings file only where none runs and
// the user agreed. Loading reads a password left in the file by an earlier
// version (or by the user's choice) and moves it into the secret store once
// one runs.
ReportMailSettings LoadReportMailSettings();
enum class MailSettingsStored {
    Stored,
    NoSecretStore,       // no Secret Service runs: nothing was stored
    SecretStoreRefused,  // the secret store refused the password: nothing was stored
    NotStored,           // the settings file could not be written
};
// passwordFileAllowed: the user agreed to keep the password in the private
// settings file where no Secret Service runs. reason: the store's own words
// for the two secret-store outcomes.
MailSettingsStored StoreReportMailSettingsSecurely(const ReportMailSettings& settings, bool passwordFileAllowed,
                                                   std::string* reason = nullptr);
// The same with the file allowed (programs and tests without a desktop);
// true when stored.
bool StoreReportMailSettings(const ReportMailSettings& settings);
// The name under which the password is kept in the secret store.
inline constexpr const char* kReportMailSecretKey = "ReportMail";
// The server as the component takes it: "host" or "host:port" (an IPv6
// address in brackets), "smtps://" kept before it.
std::string MailServerName(const ReportMailSettings& settings);

// The texts of the mail.
inline constexpr const char* kReportMailSenderName = "VBQ Report Email Server";
std::string ScheduledMailSubject(const std::string& reportName);
// The HTML body: the report name, the attached file's name and the local
// time the report was generated (month/day/year, two blanks, the time).
std::string ScheduledMailBody(const std::string& reportName, const std::string& fileName, const std::tm& local);

struct ScheduledMailServices {
    ReportMailSettings settings;
    // Generates the job's report with the criteria and leaves a PDF copy at
    // pdfPath; false when no copy was made.
    std::function<bool(const CReportSchedule& job, const CReportOutputOptions& criteria, const std::string& pdfPath)>
        generatePdf;
    // The path of a file in the per-user "Default" folder (the folder is
    // made when missing).
    std::function<std::string(const std::string& name)> defaultFolderPath;
    // A new mail component; empty: created by class id.
    std::function<platform::com::ComPtr<brevanto::IEBrevanto>()> createMail;
    // The local time of the body; empty: now.
    std::function<std::tm()> localTime;
};

// Mails the job's report; 1 when the component sent it, 0 on any failure
// (missing settings, recipient, report name or file; no PDF copy made; no
// component; a refused send), whose text goes to failure: for a refused
// send the component's own reason (its LastError). For the mail-only
// actions (12, 14) the PDF copy's path becomes the job's export file and the
// copy is deleted after the send, or after the failure that ends it.
int MailScheduledReport(CReportSchedule& job, const ScheduledMailServices& services, std::string* failure = nullptr);

// The mail component's module for a program in programFolder: beside the
// program, in the "lib" folder beside the program's folder (the build's
// layout) or in its "lib/vpadmin" (an installation's); empty when there is none.
std::string FindMailComponentModule(const std::string& programFolder);
// Registers the mail component for the user (the module's own
// registration) unless the module registered for its class exists; S_OK
// when it is registered. modulePath empty: FindMailComponentModule of the
// program's folder. Runs again harmlessly: at every start of the console,
// and when it is installed.
platform::com::HRESULT RegisterMailComponent(const std::string& modulePath = {});

}  // namespace reports
