// The validator's number checks against the mailboxes and the groups, and the
// rules of the mailbox, class-of-service, port/trunk and service-settings
// groups: every rule with accepting and refusing texts, in one small document
// (mailbox numbers of three digits, two mailboxes, a mailbox group and an
// extension group).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/schema/system_parameters.h"
#include "console/schema/validate_params.h"
#include "outside/templates/memstream.h"
#include "tests/console/schema/schema_env.h"

using namespace schematest;
using schema::ValidateResult;

namespace {

// One row of the fake list, filled by position in World: number, extension, interview mailbox,
// all-calls text, class. A row that stops early keeps cos at 1, so FindCos64Mailbox finds a box
// only when its row spells out 64, as the row of 999 does.
struct Mailbox {
    std::string number, extension, interview, allCalls;
    int cos = 1;
};

// A mailbox list as the checks see it.
class FakeMailboxes : public schema::IMailboxLookup {
public:
    // The order matters: the indexes that both searches below give out are positions in this
    // vector, and each search stops at its first match.
    std::vector<Mailbox> boxes;
    int GetCount() const override { return static_cast<int>(boxes.size()); }
    // An index outside the list and an unknown field both give an empty string, the same answer as
    // a field left blank. A caller therefore cannot tell "no such box" from "nothing entered":
    // index 9 and the extension of mailbox 104 read alike.
    std::string GetFieldText(int index, int field) override {
        if (index < 0 || index >= GetCount()) return {};
        const Mailbox& m = boxes[static_cast<size_t>(index)];
        switch (field) {
            case kLookupNumber:
                return m.number;
            case kLookupExtension:
                return m.extension;
            case kLookupInterviewMailbox:
                return m.interview;
            case kLookupAllCallsTransfer:
                return m.allCalls;
            default:
                return {};
        }
    }
    // Compares whole texts through GetFieldText, so the empty text is a match too: with World's
    // rows, searching the extensions for "" gives 2, the position of mailbox 104, and not -1. A
    // check that treats empty input as "nothing entered" has to decide that before it searches.
    int FindByField(const std::string& text, int field) override {
        for (int i = 0; i < GetCount(); ++i)
            if (GetFieldText(i, field) == text) return i;
        return -1;
    }
    // Gives the number of the first box of class 64 and writes its position only on a match; when
    // there is none, the result is empty and *index keeps whatever the caller had put there. A
    // null index is accepted.
    std::string FindCos64Mailbox(int* index) override {
        for (int i = 0; i < GetCount(); ++i)
            if (boxes[static_cast<size_t>(i)].cos == 64) {
                if (index) *index = i;
                return boxes[static_cast<size_t>(i)].number;
            }
        return {};
    }
};

// Builds a group from its number and the extensions of its members; an empty list gives a group
// known by its number alone. The result is owned by the caller, and World passes it on as a
// temporary, which hands the ownership over to the add call.
std::unique_ptr<CSystemGroup> Group(const char* number, std::vector<const char*> extensions) {
    auto g = std::make_unique<CSystemGroup>();
    SetGroupNumber(*g, number);
    for (const char* ext : extensions) g->members.Add()->extension = ext;
    return g;
}

// The open document as the checks read it.
class FakeHost : public schema::IValidationHost {
public:
    // Digits in a mailbox number. The tests change it while the validator is already attached, to
    // 255 for a length that is not set and to 4 for a longer plan, so the checks must ask the host
    // anew rather than keep an earlier answer.
    int length = 3;
    int systemType = 0;
    // Longest call-forwarding number, used by rules 37 and 38: with 24, a text of 24 digits passes
    // and one of 25 is refused.
    int remoteLength = 24;
    // Not owned. World points it at its own list; it stays null in a host used without a World.
    FakeMailboxes* master = nullptr;
    CSystemParameters groups;
    // Empty to begin with. The alternate-extensions test inserts its nodes here after SetHost, and
    // the validator sees them because it is handed the address of this tree and not a copy.
    CParametersTree services;
    // Collects the messages instead of displaying them, so that a test can tell how many there
    // were as well as what they said.
    std::vector<std::string> shown;

    int GetMailboxNumberLength() override { return length; }
    int GetSystemType() override { return systemType; }
    int GetRemoteCallFwdNumberLength() override { return remoteLength; }
    schema::IMailboxLookup* GetMasterMailboxList() override { return master; }
    const CSystemParameters* GetSystemParameters() override { return &groups; }
    const CParametersTree* GetServiceSettingsTree() override { return &services; }
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
};

// A validator wired to a small document. The member order counts: v holds pointers to host and
// mailboxes, and being declared last it is destroyed first, while both still exist. Since those
// pointers lead to members of the same object, a copied World would still refer to the one it was
// copied from, so build each one in place.
struct World {
    FakeMailboxes mailboxes;
    FakeHost host;
    CValidateParams v;
    World() {
        // Taken from the text table because the all-calls field holds displayed text, not a flag.
        // The last pair in ChoiceTextsMatchTheTreesChoices keeps this text equal to the choice in
        // the trees.
        const std::string yes = Text("IDMessage1ValidateParams_01");
        // Each box serves a case of its own. 101 transfers all calls from extension 201 and has
        // interview mailbox 301; 102 has an extension but does not transfer; 104 transfers without
        // having an extension; 999 is the one of class 64, which the operator check refuses.
        // Changing a row shifts the expected keys in many tables below.
        mailboxes.boxes = {
            {"101", "201", "301", yes}, {"102", "202", "", "No"}, {"104", "", "", yes}, {"999", "299", "", "No", 64}};
        host.master = &mailboxes;
        // 501 has the length of a mailbox number, so it can collide with one. 1234 in the next
        // line is a digit longer, which shows that group numbers are not bound to the plan's three
        // digits.
        host.groups.AddMailboxGroup(Group("501", {}));
        host.groups.AddMailboxGroup(Group("1234", {}));
        // The group's number and its members' extensions are kept distinct because several rules
        // treat them differently: rule 7 takes 2001 but refuses 6001, and rule 224 refuses both
        // kinds with separate keys.
        host.groups.AddExtensionGroup(Group("6001", {"2001", "2002"}));
        v.SetHost(&host);
        v.SetOwner(&mailboxes);
    }
};

// One node with an id, a current value and one choice ("Unlimited").
struct RulesNodeFixture {
    // Holds the node for as long as the fixture lives. The pointer below is what InsertItem
    // returned, so it must not be used once the fixture has gone.
    CParametersTree tree;
    CParametersNode* node = nullptr;
    // The descriptor has to be attached first, since the id, the choice and the value are all set
    // through it. The value stands for what the document holds before the edit, which lets a rule
    // accept an unchanged text; left out, it is empty.
    explicit RulesNodeFixture(int32_t id, const std::string& value = {}) {
        auto* n = new CParametersNode();
        n->SetParameterDescriptor(new CParameterDescriptor());
        n->GetParameterDescriptor()->SetID(id);
        // Every fixture node offers this choice, whatever its id. Offering it is therefore not
        // enough for a text to pass: rule 114 takes "Unlimited", while rule 113 refuses it as not
        // being digits and rule 3134 refuses it as invalid.
        n->GetParameterDescriptor()->InsertEnum(CVariant("Unlimited"));
        n->GetParameterDescriptor()->SetValue(value);
        n->SetName("Test value");
        node = tree.InsertItem(n);
    }
};

// A result that tests false means the text was accepted and becomes "", so one comparison covers
// accepting and refusing cases. Comparing keys rather than message texts keeps the tables
// independent of the wording.
std::string RulesKeyOf(const ValidateResult& r) {
    return r ? r->key : std::string();
}

// These keys are shared by many rules. This one covers a value out of range, a text that is too
// long and, in many rules, a character that is not allowed, so a row expecting it does not show
// which of these was the reason.
constexpr const char* kInvalid = "IDLastErrorValidateParamsCpp04";
constexpr const char* kDigits = "IDSAllStrValidateParams_cpp1";
constexpr const char* kLeadingZero = "IDLastErrValidateParams_cpp10";
constexpr const char* kForbidden = "IDLastErrValidateParams_cpp34";
constexpr const char* kCustomRange = "IDLastErrorValidateParamsCpp01";  // the one range that shows itself

// The texts are strings and not literals because many rows build theirs at a limit, such as 32
// characters that pass and 33 that do not.
struct RuleCase {
    int32_t id;
    std::string text;
    std::string key;         // expected message key, "" when the text passes
    std::string value = {};  // the node's current value
};

// Runs the rows against one World, so they share the document, the system type and the forwarding
// length, while each row gets a node of its own. A table that needs another type or length needs
// another call. The mask selects the group of rules to apply.
void RunCases(uint32_t mask, const std::vector<RuleCase>& cases, int systemType = 0, int remoteLength = 24) {
    World w;
    w.host.systemType = systemType;
    w.host.remoteLength = remoteLength;
    for (const RuleCase& c : cases) {
        RulesNodeFixture f(c.id, c.value);
        // A check may rewrite the text it is given, as the transfer sequence does when it turns to
        // upper case. The copy keeps the row intact, and a failure then prints the text that was
        // put in.
        std::string text = c.text;
        EXPECT_EQ(RulesKeyOf(w.v.Validate(f.node, text, mask)), c.key) << "id " << c.id << " text \"" << c.text << "\"";
        // Repeated after every row to show that no rule moves these limits. They explain several
        // rows: an extension of one digit such as "2" falls below two, and "123456" with its six
        // digits lies above five.
        EXPECT_EQ(w.v.GetExtensionLengthMin(), 2) << c.id;
        EXPECT_EQ(w.v.GetExtensionLengthMax(), 5) << c.id;
    }
}

std::string Choice(const char* key) {
    return Text(key);
}

}  // namespace

// Follows the order of the check: empty text passes, then a leading zero is refused, then a wrong
// length or a character that is not a digit, both with one key. The list comes last, so a
// malformed number gets the same key whether or not it is consulted.
TEST(schemaValidatorNumbers, CheckMailboxNumber) {
    World w;
    // Holds 102, which is also in the list. Without the comparison with the node's own value,
    // saving that mailbox unchanged would be refused as a duplicate, just as 101 is.
    RulesNodeFixture own(1, "102");
    struct Case {
        std::string text;
        // consult decides whether the list is searched at all. With it on, mustBeNew chooses the
        // direction: true refuses a number that is already there (101), false refuses one that is
        // missing (103). With it off, mustBeNew has no effect on 103.
        bool consult, mustBeNew;
        std::string key;
    };
    const Case cases[] = {
        {"", true, true, ""},
        {"103", true, true, ""},
        {"011", true, true, "IDLastErrValidateParams_cpp5"},
        {"12", true, true, "IDLastErrorValidateParamsCpp10"},
        {"1234", true, true, "IDLastErrorValidateParamsCpp10"},
        {"1a1", true, true, "IDLastErrorValidateParamsCpp10"},
        {"102", true, true, ""},  // the node's own unchanged number
        {"101", true, true, "IDLastErrValidateParams_cpp6"},
        {"101", true, false, ""},
        {"103", true, false, "IDLastErrValidateParams_cpp7"},
        {"103", false, false, ""},  // the list is not consulted
    };
    for (const Case& c : cases)
        EXPECT_EQ(RulesKeyOf(w.v.CheckMailboxNumber(c.text, own.node, c.consult, c.mustBeNew)), c.key) << c.text;
    // The length message names the plan's length.
    EXPECT_NE(w.v.CheckMailboxNumber("12", nullptr, true, true)->text.find('3'), std::string::npos);

    // Without an owner any well-formed number passes.
    w.v.SetOwner(nullptr);
    // With the list attached these two calls would be refused, 101 because it exists and 777
    // because it does not. Passing both shows that a missing owner switches off the search in
    // either direction, even though consult is true.
    EXPECT_FALSE(w.v.CheckMailboxNumber("101", nullptr, true, true));
    EXPECT_FALSE(w.v.CheckMailboxNumber("777", nullptr, true, false));

    // A length that is not set refuses every number; the magnitude threshold is then 100.
    w.host.length = 255;
    // The owner is still null at this point, so the refusal can come only from the length, not
    // from 101 being in the list.
    EXPECT_EQ(RulesKeyOf(w.v.CheckMailboxNumber("101", nullptr, true, true)), "IDLastErrorValidateParamsCpp10");
    // The threshold is the smallest number with the plan's count of digits: 100 for three, 1000
    // for four. An unset length falls back to 100, so 99 is refused and 100 passes.
    EXPECT_EQ(RulesKeyOf(w.v.CheckMailboxNumberMagnitude("99")), "IDLastErrorValidateParamsCpp32");
    EXPECT_FALSE(w.v.CheckMailboxNumberMagnitude("100"));
    // With four digits the threshold is 1000, and it is named in the message.
    w.host.length = 4;
    const ValidateResult small = w.v.CheckMailboxNumberMagnitude("999");
    // Stops the test here if the number was accepted, since the next line reads through the
    // result.
    ASSERT_TRUE(small);
    EXPECT_NE(small->text.find("1000"), std::string::npos);
    // Without a host the length counts as not set.
    CValidateParams bare;
    EXPECT_EQ(RulesKeyOf(bare.CheckMailboxNumber("101", nullptr, false, false)), "IDLastErrorValidateParamsCpp10");
}

// Runs the checks for numbers that refer to another mailbox or to a group. They search the same
// World but ask different questions, so one number can pass in one and fail in another: 301 is
// refused as a new interview mailbox and accepted as a reference to one.
TEST(schemaValidatorNumbers, InterviewTransferAndOperatorMailboxes) {
    World w;
    struct Case {
        const char* what;
        std::string text;
        std::string key;
    };
    // The lambdas hold w by reference, so the calls at the end of the test see the owner removed.
    // The true asks for the full checks; with false, even the free number 302 is refused.
    auto interview = [&](const std::string& t) { return w.v.CheckInterviewMailbox(t, nullptr, true); };
    // The mirror image of the check above: the number must already be some mailbox's interview
    // mailbox. 301 belongs to mailbox 101 and passes, while 302 belongs to none and is refused.
    auto reference = [&](const std::string& t) { return w.v.CheckInterviewMailboxReference(t, nullptr); };
    // Takes a mailbox, an interview mailbox or a group number. Length comes first, two to five
    // digits, then the magnitude, then the search: "1" fails on length, "12" has enough digits but
    // is below 100, and 777 is well formed but found nowhere.
    auto transfer = [&](const std::string& t) { return w.v.CheckTransferMailbox(t); };
    // Differs from the transfer check in two ways. A character that is not a digit has a key of
    // its own, provided the length is right, and a mailbox that exists is still refused when its
    // class is 64, as with 999.
    auto op = [&](const std::string& t) { return w.v.CheckOperatorMailbox(t); };
    // Reports every failure under one key, so an empty text and an unknown number look the same to
    // the caller. The flag changes the verdict on the empty text alone: 777 is refused either way.
    auto orGroup = [&](const std::string& t) { return w.v.ValidateMailboxOrGroupNumber(t, false); };
    auto orGroupEmpty = [&](const std::string& t) { return w.v.ValidateMailboxOrGroupNumber(t, true); };
    // Each lambda has its own type, so std::function is what lets them stand in one table. The
    // first member names the check in a failure, because the same texts recur under several of
    // them.
    const struct {
        const char* what;
        std::function<ValidateResult(const std::string&)> check;
        std::vector<std::pair<std::string, std::string>> cases;
    } checks[] = {
        {"interview",
         interview,
         {{"", ""},
          {"302", ""},
          {"012", "IDLastErrValidateParams_cpp8"},
          {"30", "IDLastErrorValidateParamsCpp11"},
          {"3x2", "IDLastErrorValidateParamsCpp11"},
          {"101", "IDLastErrorValidateParamsCpp12"},
          {"301", "IDLastErrorValidateParamsCpp35"},
          {"501", "IDLastErrorValidateParamsCpp36"}}},
        {"reference",
         reference,
         {{"", ""},
          {"301", ""},
          {"012", "IDLastErrValidateParams_cpp36"},
          {"3011", "IDLastErrorValidateParamsCpp34"},
          {"302", "IDLastErrValidateParams_cpp37"}}},
        {"transfer",
         transfer,
         {{"", ""},
          {"101", ""},
          {"301", ""},
          {"501", ""},
          {"1234", ""},  // a group of four digits
          {"12", "IDLastErrorValidateParamsCpp32"},
          {"1", "IDLastErrorValidateParamsCpp27"},
          {"123456", "IDLastErrorValidateParamsCpp27"},
          {"1x1", "IDLastErrorValidateParamsCpp27"},
          {"777", "IDLastErrValidateParams_cpp29"}}},
        {"operator",
         op,
         {{"", ""},
          {"101", ""},
          {"999", "IDLastErrValidateParams_cpp33"},
          {"777", "IDSAllStrValidateParams_cpp27"},
          {"12", "IDLastErrorValidateParamsCpp32"},
          {"1", "IDLastErrorValidateParamsCpp29"},
          {"123456", "IDLastErrorValidateParamsCpp29"},
          {"1x1x1x", "IDLastErrorValidateParamsCpp29"},  // the length is checked first
          {"1x", "IDSAllStrValidateParams_cpp1"},
          {"10a", "IDSAllStrValidateParams_cpp1"}}},
        {"mailbox or group",
         orGroup,
         {{"", "IDLastErrorValidateParamsCpp33"},
          {"101", ""},
          {"501", ""},
          {"301", ""},
          {"777", "IDLastErrorValidateParamsCpp33"}}},
        {"mailbox or group, empty allowed", orGroupEmpty, {{"", ""}, {"777", "IDLastErrorValidateParamsCpp33"}}},
    };
    // Must run before the owner is removed further down: most of the refusals in the table depend
    // on the list.
    for (const auto& c : checks)
        for (const auto& [text, key] : c.cases)
            EXPECT_EQ(RulesKeyOf(c.check(text)), key) << c.what << " \"" << text << "\"";

    // The interview-mailbox-is-a-mailbox message carries the number between its two parts.
    const ValidateResult joined = interview("101");
    // Guards the line below, which reads the message through the result.
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->text, Text("IDLastErrorValidateParamsCpp12") + " 101 " + Text("IDLastErrorValidateParamsCpp13"));
    // With the full checks off every well-formed number is refused, the empty text is not.
    EXPECT_EQ(RulesKeyOf(w.v.CheckInterviewMailbox("302", nullptr, false)), "IDLastErrValidateParams_cpp9");
    EXPECT_FALSE(w.v.CheckInterviewMailbox("", nullptr, false));
    // Without an owner a well-formed interview mailbox or reference passes.
    w.v.SetOwner(nullptr);
    // Both texts were refused in the table, 101 for being a mailbox and 302 for being nobody's
    // interview mailbox. That they pass now shows that those refusals came from the owner's list.
    EXPECT_FALSE(interview("101"));
    EXPECT_FALSE(reference("302"));
}

TEST(schemaValidatorNumbers, ExtensionConflictsAndAlternateExtensions) {
    World w;
    // The first row guards the order of steps: a search for "" among the extensions would end at
    // mailbox 104, which transfers all calls, so the empty text has to be let through before any
    // search. 201 and 202 differ only in their mailbox's all-calls text, and that alone decides
    // between refusing and passing.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},  // though mailbox 104 transfers all calls and has no extension
        {"205", ""},
        {"202", ""},  // a mailbox that does not transfer all calls
        {"201", "IDLastErrValidateParams_cpp39"},
        {"6001", "IDLastErrValidateParams_cpp38"},
        {"0201", kLeadingZero},
    };
    // Each text is tried on the same validator; the group number 6001 gets a different key from
    // the mailbox extension 201, so the message can tell which of the two is in conflict.
    for (const auto& [text, key] : cases) EXPECT_EQ(RulesKeyOf(w.v.ValidateExtensionConflicts(text)), key) << text;

    // The alternate extensions: none without the node or its stream.
    EXPECT_FALSE(w.v.CheckAlternateExtensions("250"));
    // Builds the two levels in which the check looks for its list: the attendant node at the top
    // and the alternate-extension node below it. The ids come from LookupTextId, so the test does
    // not depend on their numbers.
    auto* attendant = new CParametersNode();
    attendant->SetParameterDescriptor(new CParameterDescriptor());
    attendant->GetParameterDescriptor()->SetID(CParametersTree::LookupTextId("IDAutAttendant"));
    // The returned node is needed as the parent of the second insertion; without it the alternate
    // node would not end up beneath the attendant.
    CParametersNode* top = w.host.services.InsertItem(attendant);
    auto* alternate = new CParametersNode();
    alternate->SetParameterDescriptor(new CParameterDescriptor());
    alternate->GetParameterDescriptor()->SetID(CParametersTree::LookupTextId("IDAlternateExtension"));
    CParametersNode* node = w.host.services.InsertItem(alternate, top);
    // The node is dereferenced further down to create its stream, so a failed insertion has to end
    // the test here.
    ASSERT_NE(node, nullptr);
    // The node is there now but has no stream yet. This counts as an empty list and not as a
    // damaged one, which is why no message may have been shown.
    EXPECT_FALSE(w.v.CheckAlternateExtensions("250"));
    EXPECT_TRUE(w.host.shown.empty());

    CMemoryStream* stream = node->GetParameterDescriptor()->CreateUserStream();
    // The layout is a leading 101, the count of extensions, then that many strings. Nothing here
    // moves the stream back after writing, so the check has to find the start of the list by
    // itself.
    stream->WriteInt(101).WriteInt(2).WriteString("250").WriteString("251");
    EXPECT_TRUE(w.v.CheckAlternateExtensions("251"));
    // "25" is the beginning of both stored extensions, so this row fails if the comparison is ever
    // loosened to a prefix or a substring.
    EXPECT_FALSE(w.v.CheckAlternateExtensions("25"));
    EXPECT_TRUE(w.host.shown.empty());

    // A list cut short is shown once and counts as none.
    stream = node->GetParameterDescriptor()->CreateUserStream();
    // Announces three strings and supplies one. Although 250 was written in full, the check below
    // must not find it: a list that cannot be read to its end is dropped as a whole, including the
    // entries before the break.
    stream->WriteInt(101).WriteInt(3).WriteString("250");
    EXPECT_FALSE(w.v.CheckAlternateExtensions("250"));
    // An assertion and not an expectation, because the next line indexes the first message. The
    // exact count also catches a message repeated for each missing string.
    ASSERT_EQ(w.host.shown.size(), 1u);
    EXPECT_EQ(w.host.shown[0], Text("IDMsgValidateParams_cpp1"));
}

TEST(schemaValidatorRules, MailboxGroup) {
    // A transfer sequence may have sixteen characters. Adding one more digit in the table leaves
    // the length as the only reason for the refusal, since the digits themselves were just
    // accepted.
    const std::string seq16(16, '1');
    // Many rows sit on both sides of a limit: rule 10 takes 10 and 60 but not 9 or 61, and rule 19
    // takes 0:05 to 99:59 but refuses 0:04 and sixty seconds. Rule 1 refuses the empty text
    // although CheckMailboxNumber lets it pass, so the rule adds that demand itself. Rule 2
    // refuses 2001 as a group member, while rule 7 accepts it.
    RunCases(schema::VALIDATE_MAILBOX, {
                                           {1, "103", ""},
                                           {1, "102", "", "102"},  // unchanged
                                           {1, "", "IDLastErrorValidateParamsCpp14"},
                                           {1, "101", "IDLastErrValidateParams_cpp6"},
                                           {1, "12", "IDLastErrorValidateParamsCpp10"},
                                           {2, "203", ""},
                                           {2, "2001", "IDLastErrValidateParams_cpp19"},
                                           {2, "0203", kLeadingZero},
                                           {2, "2", kInvalid},
                                           {3, "Ann", ""},
                                           {4, std::string(20, 'x'), ""},
                                           {3, std::string(21, 'x'), kInvalid},
                                           {4, "A~B", kForbidden},
                                           {7, "2001", ""},  // a member, not a group number
                                           {7, "6001", "IDLastErrValidateParams_cpp20"},
                                           {7, "x1", kDigits},
                                           {8, "302", ""},
                                           {8, "301", "IDLastErrorValidateParamsCpp35"},
                                           {9, Choice("IDLastErrorValidateParamsCpp15"), ""},
                                           {9, "f,;d", ""},
                                           {9, seq16, ""},
                                           {9, seq16 + "1", kInvalid},
                                           {9, "12Q", kInvalid},
                                           {10, Choice("IDLastErrorValidateParamsCpp16"), ""},
                                           {10, "10", ""},
                                           {10, "60", ""},
                                           {10, "9", kInvalid},
                                           {10, "61", kInvalid},
                                           {10, "", kInvalid},
                                           {10, "1a", "IDLastErrValidateParams_cpp21"},
                                           {11, "12T,;*#", ""},
                                           {14, std::string(32, '1'), ""},
                                           {12, std::string(33, '1'), kInvalid},
                                           {13, "12D", kInvalid},
                                           {15, "", ""},
                                           {16, "100", ""},
                                           {17, "101", kCustomRange},
                                           {17, "1x", kDigits},
                                           {18, "101", ""},
                                           {18, "", ""},
                                           {18, "103", "IDLastErrValidateParams_cpp7"},
                                           {19, "0:05", ""},
                                           {19, "99:59", ""},
                                           {19, "0:04", kInvalid},
                                           {19, "1:60", kInvalid},
                                           {19, "1.30", kInvalid},
                                           {20, std::string(20, '9'), ""},
                                           {21, std::string(21, '9'), kInvalid},
                                           {22, "12*", kDigits},
                                           {23, "", ""},
                                           {23, "64", ""},
                                           {23, "0", kInvalid},
                                           {23, "65", kInvalid},
                                           {23, "1a", kDigits},
                                           {24, std::string(64, 'a'), ""},
                                           {24, std::string(65, 'a'), kInvalid},
                                           {25, std::string(128, 'a'), ""},
                                           {25, std::string(129, 'a'), kInvalid},
                                           {32, "0", ""},
                                           {35, "120", ""},
                                           {33, "121", kInvalid},
                                           {34, "-1", kDigits},
                                           {36, std::string(32, 'n'), ""},
                                           {36, std::string(33, 'n'), kInvalid},
                                           {36, "a^b", kForbidden},
                                           {37, "12*4", ""},
                                           {37, std::string(24, '1'), ""},
                                           {37, std::string(25, '1'), "IDLastErrorValidateParamsCpp18"},
                                           {37, "12#4", "IDLastErrorValidateParamsCpp17"},
                                           {38, std::string(25, '1'), "IDLastErrorValidateParamsCpp19"},
                                           {5, "anything", ""},  // the password has no rule here
                                           {6, "x", ""},
                                       });
    // The call-forwarding numbers follow the document's length, which the message names.
    RunCases(schema::VALIDATE_MAILBOX,
             {{37, std::string(16, '1'), ""}, {37, std::string(20, '1'), "IDLastErrorValidateParamsCpp18"}}, 0, 16);
    // RunCases compares keys alone, so what a message says and what happens to the text are
    // checked here with direct calls.
    World w;
    w.host.remoteLength = 16;
    RulesNodeFixture f(37);
    // Twenty ones would pass under the default length of 24 and exceed the 16 set above. As the
    // text contains no 6, finding "16" in the message cannot be due to the number being repeated
    // in it.
    std::string text(20, '1');
    const ValidateResult r = w.v.ValidateMailboxParam(f.node, text, true);
    ASSERT_TRUE(r);
    EXPECT_NE(r->text.find("16"), std::string::npos);
    // The transfer sequence is stored upper-cased.
    RulesNodeFixture seq(9);
    // Rule 9 accepts this text in the table too, but there the change happens to a copy that is
    // thrown away. Here the caller's own string is inspected after the call.
    text = "f,;d";
    EXPECT_FALSE(w.v.ValidateMailboxParam(seq.node, text, true));
    EXPECT_EQ(text, "F,;D");
    // The grid's quick check leaves the interview mailbox alone.
    RulesNodeFixture interview(8);
    // The table accepts 302 for rule 8 with the full checks on. With the flag off, the rule gives
    // the same key as CheckInterviewMailbox does without them: a well-formed number is refused
    // rather than passed unchecked.
    text = "302";
    EXPECT_EQ(RulesKeyOf(w.v.ValidateMailboxParam(interview.node, text, false)), "IDLastErrValidateParams_cpp9");
}

// Separates the rows tried with system type 0 from the limits of rules 113 and 114, which depend
// on the type and are tried one type at a time.
TEST(schemaValidatorRules, ClassOfServiceGroup) {
    // Shows which limits accept "Unlimited" beside a number: 114 and 116 do, 113 does not. Zero is
    // not another way to write it, since 114 refuses "0".
    const std::vector<RuleCase> common = {
        {112, std::string(32, 'c'), ""},
        {112, std::string(33, 'c'), kInvalid},
        {112, "a`b", kForbidden},
        {113, "1", ""},
        {113, "0", kInvalid},
        {113, "Unlimited", kDigits},  // no choice for the greeting length
        {114, "Unlimited", ""},
        {114, "0", kInvalid},
        {116, "Unlimited", ""},
        {116, "600", ""},
        {116, "601", kInvalid},
        {117, "30", ""},
        {118, "31", kInvalid},
        {119, "32", ""},
        {119, "33", kInvalid},
        {120, "1", ""},
        {120, "x", kDigits},
        {121, "60", ""},
        {121, "61", kInvalid},
        {115, "anything", ""},
    };
    RunCases(schema::VALIDATE_COS, common, 0);
    struct TypeCase {
        int type;
        int32_t id;
        const char* text;
        const char* key;
    };
    // For rule 113 the upper limit is 360 with type 100, and 360 passes with types 0 and 12 as
    // well; type 11 takes 120 but refuses 200. For rule 114, type 11 stops at 30, while 60 passes
    // with types 0 and 100. Type 100 agrees with type 0 in the rows they share.
    const TypeCase byType[] = {
        {0, 113, "200", ""},       {0, 113, "360", ""},   {11, 113, "200", kInvalid},  {11, 113, "120", ""},
        {12, 113, "360", ""},      {0, 114, "60", ""},    {11, 114, "31", kInvalid},   {11, 114, "30", ""},
        {10, 114, "61", kInvalid}, {100, 113, "360", ""}, {100, 113, "361", kInvalid}, {100, 114, "60", ""},
    };
    // The system type is fixed for a whole RunCases call, so every row makes a call of its own and
    // gets a new World.
    for (const TypeCase& c : byType) {
        // RunCases prints the id and the text of a failing row but not the system type. The trace
        // adds it, without which rows such as 113 with "200" could not be told apart.
        SCOPED_TRACE(c.type);
        RunCases(schema::VALIDATE_COS, {{c.id, c.text, c.key}}, c.type);
    }
}

TEST(schemaValidatorRules, PortTrunkGroup) {
    // Rule 157 is stricter than the shared reference check: it refuses the empty text and gives
    // its own key for 302, where the shared check passes "" and uses another key. Rule 156 takes
    // two fixed choices beside numbers up to 32, and reports "1a" under its own key rather than
    // the common one for digits.
    RunCases(schema::VALIDATE_PORTTRUNK, {
                                             {147, "1", ""},
                                             {147, "4", kInvalid},
                                             {147, "x", kDigits},
                                             {148, "30", ""},
                                             {148, "0", kInvalid},
                                             {149, "Unlimited", ""},
                                             {149, "32", ""},
                                             {149, "33", kInvalid},
                                             {150, "101", ""},
                                             {153, "501", ""},
                                             {150, "777", "IDLastErrValidateParams_cpp29"},
                                             {151, "205", ""},
                                             {154, "0205", kLeadingZero},
                                             {152, "1", ""},
                                             {155, "0", kCustomRange},
                                             {156, Choice("IDLastErrorValidateParamsCpp21"), ""},
                                             {156, Choice("IDLastErrorValidateParamsCpp22"), ""},
                                             {156, "32", ""},
                                             {156, "33", kInvalid},
                                             {156, "1a", "IDLastErrValidateParams_cpp22"},
                                             {157, "301", ""},
                                             {157, "302", "IDLastErrValidateParams_cpp23"},
                                             {157, "", "IDLastErrValidateParams_cpp23"},
                                             {158, "100", ""},
                                             {158, "101", kCustomRange},
                                             {159, "0", ""},
                                             {159, "60", ""},
                                             {159, "61", kInvalid},
                                         });
}

TEST(schemaValidatorRules, ServiceSettingsGroup) {
    // Rule 224 wants an extension nobody uses: 201 belongs to a mailbox, 6001 is a group and 2002
    // a member, each with its own key, and empty is refused too. Rules 217 and 218 read lists with
    // ranges: "1-24" passes in 217 but 25 is too high, and the empty item in "1,,2" is refused.
    // Rule 215 gives the same keys as CheckInterviewMailboxReference.
    RunCases(schema::VALIDATE_SERVICES, {
                                            {193, "Unlimited", ""},
                                            {193, "0711*#", ""},
                                            {193, std::string(21, '1'), kInvalid},
                                            {193, "12A", kInvalid},
                                            {3133, "12#", ""},
                                            {3134, "Unlimited", kInvalid},
                                            {195, std::string(20, 'd'), ""},
                                            {195, std::string(21, 'd'), kInvalid},
                                            {196, "1", ""},
                                            {205, "101", kCustomRange},
                                            {197, "9999", ""},
                                            {206, "012", kLeadingZero},
                                            {198, "301", ""},
                                            {207, "777", "IDLastErrValidateParams_cpp29"},
                                            {209, "New Year", ""},
                                            {209, "New\\Year", kForbidden},
                                            {209, std::string(32, 'n'), ""},
                                            {209, "New~Year", kForbidden},
                                            {214, Choice("IDLastErrorValidateParamsCpp23"), ""},
                                            {214, Choice("IDLastErrorValidateParamsCpp24"), ""},
                                            {214, "1", ""},
                                            {214, "0", kInvalid},
                                            {214, "x", "IDLastErrValidateParams_cpp24"},
                                            {215, "", ""},
                                            {215, "301", ""},
                                            {215, "302", "IDLastErrValidateParams_cpp37"},
                                            {215, "012", "IDLastErrValidateParams_cpp36"},
                                            {215, "3011", "IDLastErrorValidateParamsCpp34"},
                                            {215, "3a1", "IDLastErrorValidateParamsCpp34"},
                                            {216, "", ""},
                                            {216, "100", ""},
                                            {216, "x", kDigits},
                                            {217, "", ""},
                                            {217, Choice("IDLastErrorValidateParamsCpp25"), ""},
                                            {217, "1-24", ""},
                                            {217, "25", "IDLastErrValidateParams_cpp16"},
                                            {218, "", ""},
                                            {218, "1-64", ""},
                                            {218, "1,,2", "IDLastErrValidateParams_cpp11"},
                                            {219, "0", ""},
                                            {219, "21", kInvalid},
                                            {220, "5", ""},
                                            {220, "6", kInvalid},
                                            {221, "30", ""},
                                            {221, "31", kInvalid},
                                            {222, "10", ""},
                                            {222, "9", kInvalid},
                                            {222, "x", kDigits},
                                            {223, "", ""},
                                            {223, "9", ""},  // one digit is enough for the operator
                                            {223, "123456", kInvalid},
                                            {224, "", "IDLastErrValidateParams_cpp25"},
                                            {224, "9", ""},
                                            {224, "201", "IDLastErrValidateParams_cpp26"},
                                            {224, "6001", "IDLastErrValidateParams_cpp27"},
                                            {224, "2002", "IDLastErrValidateParams_cpp28"},
                                            {224, "09", kLeadingZero},
                                            {225, "9", kInvalid},
                                            {225, "29", ""},
                                            {226, "1234", ""},
                                            {226, "12", "IDLastErrorValidateParamsCpp32"},
                                            {227, "3", ""},
                                            {227, "5", kInvalid},
                                            {228, "10", ""},
                                            {228, "11", kInvalid},
                                            {230, "5", ""},
                                            {231, "61", kInvalid},
                                            {612, "102", ""},
                                            {612, "999", "IDLastErrValidateParams_cpp33"},
                                            {229, "anything", ""},
                                        });
}

// The number may be left empty, but otherwise has to name a listed mailbox. "0101" shows the order
// again: it is both too long and led by a zero, and the zero decides the key.
TEST(schemaValidatorRules, FaxManagerMailboxMustExist) {
    RunCases(schema::VALIDATE_SYSTEM, {{422, "", ""},
                                       {422, "101", ""},
                                       {422, "103", "IDLastErrValidateParams_cpp7"},
                                       {422, "0101", "IDLastErrValidateParams_cpp5"}});
}

// The choice texts that pass a rule at once are the choices the trees offer,
// so that a value picked from the list is never refused.
TEST(schemaValidatorRules, ChoiceTextsMatchTheTreesChoices) {
    // On the left is the text a rule compares with, on the right the text a tree offers. They are
    // separate entries in the text table, so rewording one without the other would break the
    // match. Most of the left keys also feed rows above through Choice: Cpp15 in rule 9, Cpp16 in
    // rule 10, Cpp21 and Cpp22 in rule 156.
    const std::pair<const char*, const char*> pairs[] = {
        {"IDLastErrorValidateParamsCpp15", "IDMbxCallTransferSeq_Enum1"},
        {"IDLastErrorValidateParamsCpp16", "IDMbxNoAnswerTime_Enum1"},
        {"IDLastErrorValidateParamsCpp21", "IDCompanuGreetingNo_Enum1"},
        {"IDLastErrorValidateParamsCpp22", "IDCompanuGreetingNo_Enum2"},
        {"IDLastErrorValidateParamsCpp23", "IDHolCompanyGreetingNo_Enum1"},
        {"IDLastErrorValidateParamsCpp24", "IDHolCompanyGreetingNo_Enum2"},
        {"IDLastErrorValidateParamsCpp25", "IDHolPortAffected_Enum1"},
        {"IDLastErrorValidateParamsCpp26", "IDHolTrunkAffected_Enum1"},
        {"IDMessage1ValidateParams_01", "IDEnumYesNo1"},
    };
    for (const auto& [choice, treeChoice] : pairs) EXPECT_EQ(Text(choice), Text(treeChoice)) << choice;
}

// Every rule of the system, security and hardware groups with a text it takes
// and one it refuses.
TEST(schemaValidatorRules, SystemGroupEveryRule) {
    // Sixteen digits pass and seventeen are refused in rule 321. Using the same digit throughout
    // keeps the set of allowed characters out of the question.
    const std::string s16(16, '1'), s17(17, '1');
    // The dialling rules do not share one alphabet: 439 takes N but 449 refuses it, and 464 takes
    // A to D, which 413 and 418 do not take in the case of A. Check the rows of each rule before
    // merging any of them. Where a number is refused just below an accepted one, as 59 under 60 in
    // rule 407, the row marks a lower limit.
    RunCases(schema::VALIDATE_SYSTEM, {
                                          {290, "*3#", ""},
                                          {321, s16, ""},
                                          {321, s17, kInvalid},
                                          {300, "12A", kInvalid},
                                          {343, "201", ""},
                                          {366, "012", kLeadingZero},
                                          {350, "2", kInvalid},
                                          {369, "20", ""},
                                          {369, "21", kInvalid},
                                          {370, "1", ""},
                                          {370, "4", kInvalid},
                                          {371, "10", ""},
                                          {372, "11", kInvalid},
                                          {373, "5", ""},
                                          {373, "1", kInvalid},
                                          {373, "6", kInvalid},
                                          {376, s16, ""},
                                          {377, "dr", ""},
                                          {379, "x9*#", ""},
                                          {380, "12A", kInvalid},
                                          {383, "Q", kInvalid},
                                          {386, "F,;", ""},
                                          {387, s17, kInvalid},
                                          {3025, "T,;", ""},
                                          {3025, "A", kInvalid},
                                          {378, "anything", ""},
                                          {384, "5", ""},
                                          {384, "6", kInvalid},
                                          {385, "60", ""},
                                          {385, "0", kInvalid},
                                          {390, "0", ""},
                                          {390, "11", kInvalid},
                                          {392, "K1AB", ""},
                                          {392, "S1", kInvalid},
                                          {393, "4", ""},
                                          {393, "5", kInvalid},
                                          {394, "8", ""},
                                          {394, "9", kInvalid},
                                          {395, "10", ""},
                                          {395, "9", kInvalid},
                                          {396, "90", ""},
                                          {396, "91", kInvalid},
                                          {398, "9900", ""},
                                          {398, "9950", kInvalid},
                                          {399, "12DRFT;,", ""},
                                          {399, s17, kInvalid},
                                          {401, "1,3,5-8", ""},
                                          {401, "0", "IDLastErrValidateParams_cpp16"},
                                          {402, "48", ""},
                                          {402, "49", kInvalid},
                                          {403, "1", ""},
                                          {403, "11", kInvalid},
                                          {404, std::string(32, '9'), ""},
                                          {404, "12*", kInvalid},
                                          {407, "60", ""},
                                          {407, "59", kInvalid},
                                          {409, "6", ""},
                                          {409, "7", kInvalid},
                                          {410, "100", ""},
                                          {410, "101", kInvalid},
                                          {411, "9", ""},
                                          {411, "10", kInvalid},
                                          {412, "0711", ""},
                                          {412, "07-11", kInvalid},
                                          {413, ".*#FRTXDN,;", ""},
                                          {413, "A", kInvalid},
                                          {414, s17, kInvalid},
                                          {415, "30", ""},
                                          {415, "31", kInvalid},
                                          {416, "3", ""},
                                          {416, "0", kInvalid},
                                          {417, "10", ""},
                                          {417, "11", kInvalid},
                                          {418, "#*1", ""},
                                          {418, "1A", kInvalid},
                                          {419, "2001", ""},
                                          {419, "0201", kLeadingZero},
                                          {420, "123456", kInvalid},
                                          {421, "5", ""},
                                          {421, "4", kInvalid},
                                          {423, "60", ""},
                                          {424, "61", kInvalid},
                                          {426, "0", ""},
                                          {425, "x", kDigits},
                                          {428, std::string(64, 'u'), ""},
                                          {428, std::string(65, 'u'), kInvalid},
                                          {430, "Front desk", ""},
                                          {438, std::string(65, 'p'), kInvalid},
                                          {435, "", ""},
                                          {429, std::string(128, 'a'), ""},
                                          {429, std::string(129, 'a'), kInvalid},
                                          {3147, "10.0.0.1", ""},
                                          {3147, "mail", "IDLastErrorValidateParamsCpp30"},
                                          {432, "30", ""},
                                          {432, "31", kInvalid},
                                          {434, "110", ""},
                                          {434, "0", kInvalid},
                                          {439, "12FRTND,;*#", ""},
                                          {439, "X", kInvalid},
                                          {444, s17, kInvalid},
                                          {445, "20", ""},
                                          {445, "21", kInvalid},
                                          {447, "9", ""},
                                          {447, "10", kInvalid},
                                          {448, "12*#", ""},
                                          {448, "12345", kInvalid},
                                          {449, "12DFRT,;", ""},
                                          {449, "N", kInvalid},
                                          {464, "ABCD*#", ""},
                                          {470, "E", kInvalid},
                                          {322, "anything", ""},
                                          {446, "anything", ""},
                                          {450, "anything", ""},
                                      });
    // The retry times and the busy delay follow the voice-system type.
    RunCases(schema::VALIDATE_SYSTEM, {{405, "9", ""}, {406, "60", ""}, {406, "61", kInvalid}}, 3);
    // The last argument is the system type. Rule 405 takes 9 under type 3, yet refuses 3 and takes
    // 2 under type 9, so the limit has to be looked up for the type on each check.
    RunCases(schema::VALIDATE_SYSTEM, {{405, "3", kInvalid}, {405, "2", ""}}, 9);
    // The mask has to change with the table: it selects the security rules, which have ids of
    // their own. The rows cover the upper limit of 602 (16 passes, 17 does not), a letter refused
    // in 611 and an empty text accepted by 604.
    RunCases(schema::VALIDATE_SECURITY, {{603, "1", ""},
                                         {603, "100", kInvalid},
                                         {602, "16", ""},
                                         {602, "17", kInvalid},
                                         {611, "12a", kInvalid},
                                         {604, "", ""}});
}

TEST(schemaValidatorRules, HardwareGroupEveryRule) {
    // Each refusal here uses the common invalid key, even "x" in rule 526, which would be reported
    // as not being digits in other groups. Signs and fractions count: 538 ends at -50 and refuses
    // -51, 544 takes -25 but refuses the greater -24, and 535 takes 4.5. Comparing such values as
    // text, or dropping the sign, would turn these limits around.
    RunCases(schema::VALIDATE_HARDWARE,
             {
                 {520, "20000", ""},     {520, "20100", kInvalid}, {521, "250", ""},     {521, "251", kInvalid},
                 {524, "6", ""},         {524, "-25", kInvalid},   {525, "200", ""},     {525, "2900", kInvalid},
                 {526, "0", ""},         {526, "x", kInvalid},     {527, "2600", ""},    {527, "2700", kInvalid},
                 {529, "500", ""},       {529, "501", kInvalid},   {530, "9", ""},       {530, "10", kInvalid},
                 {535, "4.5", ""},       {535, "9.05", kInvalid},  {537, "200", ""},     {537, "210", kInvalid},
                 {538, "-50", ""},       {538, "-51", kInvalid},   {541, "5", ""},       {541, "6", kInvalid},
                 {542, "40", ""},        {542, "39", kInvalid},    {543, "-53", ""},     {543, "-42", kInvalid},
                 {544, "-25", ""},       {544, "-24", kInvalid},   {548, "4", ""},       {548, "5", kInvalid},
                 {540, "Unlimited", ""}, {549, "3", ""},           {550, "6", kInvalid},
             });
}
