// The field readers over report records: their texts, the translated
// special values and the errors of fields that do not convert.
#include "console/reports/report_field_readers.h"
#include "console/reports/report_kinds.h"
#include "console/text/text_lookup.h"
#include "tests/support/qt_language.h"
#include "tools/unitsim/handlers_reports.h"

#include <gtest/gtest.h>

#include <vector>

using namespace reports;
using Bytes = std::vector<uint8_t>;

namespace {

// The language is needed for the translated special values. The admin source stays set beyond a
// test, so it is cleared afterwards to keep one test's values out of the next.
class console_reports_FieldReaders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::StartLanguage()); }
    void TearDown() override { SetReportAdminSource({}); }
};

// Returns a marker text when nothing is thrown, so a missing error fails the comparison instead of
// passing unnoticed. Exceptions of other types are not caught here.
std::string Message(const std::function<void()>& body) {
    try {
        body();
    } catch (const radurad::Exception& e) {
        return e.text();
    }
    return "(no error)";
}

}  // namespace

TEST_F(console_reports_FieldReaders, TextsAreDecodedOnceAndKept) {
    Bytes name = {'A', 'n', 'n', 0xFF};
    CReportNameField reader(name);
    // The first call decodes the field up to the 0xFF; later calls return that result.
    EXPECT_EQ(reader.Text(), "Ann");
    name[0] = 'B';  // the kept text does not follow the record
    EXPECT_EQ(reader.Text(), "Ann");

    // The low nibble 0xF ends the digits after the 3, for the text and the number alike.
    const Bytes digits = {0x12, 0x3F};
    EXPECT_EQ(CReportDialField(digits, true).Text(), "123");
    EXPECT_EQ(CReportNumberField(digits).Value(), 123u);
    // In packed form the nibble 0xA stands for "*" and 0xB for "#", and the 0xFF byte ends the
    // sequence.
    const Bytes dial = {0xAB, 0x12, 0xFF};
    EXPECT_EQ(CReportDialField(dial, false).Text(), "*#12");
}

TEST_F(console_reports_FieldReaders, FieldsThatDoNotConvertThrowTheirError) {
    // 0x40 has no dial character, so the whole field is refused even though the 0x01 before it
    // converts.
    const Bytes badCodes = {0x01, 0x40, 0xFF};
    EXPECT_EQ(Message([&] { CReportNotificationNumberField(badCodes).Text(); }),
              "Incorrect dial sequence comming from device.");
    EXPECT_EQ(CReportNotificationNumberField(Bytes{0x01, 0x0B, 0xFF}).Text(), "1#");
    const std::string timeError = "Out of range value resulted interpretting date/time value from device.";
    // Four bytes are too few for a time, and the error comes from the constructor already, as
    // nothing else is called on the object.
    EXPECT_EQ(Message([] { CReportTimeField(Bytes{7, 2, 15, 10}); }), timeError);
    // An empty time is no error until its value is asked for.
    CReportTimeField empty(Bytes{7, 0, 15, 10, 30});
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(Message([&] { empty.Value(); }), timeError);
    EXPECT_EQ(Message([&] { empty.GetLocalTime(); }), timeError);
    CReportTimeField valid(Bytes{7, 2, 15, 10, 30});
    // std::tm counts years from 1900 and months from 0, so the bytes 7 and 2 for February 2007
    // come back as 107 and 1.
    const std::tm tm = valid.GetLocalTime();
    EXPECT_EQ(tm.tm_year, 107);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 15);
    EXPECT_EQ(tm.tm_hour, 10);
    EXPECT_EQ(tm.tm_min, 30);
}

TEST_F(console_reports_FieldReaders, TransferSequencesAndPromptLanguagesHaveTheirTexts) {
    // A first byte of 0xFE selects the system sequence and a field of 0xFF only means none.
    // Otherwise the codes are read up to the first 0xFF, so 0x01, 0x02 gives "12".
    Bytes system(16, 0xFF);
    system[0] = 0xFE;
    Bytes codes(16, 0xFF);
    codes[0] = 0x01;
    codes[1] = 0x02;
    struct Case {
        const char* name;
        Bytes field;
        std::string text;
    };
    const Case cases[] = {
        {"system sequence", system, text::GetSectionText("PARAMETERS.ENUM", "IDMbxCallTransferSeq_Enum1")},
        {"none", Bytes(16, 0xFF), text::GetSectionText("PARAMETERS.ENUM", "IDSelect_Enum1")},
        {"codes", codes, "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(CReportTransferSequenceField(c.field).Text(), c.text) << c.name;
    // Pins the wording itself, since the table takes its expected texts from the same lookup as
    // the code under test.
    EXPECT_EQ(cases[0].text, "System transfer sequence");

    ReportAdminValues admin;
    // The language byte is an index into these ten names, so 0 and 9 are the first and last valid
    // ones. 253 and 254 have fixed meanings, and 10, just past the list, gives "None".
    admin.promptLanguages = {"English", "", "", "", "", "", "", "", "", "Deutsch"};
    SetReportAdminSource([admin] { return admin; });
    const std::pair<uint8_t, std::string> languages[] = {
        {0, "English"}, {9, "Deutsch"}, {253, "Mailbox owner's language"}, {254, "Caller's language"}, {10, "None"},
        {252, "None"},  {255, "None"},
    };
    for (const auto& [byte, text] : languages) {
        // The free function and the field reader must agree on each byte.
        EXPECT_EQ(GetPromptLanguageText(byte), text) << int(byte);
        EXPECT_EQ(CReportPromptLanguageField(byte).Text(), text) << int(byte);
    }
}

TEST_F(console_reports_FieldReaders, DialledNumbersGiveTheCallType) {
    ReportAdminValues admin;
    admin.longDistanceLength = 8;
    admin.mailboxNumberLength = 4;
    SetReportAdminSource([admin] { return admin; });
    // A length of 4 digits gives the range from 1000 to 9999.
    EXPECT_EQ(GetMinMailboxNumber(), 1000);
    EXPECT_EQ(GetMaxMailboxNumber(), 9999);
    struct Case {
        std::string dialled;
        int type;
    };
    // With a long-distance length of 8, seven digits give type 0 and eight give type 1, while five
    // digits or an empty number give -1. The 32 digits fill the number field completely.
    const Case cases[] = {{"12345", -1}, {"1234567", 0}, {"12345678", 1}, {"", -1}, {std::string(32, '9'), 1}};
    for (const Case& c : cases) {
        unitsim::ReportCall call;
        call.dialled = c.dialled;
        const CDialledNumber number(unitsim::callAccountRecord(call));
        EXPECT_EQ(number.Text(), c.dialled);
        EXPECT_EQ(number.GetCallType(), c.type) << c.dialled;
    }
    // A record too short to hold the number gives none.
    EXPECT_EQ(CDialledNumber(Bytes(24, 0x11)).Text(), "");
    EXPECT_EQ(CDialledNumber(Bytes(24, 0x11)).GetCallType(), -1);
}
