// The mail component against a local SMTP server on loopback: plain, with
// STARTTLS and login, and the failures a server can cause.
#include "local_smtp.h"
#include "mail_test_util.h"

#include "platform/registry.h"

#include <fstream>

namespace {

using brevanto::IEBrevanto;
namespace com = platform::com;
using mail_test::LocalSmtpServer;
using mail_test::ReceivedMail;

// Gives each test the registered component, a directory of its own and an attachment with known
// bytes. A typical test starts a server, fills a mail through reportMail(), sends it and compares
// what the server wrote down with expectReportMail(). The two helpers belong together: a value
// changed in one must be changed in the other.
class SmtpSendTest : public mail_test::ComponentFixture {
protected:
    void SetUp() override {
        ComponentFixture::SetUp();
        m_dir = mail_test::FreshDir("mailfiles");
        // Bytes of every value, a NUL and high bytes included.
        m_attachmentBytes.clear();
        // 37 is odd, so i * 37 modulo 256 meets each of the 256 byte values once in every 256
        // steps: 0, 37, 74 and so on, with 259 wrapping to 3 at the seventh. 3000 bytes go through
        // the whole range eleven times.
        for (int i = 0; i < 3000; ++i) m_attachmentBytes += static_cast<char>((i * 37) & 0xFF);
        m_attachment = m_dir + "/report 2026-12.pdf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any Send reads it.
        std::ofstream(m_attachment, std::ios::binary) << m_attachmentBytes;
    }

    // The test certificate is self-signed, so it serves as its own authority and can be named as
    // the CA file. Call this before Send; a test that leaves it out has a server the component
    // does not trust.
    void trustCertificate(const std::string& cert) {
        platform::RegKey key;
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, brevanto::kSettingsKey, key, true),
                  platform::RegResult::Ok);
        key.setString("CAFile", cert);
    }

    // The scheduled report mail, as the console fills it in.
    com::ComPtr<IEBrevanto> reportMail(const std::string& server) {
        // From and Sender differ, so a check can tell which one was used where. The names,
        // subject, organization and body hold non-ASCII letters, quotes and an entity to exercise
        // the encoding. No account is set; tests with a login add it.
        com::ComPtr<IEBrevanto> mail = create();
        mail->put_From("reports@example.com");
        mail->put_FromName("Jörg Müller \"Reports\"");
        mail->put_Sender("unit@example.com");
        mail->put_SenderName("Voice unit");
        mail->put_To("boss@example.com");
        mail->put_Subject("Rapport mensuel — décembre");
        mail->put_Organization("Quorvella Büro");
        mail->put_Body("<html><body><p>Monthly report &amp; totals: é</p></body></html>");
        mail->AddCC("one@example.com");
        mail->AddCC("two@example.com");
        mail->AddBCC("hidden@example.com");
        mail->AddAttachment(m_attachment);
        mail->put_ServerName(server);
        return mail;
    }

    void expectReportMail(const ReceivedMail& m) {
        // The envelope carries the Sender address, not the From address.
        EXPECT_EQ(m.one("envelope_from"), "unit@example.com");
        // Each recipient gets its own RCPT, in the order To, Cc, Bcc. This is the only place where
        // the blind copy may appear.
        EXPECT_EQ(m.all("rcpt"), (std::vector<std::string>{"boss@example.com", "one@example.com", "two@example.com",
                                                           "hidden@example.com"}));
        // The "h:" fields hold the header values after decoding, which is why they compare with
        // readable text although the raw header is ASCII.
        EXPECT_EQ(m.one("h:From"), "\"Jörg Müller \\\"Reports\\\"\" <reports@example.com>");
        EXPECT_EQ(m.one("h:Sender"), "Voice unit <unit@example.com>");
        EXPECT_EQ(m.one("h:To"), "boss@example.com");
        EXPECT_EQ(m.one("h:Cc"), "one@example.com, two@example.com");
        // The expected value is "", not "<missing>": the server script writes this field even when
        // the header is absent. The search through the raw mail below also covers the address
        // turning up anywhere else.
        EXPECT_EQ(m.one("h:Bcc"), "") << "blind copies never show in the headers";
        EXPECT_EQ(m.one("raw").find("hidden@example.com"), std::string::npos);
        EXPECT_EQ(m.one("h:Subject"), "Rapport mensuel — décembre");
        EXPECT_EQ(m.one("h:Organization"), "Quorvella Büro");
        EXPECT_NE(m.one("h:Message-ID").find("@example.com>"), std::string::npos);
        EXPECT_NE(m.one("h:Date"), "");
        // Two line breaks follow the body as it was set; an empty body consists of just those.
        EXPECT_EQ(m.one("html"), "<html><body><p>Monthly report &amp; totals: é</p></body></html>\r\n\r\n");
        EXPECT_EQ(m.all("att_name"), std::vector<std::string>{"report 2026-12.pdf"});
        EXPECT_EQ(m.all("att_plain_filename"), std::vector<std::string>{"report 2026-12.pdf"});
        // One entry with an empty value, because the list has one entry per attachment even when
        // there is no RFC 2231 name.
        EXPECT_EQ(m.all("att_rfc2231_filename"), std::vector<std::string>{""}) << "an ASCII name needs no other form";
        EXPECT_EQ(m.all("att_type_name"), std::vector<std::string>{"report 2026-12.pdf"});
        EXPECT_EQ(m.one("att_type"), "application/pdf");
        // Compared with == inside EXPECT_TRUE, so a failure does not print 3000 bytes of binary
        // data twice.
        EXPECT_TRUE(m.one("att_data") == m_attachmentBytes) << "the attachment arrives intact";
        // Every header line is plain ASCII: the names and texts are encoded.
        const std::string raw = m.one("raw");
        // The first empty line ends the headers, so the body and the attachment stay out of the
        // check.
        const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
        // The unsigned type matters: where char is signed, a byte such as 0xC3 would be negative
        // and pass as less than 0x80.
        for (unsigned char c : head) ASSERT_LT(c, 0x80) << head;
    }

    std::string m_dir;
    std::string m_attachment;
    std::string m_attachmentBytes;
};

TEST_F(SmtpSendTest, AMailWithCopiesAndAnAttachmentArrivesOverPlainSmtp) {
    SKIP_WITHOUT_AIOSMTPD();
    LocalSmtpServer server;
    ASSERT_TRUE(server.start({}));
    com::ComPtr<IEBrevanto> mail = reportMail(server.address());
    ASSERT_EQ(mail->Send(), com::S_OK);
    // Starts with a value that is not empty, so the check proves that get_LastError really stored
    // "".
    std::string error = "x";
    mail->get_LastError(&error);
    EXPECT_EQ(error, "");
    const auto received = server.mail(1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->one("tls"), "0");
    expectReportMail(*received);

    // Send changes nothing on the object: the lists are still there.
    int n = 0;
    mail->get_CC_Size(&n);
    EXPECT_EQ(n, 2);
}

TEST_F(SmtpSendTest, LongNonAsciiTextsAndFileNamesArriveAsWritten) {
    SKIP_WITHOUT_AIOSMTPD();
    LocalSmtpServer server;
    ASSERT_TRUE(server.start({}));
    std::string subject;
    // Each round adds 19 bytes, so with "Ende" the subject has 232. At no more than 45 bytes in an
    // encoded word it needs at least six of them, and the server must join them again without a
    // gap or a broken letter.
    for (int i = 0; i < 12; ++i) subject += "Übersicht Größe ";
    subject += "Ende";
    const std::string file = m_dir + "/Bericht März.csv";
    std::ofstream(file, std::ios::binary) << "a;b\r\n1;2\r\n";
    com::ComPtr<IEBrevanto> mail = create();
    mail->put_From("reports@example.com");
    mail->put_To("boss@example.com");
    mail->put_Subject(subject);
    mail->AddAttachment(file);
    mail->put_ServerName(server.address());
    ASSERT_EQ(mail->Send(), com::S_OK);
    const auto received = server.mail(1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->one("h:Subject"), subject);
    // No display name was set, so the address stands alone, without brackets or quotes.
    EXPECT_EQ(received->one("h:From"), "reports@example.com");
    // The name as a reader that knows RFC 2231 takes it, and the plain ASCII
    // one beside it for a reader that does not, on both header fields.
    EXPECT_EQ(received->all("att_rfc2231_filename"), std::vector<std::string>{"Bericht März.csv"});
    EXPECT_EQ(received->all("att_plain_filename"), std::vector<std::string>{"Bericht Marz.csv"});
    EXPECT_EQ(received->all("att_type_name"), std::vector<std::string>{"Bericht Marz.csv"});
    EXPECT_EQ(received->one("att_type"), "text/csv");
    EXPECT_EQ(received->one("att_data"), "a;b\r\n1;2\r\n");
    EXPECT_EQ(received->one("html"), "\r\n\r\n") << "an empty body is the two line breaks";
}

TEST_F(SmtpSendTest, StartTlsIsUsedWhenOfferedAndTheLoginTravelsInsideIt) {
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    trustCertificate(cert);
    LocalSmtpServer server;
    // A certificate together with a user makes a server that offers STARTTLS and demands a login.
    // The password contains a space to show that it arrives whole.
    ASSERT_TRUE(server.start({cert, key, "reporter", "pa55 word"}));

    com::ComPtr<IEBrevanto> mail = reportMail(server.address());
    mail->put_Account("reporter");
    mail->put_Password("pa55 word");
    ASSERT_EQ(mail->Send(), com::S_OK);
    const auto received = server.mail(1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->one("tls"), "1");
    EXPECT_EQ(received->one("auth_user"), "reporter");
    // Exactly one line: a single login took place, and it was inside TLS. An attempt in the clear
    // before it would show here as "clear".
    EXPECT_EQ(server.logins(), "tls\n");
    expectReportMail(*received);
}

// A server that offers no STARTTLS (or a STARTTLS stripped on the way) never
// sees the password unless a clear login was allowed for it.
TEST_F(SmtpSendTest, APasswordGoesToAServerWithoutEncryptionOnlyWhenAClearLoginIsAllowed) {
    SKIP_WITHOUT_AIOSMTPD();
    LocalSmtpServer server;
    // The two empty strings stand for the certificate and the key, so the server demands a login
    // but offers no STARTTLS.
    ASSERT_TRUE(server.start({"", "", "reporter", "pa55 word"}));

    com::ComPtr<IEBrevanto> mail = reportMail(server.address());
    mail->put_Account("reporter");
    mail->put_Password("pa55 word");
    // Set to true beforehand, so that the false below must come from the component.
    bool allowed = true;
    ASSERT_EQ(mail->get_ClearLogin(&allowed), com::S_OK);
    EXPECT_FALSE(allowed) << "off unless asked for";
    EXPECT_EQ(mail->Send(), com::E_ACCESSDENIED);
    std::string error;
    mail->get_LastError(&error);
    EXPECT_NE(error.find("no encryption"), std::string::npos) << error;
    EXPECT_NE(error.find("clear login"), std::string::npos) << "the way out is named: " << error;
    // The message may name the problem but must not quote any of the password.
    EXPECT_EQ(error.find("pa55"), std::string::npos);
    EXPECT_EQ(server.logins(), "") << "no login reached the server";
    // That no mail came can only be shown by waiting, so the wait is cut to 300 ms.
    EXPECT_FALSE(server.mail(1, 300).has_value());

    // The same object and server are used again. The refused attempt left no file, so the mail
    // that now goes through is still number 1.
    mail->put_ClearLogin(true);
    ASSERT_EQ(mail->Send(), com::S_OK);
    const auto received = server.mail(1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->one("tls"), "0");
    EXPECT_EQ(received->one("auth_user"), "reporter");
    EXPECT_EQ(server.logins(), "clear\n");
}

// Whether the mail went inside TLS is part of the result: a server without
// STARTTLS takes a mail without a login in the clear, and says so; a caller
// that asks for encryption has such a server refused before the mail goes.
TEST_F(SmtpSendTest, TheResultSaysWhetherTheMailTravelledEncrypted) {
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    trustCertificate(cert);
    enum class Tls { None, StartTls, Implicit };
    struct Case {
        const char* name;
        Tls server;
        bool login;
        bool clearLogin;
        bool requireEncryption;
        com::HRESULT result;
        // A refused send also expects false here, so the flag must not claim encryption when
        // nothing was delivered.
        bool encrypted;  // the component's word and what the server saw
    };
    // The columns after the server kind are login, clear login allowed, encryption required,
    // expected result and encrypted. The two refusals differ in cause: one protects a password,
    // the other has no login at all and fails only because encryption was required.
    const Case cases[] = {
        {"no STARTTLS, no login", Tls::None, false, false, false, com::S_OK, false},
        {"STARTTLS, no login", Tls::StartTls, false, false, false, com::S_OK, true},
        {"STARTTLS, login", Tls::StartTls, true, false, false, com::S_OK, true},
        {"smtps, no login", Tls::Implicit, false, false, false, com::S_OK, true},
        {"no STARTTLS, login", Tls::None, true, false, false, com::E_ACCESSDENIED, false},
        {"no STARTTLS, clear login allowed", Tls::None, true, true, false, com::S_OK, false},
        {"no STARTTLS, no login, encryption required", Tls::None, false, false, true, com::E_ACCESSDENIED, false},
        {"STARTTLS, no login, encryption required", Tls::StartTls, false, false, true, com::S_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mail_test::ServerOptions options;
        // The assignment replaces the whole struct, so the login and the TLS mode have to be set
        // after it.
        if (c.server != Tls::None) options = {cert, key, "", ""};
        if (c.login) options.user = "reporter", options.password = "pa55 word";
        options.implicitTls = c.server == Tls::Implicit;
        // Each case has its own server with a fresh directory, so mail 1 and the logins can only
        // come from this case.
        LocalSmtpServer server;
        ASSERT_TRUE(server.start(options));
        com::ComPtr<IEBrevanto> mail =
            reportMail((c.server == Tls::Implicit ? "smtps://" : "") + server.address());
        if (c.login) {
            mail->put_Account("reporter");
            mail->put_Password("pa55 word");
        }
        mail->put_ClearLogin(c.clearLogin);
        ASSERT_EQ(mail->put_RequireEncryption(c.requireEncryption), com::S_OK);
        bool encrypted = true;
        ASSERT_EQ(mail->get_Encrypted(&encrypted), com::S_OK);
        EXPECT_FALSE(encrypted) << "nothing was sent yet";

        EXPECT_EQ(mail->Send(), c.result);
        // Set to the opposite of the expected value, so a getter that stored nothing would fail
        // the check.
        encrypted = !c.encrypted;
        ASSERT_EQ(mail->get_Encrypted(&encrypted), com::S_OK);
        EXPECT_EQ(encrypted, c.encrypted);
        std::string error;
        mail->get_LastError(&error);
        // An accepted mail gets the full wait; for a refused one 300 ms is enough, which keeps the
        // table quick.
        const auto received = server.mail(1, c.result == com::S_OK ? 10000 : 300);
        if (c.result == com::S_OK) {
            EXPECT_EQ(error, "");
            ASSERT_TRUE(received.has_value());
            EXPECT_EQ(received->one("tls"), c.encrypted ? "1" : "0");
        } else {
            EXPECT_FALSE(received.has_value()) << "a refused send leaves no mail";
            EXPECT_NE(error.find("no encryption"), std::string::npos) << error;
            EXPECT_EQ(error.find("pa55"), std::string::npos);
            // Holds for both refusals: the component stops before it offers any login.
            EXPECT_EQ(server.logins(), "");
        }
    }
}

TEST_F(SmtpSendTest, AnSmtpsServerNameSpeaksTlsFromTheFirstByte) {
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    trustCertificate(cert);
    mail_test::ServerOptions options{cert, key, "reporter", "pa55 word"};
    // Without this the same certificate would lead to STARTTLS on a connection that begins in the
    // clear.
    options.implicitTls = true;
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(options));

    // The prefix in the server name is all that tells the component to begin with the handshake;
    // the address itself has the same form as in the other tests.
    com::ComPtr<IEBrevanto> mail = reportMail("smtps://" + server.address());
    mail->put_Account("reporter");
    mail->put_Password("pa55 word");
    ASSERT_EQ(mail->Send(), com::S_OK);
    const auto received = server.mail(1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->one("tls"), "1");
    EXPECT_EQ(received->one("auth_user"), "reporter");
    // The login is recorded as made inside TLS, just as after STARTTLS.
    EXPECT_EQ(server.logins(), "tls\n");
}

TEST_F(SmtpSendTest, AWrongPasswordIsRefusedAndNotRepeatedInTheError) {
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    // The certificate has to be trusted here, or the send would fail at the handshake and never
    // get to the password.
    trustCertificate(cert);
    LocalSmtpServer server;
    ASSERT_TRUE(server.start({cert, key, "reporter", "right"}));

    com::ComPtr<IEBrevanto> mail = reportMail(server.address());
    mail->put_Account("reporter");
    mail->put_Password("wrong-secret");
    EXPECT_EQ(mail->Send(), com::E_ACCESSDENIED);
    std::string error;
    mail->get_LastError(&error);
    // rfind with position 0 tests for a prefix: it returns 0 only when the message begins with
    // this text, and the rest may vary.
    EXPECT_EQ(error.rfind("Error: sending e-mail/Access denied", 0), 0u) << error;
    EXPECT_EQ(error.find("wrong-secret"), std::string::npos);
    EXPECT_FALSE(server.mail(1, 300).has_value());
}

TEST_F(SmtpSendTest, AnUntrustedCertificateStopsTheMailBeforeTheLogin) {
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    // The certificate is not trusted: no CAFile setting.
    LocalSmtpServer server;
    // The password is the right one, so the certificate alone can be the reason for the failure.
    ASSERT_TRUE(server.start({cert, key, "reporter", "right"}));
    com::ComPtr<IEBrevanto> mail = reportMail(server.address());
    mail->put_Account("reporter");
    mail->put_Password("right");
    const com::HRESULT hr = mail->Send();
    // Any failure code will do; what counts is that neither a mail nor a login reached the server,
    // which the next two checks show.
    EXPECT_TRUE(com::Failed(hr));
    EXPECT_FALSE(server.mail(1, 300).has_value());
    EXPECT_EQ(server.logins(), "");
}

TEST_F(SmtpSendTest, AHeaderWithALineBreakNeverReachesTheServer) {
    SKIP_WITHOUT_AIOSMTPD();
    LocalSmtpServer server;
    ASSERT_TRUE(server.start({}));
    com::ComPtr<IEBrevanto> mail = reportMail(server.address());
    // Written out unchanged, this would end the subject line and start a Bcc header of its own.
    mail->put_Subject("Report\r\nBcc: outsider@example.com");
    EXPECT_EQ(mail->Send(), com::E_INVALIDARG);
    // The same object sends once the value is mended.
    mail->put_Subject("Report");
    ASSERT_EQ(mail->Send(), com::S_OK);
    const auto received = server.mail(1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->one("h:Subject"), "Report");
    // With the mail above carrying the mended subject and no second one, only one of the two sends
    // reached the server.
    EXPECT_FALSE(server.mail(2, 300).has_value());
}

}  // namespace
