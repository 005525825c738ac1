#include "mailsend/smtp_send.h"

#include "mailsend/mail_format.h"
#include "platform/files.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>

namespace brevanto {

namespace com = platform::com;

namespace {

SendOutcome failure(com::HRESULT hr, std::string text) {
    return SendOutcome{hr, std::move(text)};
}

// A regular file that this process can open for reading.
bool readableFile(const std::string& path) {
    if (path.empty()) return false;
    const int fd = platform::openReplaceable(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A send refused before the login: the server (or someone on the way)
// offers no STARTTLS, and the password would have gone out readable.
constexpr char kNoEncryptionText[] =
    "Error: sending e-mail/Access denied: the server offers no encryption (STARTTLS), so the password was not "
    "sent; allow a clear login in the mail server settings only for a server that cannot encrypt";
// The same for a mail that was to go only inside TLS.
constexpr char kNoEncryptionMailText[] =
    "Error: sending e-mail/Access denied: the server offers no encryption (STARTTLS), so the mail was not sent";

// Notes, while the transfer runs, whether its connection speaks TLS: a
// STARTTLS that was taken puts TLS under the connection before the login and
// the mail, and nothing after that leaves it. libcurl shows the TLS session
// only while the connection belongs to the transfer, so it is looked at from
// the progress callback.
int noteTls(void* seen, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* state = static_cast<std::pair<CURL*, bool>*>(seen);
    if (!state->second) {
        curl_tlssessioninfo* info = nullptr;
        if (curl_easy_getinfo(state->first, CURLINFO_TLS_SSL_PTR, &info) == CURLE_OK && info &&
            info->backend != CURLSSLBACKEND_NONE && info->internals)
            state->second = true;
    }
    return 0;
}

std::string messageId(const std::string& from) {
    static std::atomic<uint64_t> counter{0};
    std::random_device rd;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08x%08x.%llu", rd(), rd(),
                  static_cast<unsigned long long>(counter.fetch_add(1) + 1));
    const size_t at = from.rfind('@');
    const std::string domain = at == std::string::npos || at + 1 == from.size() ? "localhost" : from.substr(at + 1);
    return "<" + std::string(buf) + "@" + domain + ">";
}

// The texts of the send results, by the result code.
std::string sendFailureText(com::HRESULT hr) {
    switch (hr) {
        case com::E_ACCESSDENIED:
            return "Error: sending e-mail/Access denied";
        case com::E_OUTOFMEMORY:
            return "Error: sending e-mail/Out of memory";
        case com::E_ABORT:
            return "Error: sending e-mail/Operation aborted";
        case com::E_INVALIDARG:
            return "Error: sending e-mail/One or more arguments are invalid";
        default:
            return "Error: sending e-mail/Unspecified failure";
    }
}

com::HRESULT resultOf(CURLcode code) {
    switch (code) {
        case CURLE_LOGIN_DENIED:
        case CURLE_REMOTE_ACCESS_DENIED:
            return com::E_ACCESSDENIED;
        case CURLE_OUT_OF_MEMORY:
            return com::E_OUTOFMEMORY;
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_ABORTED_BY_CALLBACK:
            return com::E_ABORT;
        default:
            return com::E_FAIL;
    }
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool append(std::unique_ptr<curl_slist, CurlDeleter>& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) return false;
    (void)list.release();
    list.reset(next);
    return true;
}

}  // namespace

SendOutcome SendMail(const OutgoingMail& mail, const SmtpServer& server) {
    // Composition: every value that goes into a header is checked first, and
    // every address as an address: the envelope lines carry them as they are.
    const auto address = [](const std::string& a, bool required) {
        return a.empty() ? !required : IsMailAddress(a);
    };
    if (!address(mail.sender, false) || !IsHeaderSafe(mail.senderName))
        return failure(com::E_INVALIDARG, "Error: Sender address");
    if (!address(mail.from, true) || !IsHeaderSafe(mail.fromName))
        return failure(com::E_INVALIDARG, "Error: From address");
    if (!IsHeaderSafe(mail.organization)) return failure(com::E_INVALIDARG, "Error: Initialize the organization name");
    if (!IsHeaderSafe(mail.subject)) return failure(com::E_INVALIDARG, "Error: Initialize the subject email");
    for (const std::string& a : mail.cc)
        if (!address(a, false)) return failure(com::E_INVALIDARG, "Error: add a CC address");
    for (const std::string& a : mail.bcc)
        if (!address(a, false)) return failure(com::E_INVALIDARG, "Error: add a BCC address");
    if (!address(mail.to, true)) return failure(com::E_INVALIDARG, "Error: add a TO address");
    for (const std::string& path : mail.attachments)
        if (!readableFile(path)) return failure(com::E_INVALIDARG, "Error: add an attachment to the e-mail: " + path);
    if (server.host.empty()) return failure(com::E_INVALIDARG, "Error: initialize SMTP server");
    if (!IsHeaderSafe(server.account)) return failure(com::E_INVALIDARG, "Error: initialize account name");

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return failure(com::E_OUTOFMEMORY, sendFailureText(com::E_OUTOFMEMORY));
    CURL* c = curl.get();

    std::unique_ptr<curl_slist, CurlDeleter> headers, recipients;
    bool ok = append(headers, "Date: " + FormatDate(std::time(nullptr))) &&
              append(headers, "From: " + FormatMailbox(mail.fromName, mail.from)) &&
              append(headers, "To: " + FormatMailbox("", mail.to)) &&
              append(headers, "Message-ID: " + messageId(mail.from)) &&
              append(headers, "Subject: " + EncodeUnstructured(mail.subject));
    if (!mail.sender.empty()) ok = ok && append(headers, "Sender: " + FormatMailbox(mail.senderName, mail.sender));
    const std::string ccList = FormatAddressList(mail.cc);
    if (!ccList.empty()) ok = ok && append(headers, "Cc: " + ccList);
    if (!mail.organization.empty())
        ok = ok && append(headers, "Organization: " + EncodeUnstructured(mail.organization));

    ok = ok && append(recipients, "<" + mail.to + ">");
    for (const std::vector<std::string>* list : {&mail.cc, &mail.bcc})
        for (const std::string& a : *list)
            if (!a.empty()) ok = ok && append(recipients, "<" + a + ">");

    // The body and each attachment are parts of one multipart/mixed.
    std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(c));
    ok = ok && mime;
    if (ok) {
        curl_mimepart* body = curl_mime_addpart(mime.get());
        const std::string html = mail.htmlBody + "\r\n\r\n";
        ok = body && curl_mime_data(body, html.data(), html.size()) == CURLE_OK &&
             curl_mime_type(body, "text/html; charset=utf-8") == CURLE_OK &&
             curl_mime_encoder(body, "quoted-printable") == CURLE_OK;
    }
    for (const std::string& path : mail.attachments) {
        if (!ok) break;
        curl_mimepart* part = curl_mime_addpart(mime.get());
        std::unique_ptr<curl_slist, CurlDeleter> partHeaders;
        ok = part && curl_mime_filedata(part, path.c_str()) == CURLE_OK &&
             curl_mime_type(part, AttachmentContentType(path).c_str()) == CURLE_OK &&
             curl_mime_encoder(part, "base64") == CURLE_OK &&
             append(partHeaders, "Content-Disposition: " + AttachmentDisposition(path)) &&
             curl_mime_headers(part, partHeaders.get(), 1) == CURLE_OK;
        if (ok) (void)partHeaders.release();  // the part owns them now
        if (!ok) return failure(com::E_FAIL, "Error: add an attachment to the e-mail: " + path);
    }
    if (!ok) return failure(com::E_OUTOFMEMORY, sendFailureText(com::E_OUTOFMEMORY));

    // TLS from the first byte ("smtps", port 465) or STARTTLS. A password
    // goes out only inside TLS unless a clear login is allowed for a server
    // that cannot encrypt; the certificate and the host name are checked always.
    const bool implicitTls = server.implicitTls || server.port == kImplicitTlsPort;
    const bool login = !server.account.empty();
    const std::string url = (implicitTls ? "smtps://" : "smtp://") + server.host + ":" + std::to_string(server.port);
    const std::string envelopeFrom = "<" + (mail.sender.empty() ? mail.from : mail.sender) + ">";
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const bool tlsRequired = server.requireEncryption || (login && !server.allowClearLogin);
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!server.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, server.caFile.c_str());
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, server.account.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(server.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    std::pair<CURL*, bool> tlsSeen{c, false};
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &noteTls);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &tlsSeen);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        SendOutcome sent;
        // With TLS demanded libcurl ends the send rather than go on in the clear.
        sent.encrypted = implicitTls || tlsRequired || tlsSeen.second;
        return sent;
    }
    if (code == CURLE_USE_SSL_FAILED && !implicitTls)
        return failure(com::E_ACCESSDENIED,
                       login && !server.allowClearLogin ? kNoEncryptionText : kNoEncryptionMailText);
    const com::HRESULT hr = resultOf(code);
    std::string reason = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    return failure(hr, sendFailureText(hr) + ": " + reason);
}

}  // namespace brevanto
