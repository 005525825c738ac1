#include "console/reports/schedule/scheduled_mail.h"

#include "console/reports/schedule/scheduled_run.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/text/text_format.h"
#include "mailsend/mail_format.h"
#include "platform/files.h"
#include "platform/secret_store.h"
#include "platform/wipe.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace reports {

namespace {

constexpr char kSection[] = "Settings\\ReportMail";
constexpr char kTextSection[] = "REPORTS.ScheduledRun";
// The mail component's module as the build makes it.
constexpr char kMailModuleFile[] = "libbrevanto.so";

// What the desktop's keyring shows for the password.
std::string SecretLabel(const ReportMailSettings& s) {
    return "QM-ORV Tarnwick report mail: " + s.account + "@" + s.server;
}

// A text as it goes into an HTML body: the markup's own characters as entities.
std::string EscapeMailHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

ReportMailSettings LoadReportMailSettings() {
    radurad::CRegistryProfile profile = radurad::AppProfile();
    ReportMailSettings s;
    s.server = profile.GetProfileString(kSection, "ServerName", "");
    s.port = profile.GetProfileString(kSection, "Port", "");
    s.account = profile.GetProfileString(kSection, "Account", "");
    using platform::secrets::Result;
    std::string inFile = profile.GetProfileString(kSection, "Password", "");
    std::string inStore;
    const Result kept = platform::secrets::Lookup(kReportMailSecretKey, inStore);
    if (inFile.empty()) {
        s.password = kept == Result::Ok ? inStore : std::string();
    } else if (kept == Result::Ok && inStore == inFile) {
        // Moved before, but the file's copy stayed: it goes now.
        s.password = inStore;
        profile.WriteProfileString(kSection, "Password", nullptr);
    } else {
        // A password in the file is the newest one: it is put there only
        // while no secret store runs (or by an earlier version), and any
        // entry the store still has is older. It moves into the store,
        // replacing that entry, as soon as one runs, and leaves the file
        // only once the store holds it.
        s.password = inFile;
        if ((kept == Result::Ok || kept == Result::NotFound) &&
            platform::secrets::Store(kReportMailSecretKey, SecretLabel(s), inFile) == Result::Ok)
            profile.WriteProfileString(kSection, "Password", nullptr);
    }
    platform::WipeSecret(inStore);
    platform::WipeSecret(inFile);
    s.sender = profile.GetProfileString(kSection, "SenderAddress", "");
    s.clearLogin = profile.GetProfileString(kSection, "ClearLogin", "0") == "1";
    return s;
}

MailSettingsStored StoreReportMailSettingsSecurely(const ReportMailSettings& s, bool passwordFileAllowed,
                                                   std::string* reason) {
    using platform::secrets::Result;
    radurad::CRegistryProfile profile = radurad::AppProfile();
    bool inFile = false;
    if (!s.password.empty()) {
        const Result kept = platform::secrets::Store(kReportMailSecretKey, SecretLabel(s), s.password, reason);
        if (kept == Result::Failed) return MailSettingsStored::SecretStoreRefused;
        if (kept != Result::Ok && !passwordFileAllowed) return MailSettingsStored::NoSecretStore;
        inFile = kept != Result::Ok;
        // An older password that a store still holds must not come back in
        // place of the one the file now keeps. (Asked first: with no store
        // on the bus there is nothing to remove.)
        if (inFile) {
            std::string older;
            if (platform::secrets::Lookup(kReportMailSecretKey, older) == Result::Ok)
                platform::secrets::Remove(kReportMailSecretKey);
            platform::WipeSecret(older);
        }
    } else {
        platform::secrets::Remove(kReportMailSecretKey);
    }
    // The file holds the password only where the user chose it; a value of
    // an earlier version goes.
    if (inFile) {
        if (!profile.WriteProfileString(kSection, "Password", s.password.c_str())) return MailSettingsStored::NotStored;
    } else if (!profile.GetProfileString(kSection, "Password", "").empty() &&
               !profile.WriteProfileString(kSection, "Password", nullptr)) {
        return MailSettingsStored::NotStored;
    }
    const bool stored = profile.WriteProfileString(kSection, "ServerName", s.server.c_str()) &&
           profile.WriteProfileString(kSection, "Port", s.port.c_str()) &&
           profile.WriteProfileString(kSection, "Account", s.account.c_str()) &&
           profile.WriteProfileString(kSection, "SenderAddress", s.sender.c_str()) &&
           profile.WriteProfileString(kSection, "ClearLogin", s.clearLogin ? "1" : "0");
    return stored ? MailSettingsStored::Stored : MailSettingsStored::NotStored;
}

bool StoreReportMailSettings(const ReportMailSettings& s) {
    return StoreReportMailSettingsSecurely(s, true) == MailSettingsStored::Stored;
}

std::string MailServerName(const ReportMailSettings& s) {
    if (s.port.empty()) return s.server;
    constexpr std::string_view kSmtps = "smtps://";
    const bool smtps = s.server.size() > kSmtps.size() && ::strncasecmp(s.server.c_str(), kSmtps.data(), kSmtps.size()) == 0;
    const std::string host = smtps ? s.server.substr(kSmtps.size()) : s.server;
    const bool v6 = host.find(':') != std::string::npos && host.front() != '[';
    return (smtps ? s.server.substr(0, kSmtps.size()) : std::string()) + (v6 ? "[" + host + "]" : host) + ":" + s.port;
}

std::string ScheduledMailSubject(const std::string& reportName) {
    return "Automatically generated VBQ schedule file: " + reportName;
}

std::string ScheduledMailBody(const std::string& reportName, const std::string& fileName, const std::tm& local) {
    char date[48], time[16];
    std::snprintf(date, sizeof date, "%d/%d/%d  ", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    // The names are the user's texts in an HTML body: escaped, never markup.
    return "Report Name: " + EscapeMailHtml(reportName) + "<BR>" + "File attached to email: " + EscapeMailHtml(fileName) +
           "<BR>" + "Report was generated at: " + date + time;
}

int MailScheduledReport(CReportSchedule& job, const ScheduledMailServices& services, std::string* failure) {
    const ReportMailSettings& settings = services.settings;
    const CReportOutputOptions criteria = OutputOptionsFromCriteria(job.criteria);
    auto fail = [&](const char* key) {
        if (failure) *failure = text::FormatSectionText(kTextSection, key, {job.ReportTitle()});
        return 0;
    };
    auto failWhy = [&](const char* key, const std::string& reason) {
        if (failure) *failure = text::FormatSectionText(kTextSection, key, {job.ReportTitle(), reason});
        return 0;
    };
    // Without the server and its login nothing is made.
    if (settings.account.empty() || settings.password.empty() || settings.server.empty())
        return fail("IDScheduledMailNoSettings");
    if (job.EmailAddress().empty()) return fail("IDScheduledMailNoRecipient");
    // Each address alone: the mail's envelope carries it as it is.
    if (!brevanto::IsMailAddress(job.EmailAddress())) return failWhy("IDScheduledMailBadRecipient", job.EmailAddress());

    // The mail-only actions have no exported file: a PDF copy is made.
    const bool ownCopy = job.Action() == CReportSchedule::kMail || job.Action() == CReportSchedule::kPrintMail;
    std::string pdfPath;
    if (ownCopy) {
        // The report name becomes a file name: it must name a file of the
        // folder, not a path elsewhere.
        const std::string& name = job.ReportTitle();
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            return fail("IDScheduledMailBadName");
        pdfPath = services.defaultFolderPath ? services.defaultFolderPath(name + ".pdf") : std::string();
        if (pdfPath.empty()) return fail("IDScheduledMailNoCopy");
        job.ExportFile() = pdfPath;
    }
    // The copy goes on every path from here.
    struct CopyRemover {
        const std::string& path;
        ~CopyRemover() {
            if (!path.empty() && platform::fileExists(path)) platform::removeFile(path);
        }
    } remover{pdfPath};
    // A report that could not be made is not mailed (nor a copy left from before).
    if (ownCopy) {
        if (platform::fileExists(pdfPath)) platform::removeFile(pdfPath);
        if (!services.generatePdf || !services.generatePdf(job, criteria, pdfPath) || !platform::fileExists(pdfPath))
            return fail("IDScheduledMailNoCopy");
    }

    if (job.ExportFile().empty()) return fail("IDScheduledMailNoFile");
    platform::com::ComPtr<brevanto::IEBrevanto> mail;
    if (services.createMail) {
        mail = services.createMail();
    } else if (const platform::com::HRESULT hr = platform::com::CreateInstance(brevanto::kCLSID_EBrevanto, nullptr,
                                                                               brevanto::kIID_IEBrevanto, mail.put());
               platform::com::Failed(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        return failWhy("IDScheduledMailNoComponent", code);
    }
    if (!mail) return failWhy("IDScheduledMailNoComponent", "-");
    // The sender is looked at once the component is there (the copy made
    // for it goes again on the way out).
    if (settings.sender.empty()) return fail("IDScheduledMailNoSettings");
    if (!brevanto::IsMailAddress(settings.sender)) return failWhy("IDScheduledMailBadSender", settings.sender);
    const std::string& path = job.ExportFile();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return fail("IDScheduledMailNoFile");
    const std::string fileName = path.substr(slash + 1);

    std::tm local{};
    if (services.localTime) {
        local = services.localTime();
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &local);
    }
    mail->put_From(settings.sender);
    mail->put_FromName(kReportMailSenderName);
    mail->put_Sender(settings.sender);
    mail->put_SenderName(kReportMailSenderName);
    mail->put_To(job.EmailAddress());
    mail->put_Subject(ScheduledMailSubject(job.ReportTitle()));
    mail->AddAttachment(path);
    mail->put_ServerName(MailServerName(settings));
    mail->put_Account(settings.account);
    mail->put_Password(settings.password);
    mail->put_ClearLogin(settings.clearLogin);
    mail->put_Body(ScheduledMailBody(job.ReportTitle(), fileName, local));
    if (platform::com::Succeeded(mail->Send())) return 1;
    // The component's reason; it never holds the password.
    std::string reason;
    if (platform::com::Failed(mail->get_LastError(&reason)) || reason.empty()) reason = "?";
    return failWhy("IDScheduledMailFailed", reason);
}

std::string FindMailComponentModule(const std::string& programFolder) {
    const std::filesystem::path folder(programFolder);
    for (const std::filesystem::path& candidate :
         {folder / kMailModuleFile, folder.parent_path() / "lib" / kMailModuleFile,
          folder.parent_path() / "lib" / "vpadmin" / kMailModuleFile}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return {};
}

platform::com::HRESULT RegisterMailComponent(const std::string& modulePath) {
    const std::string registered = platform::com::ServerPathOf(brevanto::kCLSID_EBrevanto);
    std::error_code ec;
    if (!registered.empty() && std::filesystem::is_regular_file(registered, ec)) return platform::com::S_OK;
    const std::string module = modulePath.empty() ? FindMailComponentModule(radurad::GetProgramFolder()) : modulePath;
    if (module.empty()) return platform::com::CO_E_DLLNOTFOUND;
    return platform::com::RegisterServer(module);
}

}  // namespace reports
