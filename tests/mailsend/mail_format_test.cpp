/*
 * Checks the mail formatting functions on fixed inputs, without a server. The tests cover which
 * texts may stand in a header or an address, how names, long texts, attachment names and dates are
 * written out, and how a server name splits into host and port. Most of them walk a table of cases
 * and print the input when one fails. They share no state, so they can run in any order.
 */
#include "mailsend/mail_format.h"

#include <gtest/gtest.h>

namespace {

using namespace brevanto;

TEST(MailFormatTest, HeaderValuesWithLineBreaksOrNulAreUnsafe) {
    // Safe here means only that the value cannot end its header line. Non-ASCII text passes, since
    // encoding it is a separate step, and so does an empty value.
    EXPECT_TRUE(IsHeaderSafe("Monthly report: ä"));
    EXPECT_TRUE(IsHeaderSafe(""));
    // The length 3 is needed for the NUL case: without it the string would end at the NUL and hold
    // just "a".
    for (const std::string& bad : {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)})
        EXPECT_FALSE(IsHeaderSafe(bad));
}

// An address stands alone in "RCPT TO:<...>": nothing in it may close the
// brackets, start a parameter or name a second mailbox.
TEST(MailFormatTest, OnlyPlainAddressesAreMailAddresses) {
    // Address literals in brackets, non-ASCII letters on both sides and an underscore in the host
    // are accepted on purpose; tightening the check must not lose them.
    for (const char* good : {"boss@example.com", "first.last+tag@sub.example.co.uk", "o'neil@example.com",
                             "user@[127.0.0.1]", "user@[IPv6:::1]", "jörg@müller.de", "x_y-z@host_1"})
        EXPECT_TRUE(brevanto::IsMailAddress(good)) << good;
    // 65 letters before the @ is one more than the 64 that SMTP allows for the local part.
    const std::string tooLong = std::string(65, 'a') + "@example.com";
    // The list is stricter than the mail standard: a quoted local part such as "a b" in quotes is
    // legal there but refused here. Dots may not lead, trail or double on either side, and a port
    // is no part of an address.
    for (const std::string& bad :
         {std::string(), std::string("boss"), std::string("@example.com"), std::string("boss@"),
          std::string("a@b@example.com"), std::string("<boss@example.com>"), std::string("boss@example.com>"),
          std::string("a@x.com> ORCPT=rfc822;b@y.com, <c@z.com"), std::string("a@x.com,b@y.com"),
          std::string("a@x.com;b@y.com"), std::string("a b@x.com"), std::string("a@x.com SIZE=1"),
          std::string("a@x.com\tSIZE=1"), std::string("a@x.com\r\nRCPT TO:<b@y.com>"), std::string("a\0@x.com", 9),
          std::string("\"a b\"@x.com"), std::string("a\\b@x.com"), std::string("a(c)@x.com"), std::string(".a@x.com"),
          std::string("a..b@x.com"), std::string("a@.x.com"), std::string("a@x..com"), std::string("a@x.com."),
          std::string("a@[1.2.3.4"), std::string("a@[1.2.3.4]x"), std::string("a@x:25"), tooLong})
        EXPECT_FALSE(brevanto::IsMailAddress(bad)) << bad;
}

TEST(MailFormatTest, DisplayNamesAreQuotedOrEncoded) {
    struct Case {
        std::string name, addr, expected;
    };
    // An ASCII name is put in quotes with a backslash before each quote and backslash. A non-ASCII
    // name becomes an encoded word and must then stand without quotes, because readers do not
    // decode one inside a quoted string. With no name, only the bracketed address is left.
    const Case cases[] = {
        {"", "a@b.c", "<a@b.c>"},
        {"Reports", "a@b.c", "\"Reports\" <a@b.c>"},
        {"Say \"hi\" \\ bye", "a@b.c", "\"Say \\\"hi\\\" \\\\ bye\" <a@b.c>"},
        {"Jörg", "a@b.c", "=?UTF-8?B?SsO2cmc=?= <a@b.c>"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMailbox(c.name, c.addr), c.expected) << c.name;
}

TEST(MailFormatTest, LongNonAsciiTextIsSplitIntoWordsWithoutBreakingACharacter) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "é";  // 80 bytes
    // An encoded word may have 75 characters. "=?UTF-8?B?" and "?=" take 12, which leaves 63, or
    // 60 in whole base64 groups: 45 bytes. As "é" has two bytes, 44 fit, so the 80 bytes split
    // into 44 and 36, two words.
    const std::string encoded = EncodeUnstructured(text);
    size_t start = 0, words = 0;
    while (start < encoded.size()) {
        size_t end = encoded.find("\r\n ", start);
        if (end == std::string::npos) end = encoded.size();
        const std::string word = encoded.substr(start, end - start);
        EXPECT_LE(word.size(), 75u);
        EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u);
        ++words;
        // Steps over the three bytes of the fold: CR, LF and a space. After the last word this
        // goes past the end and stops the loop.
        start = end + 3;
    }
    EXPECT_EQ(words, 2u);
    EXPECT_EQ(EncodeUnstructured("plain text"), "plain text");
}

TEST(MailFormatTest, AddressListsLeaveOutEmptyEntries) {
    EXPECT_EQ(FormatAddressList({}), "");
    EXPECT_EQ(FormatAddressList({"a@x"}), "<a@x>");
    // The separator goes only between entries that are kept, so the empty one leaves no doubled
    // comma.
    EXPECT_EQ(FormatAddressList({"a@x", "", "b@x", "c@x"}), "<a@x>, <b@x>, <c@x>");
}

TEST(MailFormatTest, AttachmentNamesAndTypes) {
    EXPECT_EQ(AttachmentDisposition("/tmp/r/report.pdf"), "attachment; filename=\"report.pdf\"");
    EXPECT_EQ(AttachmentDisposition("/tmp/a\"b.txt"), "attachment; filename=\"a\\\"b.txt\"");
    // The plain name comes first, then the RFC 2231 form with the UTF-8 bytes in percent notation:
    // "ä" is C3 A4 and the space is %20. The content type below carries the plain name alone.
    EXPECT_EQ(AttachmentDisposition("/tmp/Bericht März.pdf"),
              "attachment; filename=\"Bericht Marz.pdf\"; filename*=UTF-8''Bericht%20M%C3%A4rz.pdf");
    EXPECT_EQ(AttachmentContentType("/tmp/Bericht März.pdf"), "application/pdf; name=\"Bericht Marz.pdf\"");
    EXPECT_EQ(AttachmentContentType("/tmp/a\"b.txt"), "text/plain; name=\"a\\\"b.txt\"");
    // The extension is matched without regard to case.
    EXPECT_EQ(ContentTypeFor("x/REPORT.PDF"), "application/pdf");
    EXPECT_EQ(ContentTypeFor("x/report"), "application/octet-stream");
    // The dot belongs to the directory, so the file itself has no extension and gets the general
    // type.
    EXPECT_EQ(ContentTypeFor("x.y/report"), "application/octet-stream");
}

// The plain name of an attachment for readers without RFC 2231: printable
// ASCII only, one replacement per character, never a line break.
TEST(MailFormatTest, PlainAttachmentNamesAreAscii) {
    // The directory is cut off first. Letters with a plain counterpart keep it, and "ß" becomes
    // two letters, "ss". Others give one underscore per character, not per byte: the six Cyrillic
    // letters are twelve bytes but six underscores. In the case cut short, the stray lead byte
    // becomes an underscore and the dot after it survives.
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"/x/Größe Ärger.csv", "Grosse Arger.csv"},
        {"Renée Иванов.pdf", "Renee ______.pdf"},
        {"a\r\nb\t.txt", "a__b_.txt"},
        {"\xC3.txt", "_.txt"},        // a sequence cut short
        {"\xE2\x82\xAC 5.txt", "_ 5.txt"},  // the euro sign, three bytes
        {"\xF0\x9F\x93\x84.pdf", "_.pdf"},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(AsciiFileName(in), expected) << in;
}

TEST(MailFormatTest, ServerNames) {
    struct Case {
        std::string text;
        bool ok;
        std::string host;
        uint32_t port;
    };
    // Without a port the default passed in, 25, is used. An IPv6 address comes back in brackets
    // even when written bare: "fe80::1" must not be read as a host with port 1. Ports run from 1
    // to 65535, and a colon with nothing after it is refused.
    const Case cases[] = {
        {"mail.example.com", true, "mail.example.com", 25},
        {"mail.example.com:587", true, "mail.example.com", 587},
        {"127.0.0.1:2525", true, "127.0.0.1", 2525},
        {"[::1]:2525", true, "[::1]", 2525},
        {"[::1]", true, "[::1]", 25},
        {"fe80::1", true, "[fe80::1]", 25},
        {"", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:25x", false, "", 0},
        {"user@host", false, "", 0},
        {"host/path", false, "", 0},
        {"host name", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        uint32_t port = 0;
        EXPECT_EQ(ParseServerName(c.text, 25, host, port), c.ok) << c.text;
        // For a refused name the host and port are not compared, so those columns are only
        // fillers.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(MailFormatTest, DatesFollowTheMailFormat) {
    EXPECT_EQ(FormatDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    // 1797249600 seconds are 20801 days and 12 hours. 20801 leaves 4 when divided by 7, and four
    // days after a Thursday is a Monday.
    EXPECT_EQ(FormatDate(1797249600), "Mon, 14 Dec 2026 12:00:00 +0000");
}

}  // namespace
