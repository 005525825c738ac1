// Header and MIME text of an outgoing mail: the checks and encodings that the
// mail standards ask for (RFC 5322 header fields, RFC 2047 encoded words,
// RFC 2231 file names).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

// False when the text holds CR, LF or NUL: such a value could end a header
// field and start another.
bool IsHeaderSafe(std::string_view text);
bool IsAscii(std::string_view text);
// True for a plain mail address as an SMTP envelope takes it: local part '@'
// domain, one '@', no blanks, control characters, angle brackets, commas,
// semicolons, quotes, backslashes or parentheses, and a domain of labels (or an
// address literal in brackets). Anything else could add parameters or
// recipients to the "MAIL FROM:<...>" and "RCPT TO:<...>" lines.
bool IsMailAddress(std::string_view text);

// A display name as a header phrase: a quoted string for ASCII names, encoded
// words (UTF-8, base64) otherwise; empty for an empty name.
std::string EncodePhrase(std::string_view name);
// "<addr>" or phrase + " <addr>".
std::string FormatMailbox(std::string_view name, std::string_view addr);
// "<a>, <b>", empty entries left out.
std::string FormatAddressList(const std::vector<std::string>& addrs);
// Free text (Subject, Organization): kept as it is when ASCII, else encoded
// words of at most 75 characters, folded onto continuation lines.
std::string EncodeUnstructured(std::string_view text);
// The RFC 5322 date of a moment, in UTC.
std::string FormatDate(std::time_t when);
// The file's last part in printable ASCII: Latin letters without their marks,
// '_' for any other character. Mail readers that know no RFC 2231 show this.
std::string AsciiFileName(std::string_view fileName);
// Content-Disposition of an attachment named after the file's last part: the
// plain ASCII name, and for any other name the RFC 2231 one beside it.
std::string AttachmentDisposition(std::string_view fileName);
// The content type with the plain ASCII name as its "name" parameter, which
// older readers take as the attachment's name.
std::string AttachmentContentType(std::string_view fileName);
// A content type by the file name's extension; application/octet-stream otherwise.
std::string ContentTypeFor(std::string_view fileName);

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address. Host
// names hold letters, digits, '-', '.' and '_' only. False for anything else
// or a port outside 1..65535.
bool ParseServerName(std::string_view text, uint32_t defaultPort, std::string& host, uint32_t& port);

}  // namespace brevanto
