// Mailbox records <-> the three mailbox trees, per layout.
#include <gtest/gtest.h>

#include "tests/core/codec/tables/mailbox_fixture.h"

using namespace codec2test;

namespace {

using Bytes = std::vector<uint8_t>;

// Checks how mailbox trees turn into raw records and back for layouts 10, 11 and 20. The tests
// fill a fixture, optionally change some nodes, encode it and look at bytes through the offsets of
// MailboxLayoutFor, or decode the record into a second fixture. RecordSize gives the buffer
// length, with one size for 20 and another for the older layouts. Encode prefills the buffer, so a
// byte that still has the fill value shows that the codec did not touch it. Further tests cover
// failures, filled records and the encoders for single sub-records.
size_t RecordSize(unsigned char version) {
    return version == 20 ? mbx_tbl_inf::kSize : mbx_tbl_inf_v1_1::kSize;
}

// Encodes the fixture into a record that starts as `fill`.
Bytes Encode(CEncoderDecoder& codec, MailboxFixture& f, unsigned char version, uint8_t fill = 0x5A,
             int* result = nullptr) {
    Bytes record(RecordSize(version), fill);
    auto admi = MakeAdmi(version);
    const int r = codec.EncodeMailboxParameters(TMailboxRecord(record.data(), version), f.box.get(), admi.get());
    // A caller that passes a result pointer checks the return value itself, which the failure
    // tests need. For the others a result other than 1 fails the test here.
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, 1);
    return record;
}

const unsigned char kVersions[] = {10, 11, 20};

}  // namespace

TEST(codec2_mailbox, DecodeEncodeIsByteIdenticalPerLayout) {
    for (unsigned char version : kVersions) {
        SCOPED_TRACE(static_cast<int>(version));
        CEncoderDecoder codec;
        MailboxFixture source;
        source.Fill();
        const Bytes record = Encode(codec, source, version);
        const auto& at = vpcodec::MailboxLayoutFor(version);
        // The class of service is stored one lower than it is shown, so \"5\" becomes 4. The
        // custom service number \"7\" becomes 6 in the same way two lines below.
        EXPECT_EQ(record[at.cos], 4);
        // Bit 7 is masked out because the encoder keeps whatever the record had there; 0x40 marks
        // the transfer to a custom service.
        EXPECT_EQ(record[at.transferStatus] & 0x7F, 0x40);
        EXPECT_EQ(record[at.transferService], 6);
        EXPECT_EQ(record[at.interview + at.numberWidth], 0x5A);  // bytes the codec does not code stay

        // A fresh fixture, so the values checked below can only come from the record.
        MailboxFixture decoded;
        Bytes copy = record;
        ASSERT_EQ(codec.DecodeMailboxParameters(TMailboxRecord(copy.data(), version), decoded.box.get()), 1);
        EXPECT_EQ(copy, record);  // decoding never writes the record
        EXPECT_EQ(TextOf(decoded.number), "123");
        EXPECT_EQ(TextOf(decoded.firstName), "Ann");
        EXPECT_EQ(decoded.GetPassword(), "4711");
        EXPECT_EQ(TextOf(decoded.cos), "5");
        // Decoding writes the minutes with two digits, so the text differs from the \"1:30\" that
        // was set although the stored time is the same.
        EXPECT_EQ(TextOf(decoded.fwdDelay), "01:30");
        EXPECT_EQ(MailboxFixture::Members(decoded.pdlMembers[0]), (std::vector<std::string>{"100", "101", "102"}));
        // Fill chose position 6 for this key, and the choices start at id 140, which gives 146.
        EXPECT_EQ(TextOf(decoded.keys[4]), EnumText(146));
        EXPECT_EQ(TextOf(decoded.keyValues[4]), "3");
        EXPECT_EQ(decoded.box->emailValues[6], 60);

        Bytes again = record;
        auto admi = MakeAdmi(version);
        ASSERT_EQ(codec.EncodeMailboxParameters(TMailboxRecord(again.data(), version), decoded.box.get(), admi.get()),
                  1);
        // Comparing byte by byte names the offset of each difference, which comparing whole
        // vectors would not do.
        for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i], record[i]) << "offset " << i;
    }
}

TEST(codec2_mailbox, MainFieldExamples) {
    struct Case {
        const char* name;
        // The edit runs on a filled fixture before encoding. The check afterwards gets the fixture
        // as well as the record, because encoding can change the trees.
        void (*edit)(MailboxFixture&);
        void (*check)(const Bytes&, const vpcodec::MailboxLayout&, MailboxFixture&);
    } cases[] = {
        {"class of service 64 blanks the first name", [](MailboxFixture& f) { Set(f.cos, "64"); },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture&) {
             // 64 is stored as 63 and also clears the 20 bytes of the first name and its 4 DTMF
             // bytes, while the last name is still written.
             EXPECT_EQ(r[at.cos], 63);
             EXPECT_EQ(Bytes(r.begin() + at.firstName, r.begin() + at.firstName + 20), Bytes(20, 0xFF));
             EXPECT_EQ(Bytes(r.begin() + at.dtmfFirst, r.begin() + at.dtmfFirst + 4), Bytes(4, 0xFF));
             EXPECT_EQ(r[at.lastName], 'L');
         }},
        {"long names",
         [](MailboxFixture& f) {
             Set(f.firstName, "ABCDEFGHIJKLMNOPQRSTUVWXY");
             Set(f.lastName, "abcdefghijklmnopqrstuvwxy");
         },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture& f) {
             // Both names have 25 letters and the record takes 20. Encoding shortens the first
             // name in the tree itself, but the last name is cut only in the record and keeps its
             // 25 letters in the tree.
             EXPECT_EQ(TextOf(f.firstName), "ABCDEFGHIJKLMNOPQRST");
             EXPECT_EQ(TextOf(f.lastName).size(), 25u);
             EXPECT_EQ(std::string(r.begin() + at.lastName, r.begin() + at.lastName + 20), "abcdefghijklmnopqrst");
         }},
        {"special transfer sequence", [](MailboxFixture& f) { Set(f.sequence, EnumText(37)); },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture&) {
             // The special text is stored as 0xFE and three bytes of 0xFF. The next byte keeps its
             // fill, so the field is four bytes long.
             EXPECT_EQ(Bytes(r.begin() + at.transferSequence, r.begin() + at.transferSequence + 4),
                       (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
             EXPECT_EQ(r[at.transferSequence + 4], 0x5A);
         }},
        {"special no answer time", [](MailboxFixture& f) { Choose(f.noAnswer, 0); },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture&) { EXPECT_EQ(r[at.noAnswerTime], 0); }},
        {"transfer to a telephone number", [](MailboxFixture& f) { f.box->tree[0].SetRadioCheck(f.select, 2); },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture&) {
             // Option 2 is stored as status 0, and the service byte is set to 255 because no
             // custom service applies, even though the text \"7\" is still in the tree.
             EXPECT_EQ(r[at.transferStatus], 0x00);
             EXPECT_EQ(r[at.transferService], 255);
         }},
        {"select with choice 0 keeps bit 7 only",
         [](MailboxFixture& f) {
             f.box->tree[0].SetRadioCheck(f.select, 0);
             Choose(f.select, 0);
         },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture&) {
             // The fill 0x5A has bit 7 clear, so the expected status is 0.
             EXPECT_EQ(r[at.transferStatus], 0x5A & 0x80);
         }},
        {"busy custom service without its bit",
         [](MailboxFixture& f) { MailboxFixture::SetOn(f.customService2, false); },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture&) {
             // The text \"4\" is still in the node, but with the state bit off it counts as
             // unused. The no-answer service next to it keeps its own value, \"3\" stored as 2.
             EXPECT_EQ(r[at.serviceBusy], 255);
             EXPECT_EQ(r[at.serviceNoAnswer], 2);
         }},
        {"password without a stream",
         [](MailboxFixture& f) { f.password->GetParameterDescriptor()->ReleaseUserStream(); },
         [](const Bytes& r, const vpcodec::MailboxLayout& at, MailboxFixture&) {
             EXPECT_EQ(Bytes(r.begin() + at.password, r.begin() + at.password + 8), Bytes(8, 0xFF));
         }},
    };
    for (unsigned char version : {11, 20}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
            CEncoderDecoder codec;
            // Each case and layout starts from a newly filled fixture, so one edit cannot affect
            // the next case.
            MailboxFixture f;
            f.Fill();
            c.edit(f);
            const Bytes record = Encode(codec, f, version);
            c.check(record, vpcodec::MailboxLayoutFor(version), f);
        }
    }
    // The class of service sits at 55 in the older layouts and 56 in 2.0.
    EXPECT_EQ(vpcodec::MailboxLayoutFor(11).cos, 55);
    EXPECT_EQ(vpcodec::MailboxLayoutFor(20).cos, 56);
}

TEST(codec2_mailbox, DecodedSpecialValuesAndStreams) {
    CEncoderDecoder codec;
    MailboxFixture f;
    f.Fill();
    Set(f.sequence, EnumText(37));
    Choose(f.noAnswer, 0);
    f.box->tree[0].SetRadioCheck(f.select, 2);
    // With the telephone option selected but no number, the record does not say which option was
    // meant. Decoding then returns to option 0 with its first choice, as checked below.
    Set(f.phone, "");
    f.password->GetParameterDescriptor()->ReleaseUserStream();
    // Trunk \"0\" is stored as 255 and comes back as an empty text, not as \"0\".
    Set(f.loginTrunk, "0");
    Bytes record = Encode(codec, f, 20);
    EXPECT_EQ(record[vpcodec::MailboxLayoutFor(20).autoLogin + 31], 255);

    MailboxFixture d;
    ASSERT_EQ(codec.DecodeMailboxParameters(TMailboxRecord(record.data(), 20), d.box.get()), 1);
    EXPECT_EQ(TextOf(d.sequence), EnumText(37));
    EXPECT_EQ(SelectedOf(d.noAnswer), 0);
    // The start value is none of the positions, so a call that does not set it would fail the next
    // check.
    int position = -1;
    d.box->tree[0].GetRadioCheck(d.select, &position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(SelectedOf(d.select), 0);
    EXPECT_EQ(d.GetPassword(), "");
    EXPECT_EQ(TextOf(d.loginTrunk), "");
}

TEST(codec2_mailbox, FailuresLeaveTheRecord) {
    struct Case {
        const char* name;
        void (*spoil)(MailboxFixture&);
    } cases[] = {
        {"no ninth top-level node", [](MailboxFixture& f) { f.box->tree[0].DeleteItem(f.emailUser->GetParent()); }},
        {"unknown yes/no", [](MailboxFixture& f) { Set(f.allCalls, "maybe"); }},
        {"no transfer option on",
         [](MailboxFixture& f) {
             // With all three options off there is no status to store, so encoding is refused.
             for (CParametersNode* n : {f.select, f.customService0, f.phone}) MailboxFixture::SetOn(n, false);
         }},
        {"unloadable members",
         [](MailboxFixture& f) { f.pdlMembers[1]->GetParameterDescriptor()->CreateUserStream()->WriteInt(101); }},
        {"no-DTMF operation", [](MailboxFixture& f) { Set(f.noDtmf, "x"); }},
        {"short password stream",
         [](MailboxFixture& f) {
             // The stream announces nine characters but contains none.
             f.password->GetParameterDescriptor()->CreateUserStream()->WriteInt(101).WriteInt(9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEncoderDecoder codec;
        MailboxFixture f;
        f.Fill();
        c.spoil(f);
        // Starts at -1 so that a result that was not set cannot pass for the expected 0.
        int result = -1;
        const Bytes record = Encode(codec, f, 20, 0x5A, &result);
        EXPECT_EQ(result, 0);
        // The bad field can lie far behind fields that are fine, such as the no-DTMF operation in
        // the third tree. Still, not one byte may have been written by then.
        EXPECT_EQ(record, Bytes(mbx_tbl_inf::kSize, 0x5A));
    }
}

TEST(codec2_mailbox, FilledRecordsDecode) {
    for (unsigned char version : kVersions) {
        for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
            SCOPED_TRACE(std::to_string(version) + "/" + std::to_string(fill));
            CEncoderDecoder codec;
            MailboxFixture f;
            Bytes record(RecordSize(version), fill);
            // Records of only 0x00 or 0xFF must be accepted in each layout; the decoded values are
            // not looked at.
            EXPECT_EQ(codec.DecodeMailboxParameters(TMailboxRecord(record.data(), version), f.box.get()), 1);
        }
    }
}

TEST(codec2_mailbox, ServiceFieldExamples) {
    CEncoderDecoder codec;
    MailboxFixture f;
    f.Fill();
    // Auto forwarding delay texts.
    struct Delay {
        const char* text;
        uint16_t seconds;
    } delays[] = {{"5", 300}, {"1:30", 90}, {"", 0}};
    // A plain number counts as minutes, so \"5\" gives 300 seconds. With a colon it is minutes and
    // seconds, so \"1:30\" gives 90.
    for (const Delay& d : delays) {
        Set(f.fwdDelay, d.text);
        const Bytes r = Encode(codec, f, 11);
        EXPECT_EQ(GetLE16(&r[vpcodec::MailboxLayoutFor(11).autoForward + 4]), d.seconds) << d.text;
    }
    // External delivery prompt mode: choice 2 stores 0; byte 1 names a fourth choice.
    Bytes r = Encode(codec, f, 20);
    const auto& at = vpcodec::MailboxLayoutFor(20);
    EXPECT_EQ(r[at.emd + 1], 0);
    r[at.emd + 1] = 1;
    MailboxFixture d;
    // Choice 1 is selected beforehand. The stored 1 matches none of the node's three choices, so
    // decoding has to leave that selection in place.
    Choose(d.emdPrompt, 1);
    ASSERT_EQ(codec.DecodeMailboxParameters(TMailboxRecord(r.data(), 20), d.box.get()), 1);
    EXPECT_EQ(SelectedOf(d.emdPrompt), 1);

    // Key operations: code 14 with value 3, code 6 with value 0, code 18's text.
    Choose(f.keys[0], 6);  // To7: code 14
    Set(f.keyValues[0], "3");
    Choose(f.keys[1], 4);  // To5: code 6
    Set(f.keyValues[1], "0");
    r = Encode(codec, f, 20);
    // The values of the keys start at byte 8 of the custom service block, four bytes each. Value
    // \"3\" is stored as 2 and padded with 0xFF, while value \"0\" for the second key writes
    // nothing and leaves the fill.
    EXPECT_EQ(Bytes(r.begin() + at.customService + 8, r.begin() + at.customService + 12), (Bytes{2, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(r.begin() + at.customService + 12, r.begin() + at.customService + 16), Bytes(4, 0x5A));
    EXPECT_EQ(std::string(codec.DecodeKeyOperatorValue(18).str()), EnumText(153));
    // Two texts share code 18, but decoding gives only the text with id 153, so a key set to 147
    // changes its text after a round trip.
    for (int32_t text : {147, 153}) {  // IDEnumTransferTo8 and the To14 text that code 18 decodes to
        Set(f.keys[2], EnumText(text));
        EXPECT_EQ(codec.EncodeKeyOperatorValue(f.keys[2]), 18);
    }
    // A code without an operation gives an empty text, and an unknown text gives code 0.
    EXPECT_TRUE(codec.DecodeKeyOperatorValue(5).IsEmpty());
    Set(f.keys[2], "no such operation");
    EXPECT_EQ(codec.EncodeKeyOperatorValue(f.keys[2]), 0);

    unsigned char pcs[pcussrv::kSize];
    std::memset(pcs, 0x11, sizeof pcs);
    ASSERT_EQ(codec.FormatPersonalCustomService(TPersonalCustomService(pcs, 20)), 1);
    EXPECT_EQ(pcs[0], 0);
    EXPECT_EQ(pcs[8], 0xFF);
    EXPECT_EQ(pcs[103], 0xFF);
    // Formatting ends after byte 103; the byte behind it keeps the 0x11 of the fill.
    EXPECT_EQ(pcs[104], 0x11);

    // A list without a member stream stores count 0 and all slots 0xFF.
    f.pdlMembers[3]->GetParameterDescriptor()->ReleaseUserStream();
    for (unsigned char version : {11, 20}) {
        r = Encode(codec, f, version);
        const auto& lay = vpcodec::MailboxLayoutFor(version);
        const int stride = version == 20 ? 194 : 154;
        const int slots = version == 20 ? 160 : 120;
        // The lists follow a two-byte count, so list 3 starts 584 bytes into the block in layout
        // 20 and 464 bytes in the older one. Within a list the member count is at 32 and the slots
        // start at 33.
        const size_t list3 = static_cast<size_t>(lay.distribution + 2 + 3 * stride);
        EXPECT_EQ(r[list3 + 32], 0);
        EXPECT_EQ(Bytes(r.begin() + list3 + 33, r.begin() + list3 + 33 + slots), Bytes(slots, 0xFF));
        EXPECT_EQ(GetLE16(&r[lay.distribution]), 4);
    }

    // The e-mail option byte keeps the unit's bits 2-7.
    Bytes email(mbx_tbl_inf::kSize, 0xFC);
    auto admi = MakeAdmi(20);
    // Fill already set the attachment choice to 1. With sending set to 1 as well, both low bits
    // are stored as 0, which leaves exactly the 0xFC of the fill.
    Choose(f.emailSend, 1);
    ASSERT_EQ(codec.EncodeMailboxParameters(TMailboxRecord(email.data(), 20), f.box.get(), admi.get()), 1);
    EXPECT_EQ(email[at.email + 192], 0xFC);
}

TEST(codec2_mailbox, CopyMailboxParamsCopiesEverything) {
    MailboxFixture f;
    f.Fill();
    // The raw record and the changed flag lie outside the trees, so they are set separately to
    // show that they are copied too.
    f.box->record[100] = 0x42;
    f.box->changed = 1;
    _MailboxParams copy;
    ASSERT_EQ(CopyMailboxParams(&copy, f.box.get()), 1);
    EXPECT_EQ(copy.record[100], 0x42);
    EXPECT_EQ(copy.changed, 1);
    EXPECT_EQ(copy.emailValues[3], 30);
    EXPECT_EQ(copy.tree[0].GetItemCount(), f.box->tree[0].GetItemCount());
    // Copying a box onto itself must also succeed.
    EXPECT_EQ(CopyMailboxParams(&copy, &copy), 1);
}

// A sub-record encoder that fails part-way leaves its whole sub-record as it was.
TEST(codec2_mailbox, SubRecordEncodersAreAllOrNothing) {
    CEncoderDecoder codec;
    MailboxFixture f;
    f.Fill();
    // The fields before this one are valid, so the encoder has already worked through them when it
    // meets the bad text.
    Set(f.loginToll, "x");  // the last field of the automatic login
    auto_login login;
    std::memset(login.data, 0x5A, sizeof login.data);
    EXPECT_EQ(codec.EncodeAutomaticLogin(&login, &f.box->tree[0], f.loginExtension->GetParent()), 0);
    EXPECT_EQ(Bytes(login.data, login.data + sizeof login.data), Bytes(sizeof login.data, 0x5A));

    f.emailSchedule->GetParameterDescriptor()->CreateUserStream()->WriteInt(5);  // not a schedule
    std::vector<uint8_t> email(email_option::kSize, 0x5A);
    EXPECT_EQ(codec.EncodeEmailOption(TEmailOption(email.data(), 20), &f.box->tree[0], f.emailUser->GetParent(),
                                      f.box->emailValues),
              0);
    EXPECT_EQ(email, Bytes(email_option::kSize, 0x5A));

    Set(f.devices[2].values[0], "1");
    // The third device keeps only two of its three values, so the failure comes after two complete
    // devices. The whole notification block must still hold its fill.
    f.box->tree[1].DeleteItem(f.devices[2].values[2]);  // the third device ends early
    MWNset mwn;
    std::memset(mwn.data, 0x5A, sizeof mwn.data);
    EXPECT_EQ(codec.EncodeMessageWaitingNotificationMB(&mwn, &f.box->tree[0], f.lamp->GetParent(), &f.box->tree[1]), 0);
    EXPECT_EQ(Bytes(mwn.data, mwn.data + sizeof mwn.data), Bytes(sizeof mwn.data, 0x5A));
}
