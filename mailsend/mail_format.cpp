/*
 * Builds the header text of a mail from names, addresses, subjects, dates and file names, and
 * checks or splits the strings that reach the SMTP dialogue. Text outside ASCII is cut into
 * encoded words and passed through base64, while file names are decoded one code point at a time
 * to get an ASCII fallback. The functions share no changing state. The checks are separate from
 * the formatting: phrases, addresses and free text are inserted without a test for line breaks, so
 * callers run IsHeaderSafe and IsMailAddress first.
 */
#include "mailsend/mail_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace brevanto {

namespace {

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four 6-bit digits: "Man" becomes "TWFu". The uint8_t
// casts matter because a plain char may be signed, and a byte from 0x80 up would then spill ones
// into the higher bits.
std::string base64(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One byte left gives two digits and "==", two bytes give three digits and "=": "M" becomes
    // "TQ==" and "Ma" becomes "TWE=".
    if (i < in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Encoded words of at most 75 characters: "=?UTF-8?B?" + base64 + "?=" leaves
// 63 characters, 45 bytes of text; a UTF-8 sequence is never split.
std::vector<std::string> encodedWords(std::string_view text) {
    constexpr size_t kMaxBytes = 45;
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + kMaxBytes);
        // Moves the cut back while it would fall on a continuation byte (10xxxxxx). With 44 ASCII
        // bytes and then a two-byte letter, the cut at 45 moves to 44 and the letter starts the
        // next word. Stopping at start + 1 keeps at least one byte per word, so the outer loop
        // advances even through a run of stray continuation bytes.
        if (end < text.size())
            while (end > start + 1 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
        words.push_back("=?UTF-8?B?" + base64(text.substr(start, end - start)) + "?=");
        start = end;
    }
    return words;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // of UTF-8 text can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Only '/' separates; a backslash stays part of the name, and a path that ends in '/' gives an
// empty name.
std::string_view baseName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Looks at single characters, not at the form of the address; the dot admits an IPv6 address with
// an IPv4 tail.
bool isV6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

// Writes port only on success, so a caller's default survives a refusal.
bool parsePort(std::string_view text, uint32_t& port) {
    if (text.empty() || text.size() > 5) return false;
    uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "25x" stops at the 'x' and is refused. Five digits can still
    // exceed the range, as in 99999.
    if (ec != std::errc() || ptr != text.data() + text.size() || v == 0 || v > 65535) return false;
    port = v;
    return true;
}

}  // namespace

bool IsHeaderSafe(std::string_view text) {
    // The length is given because the set contains a NUL, at which a plain C string would end.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Splits at the single '@' and checks both halves by characters and dots. "a@b@c" fails on the
// second '@', "a..b@c" on the double dot and "@c" on the empty local part. Those early refusals
// also make the later front() and back() calls valid, since neither half can be empty there.
bool IsMailAddress(std::string_view text) {
    if (text.empty() || text.size() > 254) return false;
    const size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view local = text.substr(0, at), domain = text.substr(at + 1);
    if (local.size() > 64 || domain.empty()) return false;
    // Bytes of UTF-8 text (0x80 and up) are letters here.
    const auto plain = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // The range test comes first, since strchr would also find a NUL, matching the terminator
        // of its set.
        return u >= 0x80 || (u > 0x20 && u < 0x7F && std::strchr("<>,;:\"\\()[]", c) == nullptr);
    };
    if (!std::all_of(local.begin(), local.end(), plain) || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    // An address literal needs both brackets and at least one character between them, hence the
    // minimum of 3.
    if (domain.front() == '[') {
        if (domain.size() < 3 || domain.back() != ']') return false;
        std::string_view literal = domain.substr(1, domain.size() - 2);
        if (literal.substr(0, 5) == "IPv6:") literal.remove_prefix(5);
        return std::all_of(literal.begin(), literal.end(), isV6Char);
    }
    const auto label = [](char c) { return static_cast<unsigned char>(c) >= 0x80 || isHostChar(c); };
    return std::all_of(domain.begin(), domain.end(), label) && domain.front() != '.' && domain.back() != '.' &&
           domain.find("..") == std::string_view::npos;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0x80) == 0; });
}

std::string EncodePhrase(std::string_view name) {
    if (name.empty()) return {};
    if (!IsAscii(name)) {
        std::string out;
        // Joined by a blank, which readers drop between neighbouring encoded words, so a name
        // split in two reads as one again.
        for (const std::string& w : encodedWords(name)) out += (out.empty() ? "" : " ") + w;
        return out;
    }
    std::string out = "\"";
    for (char c : name) {
        // Inside a quoted string a bare quote would end it and a backslash would swallow the next
        // character, so both get a backslash in front.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string FormatMailbox(std::string_view name, std::string_view addr) {
    const std::string phrase = EncodePhrase(name);
    std::string out = phrase.empty() ? "" : phrase + " ";
    return out + "<" + std::string(addr) + ">";
}

std::string FormatAddressList(const std::vector<std::string>& addrs) {
    std::string out;
    for (const std::string& a : addrs) {
        if (a.empty()) continue;
        // The separator depends on the output so far, not on the index, so a skipped first entry
        // leaves no leading comma: "", "a", "b" gives "<a>, <b>".
        out += (out.empty() ? "<" : ", <") + a + ">";
    }
    return out;
}

// One character outside ASCII is enough to encode the whole text. ASCII text comes back unfolded,
// whatever its length.
std::string EncodeUnstructured(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    std::string out;
    // The blank after the line break marks a continuation; without it the next word would be read
    // as a new header field.
    for (const std::string& w : encodedWords(text)) out += (out.empty() ? "" : "\r\n ") + w;
    return out;
}

// The day and month names are fixed tables because the header needs English names whatever the
// locale. Zero gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string FormatDate(std::time_t when) {
    std::tm tm{};
    // The _r form fills the local tm and not a shared buffer, which matters when mails are sent
    // from several threads.
    gmtime_r(&when, &tm);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

namespace {

// One code point of UTF-8 at text[at]; its length in bytes (1 and U+FFFD for
// a byte that starts no valid sequence).
size_t utf8Char(std::string_view text, size_t at, uint32_t& cp) {
    const auto b = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. A stray continuation byte gets 0.
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || at + len > text.size()) {
        cp = 0xFFFD;
        return 1;
    }
    // Keeps the payload bits of the lead byte; each further byte adds six. For C3 A9 that is 3,
    // then 3 * 64 + 0x29 = 0xE9.
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t i = 1; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) {
            cp = 0xFFFD;
            // Consumes one byte only, so the byte that broke the sequence is read again on its
            // own: C3 followed by 'A' gives U+FFFD and then 'A'.
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// Escapes but does not filter control characters; both callers pass the output of AsciiFileName,
// which is printable ASCII.
std::string quotedParameter(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string AsciiFileName(std::string_view fileName) {
    const std::string_view name = baseName(fileName);
    // The Latin-1 letters as their base letters; anything else outside
    // printable ASCII becomes '_'.
    static const char* const latin1 =
        "AAAAAAACEEEEIIII"  // U+00C0
        "DNOOOOOxOUUUUYTs"  // U+00D0
        "aaaaaaaceeeeiiii"  // U+00E0
        "dnooooo_ouuuuyty";  // U+00F0
    std::string out;
    for (size_t at = 0; at < name.size();) {
        uint32_t cp = 0;
        at += utf8Char(name, at, cp);
        // Sharp s (U+00DF) becomes two letters and the multiplication sign (U+00D7) '_', so both
        // are handled before the table and their entries there are unused. Others index it by cp -
        // 0xC0: U+00E9 is entry 41, 'e'. Control characters and undecodable bytes become '_'.
        if (cp >= 0x20 && cp < 0x7F)
            out += static_cast<char>(cp);
        else if (cp == 0xDF)
            out += "ss";
        else if (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7)
            out += latin1[cp - 0xC0];
        else
            out += '_';
    }
    return out;
}

std::string AttachmentDisposition(std::string_view fileName) {
    const std::string_view name = baseName(fileName);
    std::string out = "attachment; filename=" + quotedParameter(AsciiFileName(name));
    // An ASCII name with a line break or NUL also takes the longer form, because the plain name
    // has '_' in those places.
    if (IsAscii(name) && IsHeaderSafe(name)) return out;
    // RFC 2231 beside the plain name: the name's UTF-8 bytes, percent-encoded
    // outside the safe set. Readers that know it take this one.
    static const char* hex = "0123456789ABCDEF";
    // For "Größe.pdf" the plain name is "Grosse.pdf" and this one ends as Gr%C3%B6%C3%9Fe.pdf.
    out += "; filename*=UTF-8''";
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string AttachmentContentType(std::string_view fileName) {
    return ContentTypeFor(fileName) + "; name=" + quotedParameter(AsciiFileName(fileName));
}

std::string ContentTypeFor(std::string_view fileName) {
    const std::string_view name = baseName(fileName);
    // The last dot decides, so "a.tar.zip" counts as zip; the extension is lowered before the
    // lookup. Without a dot it is empty and matches no entry.
    const size_t dot = name.find_last_of('.');
    const std::string ext = dot == std::string_view::npos ? "" : lower(name.substr(dot + 1));
    static const std::pair<const char*, const char*> types[] = {
        {"pdf", "application/pdf"},    {"html", "text/html"},
        {"htm", "text/html"},          {"txt", "text/plain"},
        {"csv", "text/csv"},           {"rtf", "application/rtf"},
        {"xml", "application/xml"},    {"xls", "application/vnd.ms-excel"},
        {"doc", "application/msword"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},         {"zip", "application/zip"},
    };
    for (const auto& [e, type] : types)
        if (ext == e) return type;
    return "application/octet-stream";
}

// The number of colons tells the forms apart. The port is set to the default at once, so it may
// have changed even when the result is false; host is written only on success.
bool ParseServerName(std::string_view text, uint32_t defaultPort, std::string& host, uint32_t& port) {
    port = defaultPort;
    std::string_view h;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        h = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        // After the closing bracket there may be nothing, or a colon and a full port; any other
        // text is refused.
        if (!rest.empty() && (rest.front() != ':' || !parsePort(rest.substr(1), port))) return false;
        if (h.empty() || !std::all_of(h.begin(), h.end(), isV6Char)) return false;
        host = "[" + std::string(h) + "]";
        return true;
    }
    const size_t colons = static_cast<size_t>(std::count(text.begin(), text.end(), ':'));
    // Two or more colons cannot be "host:port", so the text is taken whole and keeps the default
    // port; a port beside an IPv6 address needs brackets. The host gets brackets in both cases, so
    // later code sees one form.
    if (colons > 1) {  // a bare IPv6 address
        if (!std::all_of(text.begin(), text.end(), isV6Char)) return false;
        host = "[" + std::string(text) + "]";
        return true;
    }
    h = text;
    if (colons == 1) {
        const size_t colon = text.find(':');
        h = text.substr(0, colon);
        // "mail:587" gives host "mail" and port 587; "mail:" is refused, because an empty port
        // does not mean the default.
        if (!parsePort(text.substr(colon + 1), port)) return false;
    }
    if (h.empty() || h.size() > 253 || !std::all_of(h.begin(), h.end(), isHostChar)) return false;
    host = std::string(h);
    return true;
}

}  // namespace brevanto
