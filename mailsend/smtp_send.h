// One mail sent over SMTP with libcurl: STARTTLS whenever the server offers
// it, TLS from the start on port 465 (the certificate and host name checked
// always), login when an account is given and only inside TLS unless a clear
// login is allowed, the HTML body and the attachments as one MIME multipart.
// The outcome tells whether the mail went inside TLS.
#pragma once

#include "platform/com/com.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brevanto {

struct OutgoingMail {
    std::string from, fromName;
    std::string sender, senderName;
    std::string to;
    std::string organization;
    std::string subject;
    std::string htmlBody;
    std::vector<std::string> cc, bcc;
    std::vector<std::string> attachments;  // file paths
};

// The port of SMTP over TLS from the first byte ("smtps").
inline constexpr uint32_t kImplicitTlsPort = 465;

struct SmtpServer {
    std::string host;  // a name, an IPv4 address or "[IPv6]"
    uint32_t port = 25;
    std::string account;  // empty: no login
    std::string password;
    std::string caFile;  // empty: the system's certificates
    // Whether the account and password may go to a server that offers no
    // STARTTLS; off: such a send is refused before the login.
    bool allowClearLogin = false;
    // TLS from the first byte ("smtps"), as on port 465, instead of STARTTLS.
    bool implicitTls = false;
    // The mail goes out only inside TLS, with or without a login: a server
    // that offers no STARTTLS is refused before the mail is sent. Off: such
    // a server takes the mail in the clear when no login is given, and the
    // outcome says so (SendOutcome::encrypted).
    bool requireEncryption = false;
    uint32_t timeoutSeconds = 120;
};

struct SendOutcome {
    platform::com::HRESULT result = platform::com::S_OK;
    std::string error;  // the fixed English text and the reason; never the password
    // Sent, and inside TLS (STARTTLS or "smtps") from before the login and
    // the mail. False for a mail a server without STARTTLS took in the
    // clear (no login given, or a clear login allowed) and for a failure.
    bool encrypted = false;
};

// Checks the header values (no CR, LF or NUL), the addresses (each a plain
// address), the recipients and the attachments, then sends. Nothing is sent when a check fails.
SendOutcome SendMail(const OutgoingMail& mail, const SmtpServer& server);

}  // namespace brevanto
