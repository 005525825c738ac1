// One mail sent over SMTP with libcurl: STARTTLS whenever the server offers
// it (with the certificate checked), login when an account is given, the
// HTML body and the attachments as one MIME multipart.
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

struct SmtpServer {
    std::string host;  // a name, an IPv4 address or "[IPv6]"
    uint32_t port = 25;
    std::string account;  // empty: no login
    std::string password;
    std::string caFile;  // empty: the system's certificates
    uint32_t timeoutSeconds = 120;
};

struct SendOutcome {
    platform::com::HRESULT result = platform::com::S_OK;
    std::string error;  // the fixed English text and the reason; never the password
};

// Checks the header values (no CR, LF or NUL), the recipients and the
// attachments, then sends. Nothing is sent when a check fails.
SendOutcome SendMail(const OutgoingMail& mail, const SmtpServer& server);

}  // namespace brevanto
