// A local SMTP server (STARTTLS, login) that the console's report mails go
// to: its certificate is trusted by the mail component and the console's
// report mail settings name it.
#pragma once

#include "console/reports/schedule/scheduled_mail.h"
#include "mailsend/ebrevanto.h"
#include "platform/registry.h"
#include "tests/mailsend/local_smtp.h"

#include <gtest/gtest.h>

#include <string>

namespace report_mail_test {

inline ::testing::AssertionResult StartReportMailServer(const std::string& dir, mail_test::LocalSmtpServer& server) {
    std::string cert, key;
    if (!mail_test::MakeCertificate(dir, cert, key)) return ::testing::AssertionFailure() << "no certificate";
    platform::RegKey k;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, brevanto::kSettingsKey, k, true) !=
        platform::RegResult::Ok)
        return ::testing::AssertionFailure() << "the mail component's settings cannot be opened";
    k.setString("CAFile", cert);
    if (!server.start({cert, key, "reporter", "pa55"})) return ::testing::AssertionFailure() << "no SMTP server";
    if (!reports::StoreReportMailSettings(
            {"127.0.0.1", std::to_string(server.port()), "reporter", "pa55", "unit@example.com"}))
        return ::testing::AssertionFailure() << "the report mail settings are not stored";
    return ::testing::AssertionSuccess();
}

}  // namespace report_mail_test
