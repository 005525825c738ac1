// Whatever the input, the encoded header texts are ASCII and cannot end their
// header line, and an accepted server name can only name a host and a port.
#include "mailsend/mail_format.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool asciiWithoutBreaks(std::string text, bool allowFolding) {
    if (allowFolding) {
        for (size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
    }
    return brevanto::IsAscii(text) && brevanto::IsHeaderSafe(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (brevanto::IsHeaderSafe(in)) {
        check(asciiWithoutBreaks(brevanto::EncodeUnstructured(in), true));
        check(asciiWithoutBreaks(brevanto::EncodePhrase(in), false));
    }
    check(asciiWithoutBreaks(brevanto::AttachmentDisposition(in), false));
    check(asciiWithoutBreaks(brevanto::AttachmentContentType(in), false));

    std::string host;
    uint32_t port = 0;
    if (brevanto::ParseServerName(in, 25, host, port)) {
        check(port >= 1 && port <= 65535 && !host.empty());
        for (char c : host)
            check(c != '/' && c != '@' && c != '?' && c != '#' && c != ' ' && c != '%' &&
                  brevanto::IsHeaderSafe({&c, 1}));
    }
    return 0;
}
