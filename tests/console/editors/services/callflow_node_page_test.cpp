// The node pages' rules: filling rows from a node, checking ticked rows and
// committing into the node only when every check passed.
#include <gtest/gtest.h>

#include "console/editors/services/callflow_node_page.h"
#include "console/editors/services/custom_service_codec.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "tests/console/editors/support/editors_env.h"

namespace customservice {
namespace {

// Exercises the page logic behind the call flow nodes without any window. A test builds a node,
// opens a CNodePageLogic on it with a NodePageContext describing the other services, edits the
// page's public rows and fields, and calls Apply. Apply answers with a failure naming the place to
// correct, or with nothing once the node has been changed. Some tests then send the node through
// the unit's tables and open a second page on the result. Operations are compared by their text,
// which is why positions are turned into texts here.
std::string Op(int position) {
    return CNodePageLogic::OperationTexts()[static_cast<std::size_t>(position)];
}
// Positions in OperationTexts, not values held by a node. A change to the order of that list has
// to be followed here, or the tests pick other operations. kNone is the entry that means no
// operation.
const int kMailbox = 0, kExtension = 1, kOperator = 2, kOutside = 3, kGoTo = 6, kNone = 15;

// Builds what a page knows of the other services. Service numbers start at 1 and the table at 0,
// so {7} sets used[6]; a number below 1 would index outside the table. The connection and trace
// callbacks stay unset, and the test that needs them adds its own.
NodePageContext Context(std::initializer_list<int> used = {}, int outside = 0) {
    NodePageContext c;
    for (int n : used) c.used[static_cast<std::size_t>(n - 1)] = true;
    c.outsideElsewhere = outside;
    return c;
}

// The texts are installed before each test body runs, because nodes and pages are compared by
// translated operations, labels and messages.
class CallFlowNodePage : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

// A new time node has only its rest-of-day row in use, without an operation.
TEST_F(CallFlowNodePage, ANewTimeNodeShowsSixRowsOnlyTheRestOfTheDayInUse) {
    CTimeFunction node(4);
    CNodePageLogic page(node, Context());
    ASSERT_EQ(page.operations.size(), 6u);
    ASSERT_EQ(page.periods.size(), 6u);
    // Rows 0 to 4 are the periods a user can define, row 5 is the rest of the day. That last row
    // has no times of its own to edit, since it covers what the others leave.
    for (int r = 0; r < 5; ++r) {
        EXPECT_FALSE(page.operations[static_cast<std::size_t>(r)].ticked);
        EXPECT_EQ(page.operations[static_cast<std::size_t>(r)].operation, Op(kNone));
        EXPECT_EQ(page.periods[static_cast<std::size_t>(r)].from, cstext::NotSetTime());
        EXPECT_TRUE(page.periods[static_cast<std::size_t>(r)].timesEditable);
    }
    EXPECT_TRUE(page.operations[5].ticked);
    EXPECT_EQ(page.operations[5].operation, Op(kNone));
    EXPECT_FALSE(page.periods[5].timesEditable);
    // The permitted length follows the chosen operation: 0 where no parameter is taken, 16 for an
    // outside number, and 3 for a service, enough for the highest number, 100.
    EXPECT_EQ(page.ParameterLength(Op(kOperator)), 0);
    EXPECT_EQ(page.ParameterLength(Op(kOutside)), 16);
    EXPECT_EQ(page.ParameterLength(Op(kGoTo)), 3);
    EXPECT_EQ(page.ParameterLength(Op(kExtension)), 5);
}

TEST_F(CallFlowNodePage, TickedRowsAreCheckedAndTheFirstFailureKeepsTheNode) {
    static constexpr const char* kValidatorText = "the validator's text";
    struct Case {
        const char* name;
        int operation;
        std::string value;
        const char* key;  // empty: accepted
        int outsideElsewhere = 0;
    };
    const std::vector<Case> cases = {
        {"empty extension", kExtension, "", "IDSAllStrTimePage_cpp1"},
        {"extension with a letter", kExtension, "12a", "IDSAllStrValidateParams_cpp1"},
        {"extension with a leading zero", kExtension, "012", "IDLastErrValidateParams_cpp10"},
        // Shorter than the validator's extension length range: its range text.
        {"one-digit extension", kExtension, "7", kValidatorText},
        {"six-digit extension", kExtension, "123456", kValidatorText},
        {"extension", kExtension, "204", ""},
        {"outside of 17", kOutside, "12345678901234567", "IDTimePage.cpp.355"},
        {"empty outside", kOutside, "", "IDTimePage.cpp.355"},
        {"outside with a letter", kOutside, "12x4", "IDTimePage.cpp.365"},
        {"outside lower case", kOutside, "0t12", ""},
        {"outside exhausted", kOutside, "0123", "IDMsgTimePage_cpp2", 128},
        {"service 0", kGoTo, "0", "IDMsgTimePage_cpp4"},
        {"service 101", kGoTo, "101", "IDMsgTimePage_cpp4"},
        {"own number", kGoTo, "4", "IDMsgTimePage_cpp4"},
        {"unused number", kGoTo, "9", "IDMsgTimePage_cpp4"},
        {"other service", kGoTo, "7", ""},
        {"no parameter", kOperator, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTimeFunction node(4);
        const CTimeFunction before = node;
        CNodePageLogic page(node, Context({7}, c.outsideElsewhere));
        page.operations[1].ticked = true;
        page.operations[1].operation = Op(c.operation);
        page.operations[1].value = c.value;
        page.periods[1].from = "08:00";
        // A row that is not ticked is never checked.
        page.operations[2].operation = Op(kGoTo);
        page.operations[2].value = "999";
        const auto failure = page.Apply();
        if (*c.key) {
            ASSERT_TRUE(failure) << c.name;
            if (c.key == kValidatorText) {
                const auto expected = GetValidateParams().CheckNoLeadingZero(c.value, nullptr);
                ASSERT_TRUE(expected);
                EXPECT_EQ(failure->message, expected->text);
            } else {
                EXPECT_EQ(failure->message, schema::GetTranslatedText(c.key)) << c.name;
            }
            EXPECT_EQ(failure->where, NodePageFailure::Where::kOperations) << c.name;
            EXPECT_EQ(failure->row, 1) << c.name;
            EXPECT_EQ(failure->column, 2) << c.name;
            EXPECT_FALSE(node.m_entries[1].shown) << c.name;
            EXPECT_EQ(node.m_rows[1].operation, before.m_rows[1].operation) << c.name;
        } else {
            EXPECT_FALSE(failure) << c.name << ": " << failure->message;
            EXPECT_TRUE(node.m_entries[1].shown) << c.name;
            EXPECT_FALSE(node.m_entries[2].shown) << c.name;
        }
    }
}

TEST_F(CallFlowNodePage, EachKindRefusesAnOutsideNumberWithItsOwnTexts) {
    struct Case {
        int kind;
        const char* lengthKey;
        const char* charactersKey;
    };
    // Menu and date nodes share their two texts; time, day and password nodes each have their own
    // pair.
    const Case cases[] = {
        {kNodeMenu, "IDMessageDatePageCpp07", "IDMessageDatePageCpp08"},
        {kNodeDate, "IDMessageDatePageCpp07", "IDMessageDatePageCpp08"},
        {kNodeTime, "IDTimePage.cpp.355", "IDTimePage.cpp.365"},
        {kNodeDay, "IDMessageDayPageCpp03", "IDMessageDayPageCpp04"},
        {kNodePassword, "IDNewMessagePasswordPage03", "IDNewMessagePasswordPage04"},
    };
    // Each of the five kinds is tried with an empty number, one of 17 characters and one with a
    // letter that is not allowed. The first two must give the length text, the third the
    // characters text. The first element spells out its pair type because the braced ones after it
    // cannot supply a type for the list.
    for (const Case& c : cases)
        for (const auto& [value, key] : {std::pair<std::string, const char*>{"", c.lengthKey},
                                         {"12345678901234567", c.lengthKey},
                                         {"12x4", c.charactersKey}}) {
            auto node = MakeFunctionForRecordKind(CFunction::RecordKindOf(c.kind), 4);
            CNodePageLogic page(*node, Context());
            // A time node's row 0 has no start or end yet, so getting the outside number's text
            // also shows that the parameter is checked before the missing times.
            page.operations[0].ticked = true;
            page.operations[0].operation = Op(kOutside);
            page.operations[0].value = value;
            const auto failure = page.Apply();
            ASSERT_TRUE(failure) << c.kind << " " << value;
            EXPECT_EQ(failure->message, schema::GetTranslatedText(key)) << c.kind << " " << value;
            // Two empty texts would compare equal in the line above, so the key must also be shown
            // to have a text.
            EXPECT_FALSE(schema::GetTranslatedText(key).empty()) << key;
        }
}

TEST_F(CallFlowNodePage, PeriodsTimesNamesAndLabels) {
    CTimeFunction node(4);
    // The position on the canvas is no part of the page; it is set here so that the end of the
    // test can show that Apply leaves it as it was.
    node.m_box = {10, 20, 110, 80};
    CNodePageLogic page(node, Context({7}));
    page.name = "Office hours";
    // The rows are replaced whole, each taking over the label the page gave it. They cover three
    // forms of parameter: an outside number, a service number and none at all.
    page.operations[0] = {0, page.operations[0].label, true, false, "", Op(kOutside), "0123"};
    page.operations[1] = {1, page.operations[1].label, true, false, "", Op(kGoTo), "7"};
    page.operations[2] = {2, page.operations[2].label, true, false, "", Op(kOperator), ""};
    page.periods[0].name = "Lunch";
    page.periods[0].from = "12:00";
    page.periods[0].to = "13:00";
    // An end alone is enough for a period in use. The start stays at the not-set text and is
    // stored that way.
    page.periods[1].to = "23:59";
    page.periods[2].from = "08:00";
    // A period in use with neither start nor end is refused at (row, 3).
    page.periods[2].from = cstext::NotSetTime();
    auto failure = page.Apply();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, schema::GetTranslatedText("IDMsgTimePage_cpp8"));
    EXPECT_EQ(failure->where, NodePageFailure::Where::kPeriods);
    EXPECT_EQ(failure->row, 2);
    EXPECT_EQ(failure->column, 3);
    // The page's name and rows 0 and 1 had nothing wrong with them, yet none of it may reach the
    // node while row 2 is refused. A commit made row by row would fail here.
    EXPECT_TRUE(node.m_name.empty());
    // 24:00 is no time the time page takes; a name of 17 characters is refused.
    page.periods[2].from = "24:00";
    // The same page is tried again after each correction: a refused Apply keeps the user's input,
    // so one changed field is enough to reach the next check.
    EXPECT_EQ(page.Apply()->message, schema::GetTranslatedText("IDCallFlowBadTime"));
    page.periods[2].from = "08:00";
    page.periods[0].name = "Seventeen chars!!";
    EXPECT_EQ(page.Apply()->message, schema::GetTranslatedText("IDMsgTimePage_cpp5"));
    page.periods[0].name = "Lunch";
    // Names and times of a period out of use are not stored.
    page.periods[3].name = "Night";
    page.periods[3].from = "22:00";

    ASSERT_FALSE(page.Apply());
    EXPECT_EQ(node.m_name, "Office hours");
    // A period's own name takes the place of the entry's caption in the label. Row 1 has no name
    // and keeps the caption, and row 2 ends after the operation because there is no parameter to
    // add.
    EXPECT_EQ(node.m_entries[0].label, "Lunch:" + Op(kOutside) + ":0123");
    EXPECT_EQ(node.m_entries[1].label, node.m_entries[1].caption + ":" + Op(kGoTo) + ":7");
    // Going to a service is what links an entry: the target is the parameter read as a number,
    // here "7" to 7.
    EXPECT_TRUE(node.m_entries[1].linked);
    EXPECT_EQ(node.m_entries[1].target, 7);
    EXPECT_EQ(node.m_entries[2].label, node.m_entries[2].caption + ":" + Op(kOperator));
    EXPECT_EQ(node.m_rows[0].from, "12:00");
    EXPECT_EQ(node.m_rows[1].from, cstext::NotSetTime());
    EXPECT_EQ(node.m_rows[1].to, "23:59");
    EXPECT_FALSE(node.m_entries[3].shown);
    // Row 3 was given a name and a start but not ticked, so both are stored as empty and not set,
    // and do not reappear when the period is ticked later.
    EXPECT_TRUE(node.m_rows[3].name.empty());
    EXPECT_EQ(node.m_rows[3].from, cstext::NotSetTime());
    // The rest of the day, ticked as a new node has it, stays in use without an operation.
    EXPECT_TRUE(node.m_entries[5].shown);
    // Without an operation this entry reads its bare caption, unlike a menu key, which adds the
    // no-operation text.
    EXPECT_EQ(node.m_entries[5].label, node.m_entries[5].caption);
    EXPECT_EQ(node.m_box, (Rect{10, 20, 110, 80}));
}

TEST_F(CallFlowNodePage, TheTwentyNinthOfFebruarySurvivesTheUnitTables) {
    CDateFunction node(2);
    CNodePageLogic page(node, Context());
    page.operations[0].ticked = true;
    page.operations[0].operation = Op(kOperator);
    // A date without a year has to allow for leap years, so 29 February must be taken by the page
    // and also keep its place through encoding and decoding. 1 March is the neighbour it would
    // turn into if the day were lost.
    page.periods[0].from = "29 Feb";
    page.periods[0].to = "1 Mar";
    ASSERT_FALSE(page.Apply());
    CCustomServiceEditor model;
    // The model gets a clone, so the page goes on working on the node of this test and can be used
    // again below.
    model.Nodes().push_back(node.Clone());
    std::vector<unsigned char> table(kTableSize, 0xFF), outside(kOutsideTableSize, 0xFF);
    ASSERT_TRUE(model.EncodeCustomServices(table, outside).ok());
    CCustomServiceEditor back;
    ASSERT_TRUE(back.DecodeCustomServices(table, outside));
    // The exact count matters: the many records without a node must not come back as nodes of
    // their own.
    ASSERT_EQ(back.Nodes().size(), 1u);
    EXPECT_EQ(back.Nodes()[0]->m_rows[0].from, "29 Feb");
    EXPECT_EQ(back.Nodes()[0]->m_rows[0].to, "1 Mar");
    // 30 February is no date.
    page.periods[0].from = "30 Feb";
    EXPECT_EQ(page.Apply()->message, schema::GetTranslatedText("IDCallFlowBadDate"));
}

TEST_F(CallFlowNodePage, MenuKeysKeepTheirOperationInTheLabel) {
    CMenuTransferFunction node(1);
    // A value that is not in the list of repetitions, to see what Apply makes of it further down.
    node.m_repetitions = 5;
    CNodePageLogic page(node, Context({3}));
    // Rows 0 to 9 are the digits, row 10 is the star key and row 12 is the reaction to no input.
    // That last row is fixed: it belongs to the page and is no key the caller can press.
    ASSERT_EQ(page.operations.size(), 13u);
    EXPECT_TRUE(page.operations[12].fixed);
    page.operations[0].ticked = false;  // a new menu has key 0 in use
    page.operations[1].ticked = true;
    page.operations[1].operation = Op(kGoTo);
    page.operations[1].value = "3";
    page.operations[12].operation = Op(kMailbox);
    page.operations[12].value = "";
    auto failure = page.Apply();
    ASSERT_TRUE(failure);  // the no-input mailbox is empty
    // A reaction is reported under its row in the same list as the keys. Row 1 was in order, so
    // the check did get past the keys.
    EXPECT_EQ(failure->row, 12);
    page.operations[12].value = "201";
    ASSERT_FALSE(page.Apply());
    // The key's label reads key:operation:value; a key out of use key:none.
    EXPECT_EQ(node.m_entries[1].label, "1:" + Op(kGoTo) + ":3");
    // Key 0 is out of use and the star key is in use without an operation, but both labels end in
    // the same text. What tells them apart is the shown flag, not the label.
    EXPECT_EQ(node.m_entries[0].label, "0:" + Op(kNone));
    EXPECT_FALSE(node.m_entries[0].shown);
    EXPECT_EQ(node.m_entries[10].label, "*:" + Op(kNone));
    EXPECT_TRUE(node.m_entries[1].linked);
    // The reaction to no input is kept in fields of its own on the node, beside the entry that
    // draws it.
    EXPECT_EQ(node.m_noInputOperation, Op(kMailbox));
    EXPECT_EQ(node.m_noInputParameter, "201");
    EXPECT_EQ(node.m_entries[12].label, "No input:" + Op(kMailbox) + ":201");
    EXPECT_EQ(node.m_repetitions, 3);  // 5 is none of the list's: the default
    // Reopened, the page shows what was stored.
    CNodePageLogic again(node, Context({3}));
    EXPECT_TRUE(again.operations[1].ticked);
    EXPECT_EQ(again.operations[1].operation, Op(kGoTo));
    EXPECT_EQ(again.operations[1].value, "3");
}

TEST_F(CallFlowNodePage, PasswordsAreDigitsAndTheNameIsChecked) {
    CPasswordFunction node(5);
    CNodePageLogic page(node, Context());
    page.operations[0].ticked = true;
    page.operations[0].operation = Op(kOperator);
    // A letter and an excessive length have separate messages: "12a" is short enough but no
    // number, while the next value is all digits but 13 of them.
    page.operations[0].password = "12a";
    EXPECT_EQ(page.Apply()->message, schema::GetTranslatedText("IDMsgPasswordPage_cpp5"));
    page.operations[0].password = "1234567890123";
    EXPECT_EQ(page.Apply()->message, schema::GetTranslatedText("IDMsgPasswordPage_cpp4"));
    page.operations[0].password = "4711";
    page.name = "A~B";
    // The password is in order by now, so the refusal can come from the name alone. It points at
    // the name field and not at a grid cell.
    const auto failure = page.Apply();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->where, NodePageFailure::Where::kName);
    page.name = "Staff";
    ASSERT_FALSE(page.Apply());
    EXPECT_EQ(node.m_rows[0].password, "4711");
    EXPECT_EQ(node.m_name, "Staff");
}

TEST_F(CallFlowNodePage, MenuSettingsAreCheckedAfterTheKeysAndBeforeTheNoInputReaction) {
    struct Case {
        const char* name;
        int first, second;
        const char* key;  // empty: accepted
    };
    // The first wait may be 0 to 10 and the second 1 to 5. An empty field arrives as -1. The cases
    // for the second wait keep the first at 6, because a bad first wait would be reported before
    // it.
    const std::vector<Case> cases = {
        {"shortest waits", 0, 1, ""},
        {"longest waits", 10, 5, ""},
        {"first 11", 11, 1, "IDMsgMenuAndTransferPage_cpp5"},
        {"first empty", -1, 1, "IDMsgMenuAndTransferPage_cpp5"},
        {"second 0", 6, 0, "IDMsgMenuAndTransferPage_cpp6"},
        {"second 6", 6, 6, "IDMsgMenuAndTransferPage_cpp6"},
    };
    for (const Case& c : cases) {
        CMenuTransferFunction node(1);
        CNodePageLogic page(node, Context());
        page.firstDigitWait = c.first;
        page.secondDigitWait = c.second;
        const auto failure = page.Apply();
        if (*c.key) {
            ASSERT_TRUE(failure) << c.name;
            EXPECT_EQ(failure->message, schema::GetTranslatedText(c.key)) << c.name;
            EXPECT_EQ(failure->where, NodePageFailure::Where::kField) << c.name;
            // Works out the expected control from the input: a first wait outside 0 to 10 belongs
            // to 1238, otherwise the second wait is at fault and 1239 is expected. For example, -1
            // gives 1238, and 6 with a second wait of 0 gives 1239.
            EXPECT_EQ(failure->field, c.first < 0 || c.first > 10 ? 1238 : 1239) << c.name;
            EXPECT_EQ(node.m_firstDigitWait, 6) << c.name;
        } else {
            ASSERT_FALSE(failure) << c.name << ": " << failure->message;
            EXPECT_EQ(node.m_firstDigitWait, c.first) << c.name;
            EXPECT_EQ(node.m_secondDigitWait, c.second) << c.name;
        }
    }

    // The first failure found ends the apply: the keys, then the description,
    // then the waits, then the no-input reaction.
    CMenuTransferFunction node(1);
    CNodePageLogic page(node, Context());
    // Four mistakes are made at once: key 4 without its extension, a forbidden character in the
    // name, a wait of 12, and an empty no-input extension. Correcting them one by one brings up
    // the next, which proves the order of the checks.
    page.operations[4].ticked = true;
    page.operations[4].operation = Op(kExtension);
    page.name = "A^B";
    page.firstDigitWait = 12;
    page.operations[12].operation = Op(kExtension);
    page.operations[12].value = "";
    EXPECT_EQ(page.Apply()->row, 4);
    page.operations[4].value = "22";
    EXPECT_EQ(page.Apply()->where, NodePageFailure::Where::kName);
    page.name = "Main menu";
    EXPECT_EQ(page.Apply()->field, 1238);
    page.firstDigitWait = 8;
    const auto failure = page.Apply();
    ASSERT_TRUE(failure);
    // The fourth mistake is the last one left. The reaction has its own control on the page, so
    // the failure names a field here.
    EXPECT_EQ(failure->field, 1008);
    EXPECT_EQ(failure->message, schema::GetTranslatedText("IDSAllStrMenuAndTransferPage_cpp1"));
    // "Main menu" had passed its own check, but the later refusal of the reaction still keeps it
    // out of the node.
    EXPECT_EQ(node.m_name, "");
}

TEST_F(CallFlowNodePage, MenuRepetitionsTransferModeAndPromptLanguage) {
    CMenuTransferFunction node(1);
    node.m_promptPosition = 9;  // the unit names a language the list no longer holds
    node.m_transferMode = CNodePageLogic::TransferModes()[2];
    NodePageContext context = Context();
    context.promptLanguages = {"None", "Prompt mode", "1: English", "2: German"};
    CNodePageLogic page(node, context);
    // The list has four entries, positions 0 to 3, so the node's 9 fits none of them and the page
    // falls back to position 1.
    EXPECT_EQ(page.promptLanguage, 1);
    EXPECT_EQ(page.repetitions, 3);
    EXPECT_EQ(page.transferMode, CNodePageLogic::TransferModes()[2]);
    // Position 3 is the last entry of the list. The node stores the position, not the number
    // inside the entry's text, which is 2 there.
    page.promptLanguage = 3;
    page.repetitions = 2;
    page.transferMode = CNodePageLogic::TransferModes()[3];
    ASSERT_FALSE(page.Apply());
    EXPECT_EQ(node.m_promptPosition, 3);
    EXPECT_EQ(node.m_repetitions, 2);
    EXPECT_EQ(node.m_transferMode, CNodePageLogic::TransferModes()[3]);

    // Nothing chosen keeps the defaults; without a language list the node keeps its language.
    CNodePageLogic again(node, Context());
    // Zero repetitions, an empty transfer mode and a language of -1 are the forms in which a field
    // with nothing chosen reaches Apply.
    again.repetitions = 0;
    again.transferMode.clear();
    again.promptLanguage = -1;
    ASSERT_FALSE(again.Apply());
    // The defaults replace what the first page had stored: repetitions go from 2 to 3 and the
    // transfer mode from position 3 back to 0. The language stays at 3, since an empty list offers
    // nothing to replace it with.
    EXPECT_EQ(node.m_repetitions, 3);
    EXPECT_EQ(node.m_transferMode, CNodePageLogic::TransferModes()[0]);
    EXPECT_EQ(node.m_promptPosition, 3);
}

TEST_F(CallFlowNodePage, TheNoInputReactionIsInUseOnlyWhileChosen) {
    CMenuTransferFunction node(1);
    CNodePageLogic page(node, Context({7}));
    ASSERT_TRUE(page.operations[12].fixed);
    EXPECT_TRUE(page.operations[12].ticked);  // the default operator transfer is one of the list's
    // The reaction to no input offers a shorter list than the keys do, so code that fills its
    // choices has to ask for the row's own operations.
    EXPECT_EQ(page.ReactionOperations(12).size(), 7u);
    // Go to custom service 7: linked, with its own text.
    page.operations[12].operation = Op(kGoTo);
    page.operations[12].value = "7";
    ASSERT_FALSE(page.Apply());
    EXPECT_TRUE(node.m_entries[12].shown);
    EXPECT_TRUE(node.m_entries[12].linked);
    EXPECT_EQ(node.m_entries[12].target, 7);
    EXPECT_EQ(node.m_entries[12].label,
              schema::FormatTranslatedText("IDMessageMenuAndTransferPageCpp03", {std::string("7")}));
    // Nothing chosen: no operation, not the reset's default transfer (which
    // would reach the unit and come back as the user's choice).
    CNodePageLogic none(node, Context({7}));
    // The node is still linked to service 7 from the apply above. Taking the tick away must undo
    // the link, the operation and the parameter together, or the entry would go on pointing at 7.
    none.operations[12].ticked = false;
    ASSERT_FALSE(none.Apply());
    EXPECT_FALSE(node.m_entries[12].linked);
    EXPECT_EQ(node.m_noInputOperation, Op(kNone));
    EXPECT_TRUE(node.m_noInputParameter.empty());
    EXPECT_EQ(node.m_entries[12].label, "No input:" + Op(kNone));
}

// A new node, and a node reset by its page, names every entry by its
// caption (a password's entries 0-4 start empty), whatever its reactions
// hold; the entries its kind starts with are in use.
TEST_F(CallFlowNodePage, ANewNodesEntriesReadTheirCaptions) {
    struct Case {
        std::unique_ptr<CFunction> node;
        std::vector<int> shown;
        int emptyLabels;  // entries 0 to emptyLabels - 1 start without a label
    };
    Case cases[] = {
        {std::make_unique<CMenuTransferFunction>(1), {0, 10, 12}, 0},
        {std::make_unique<CDateFunction>(2), {5}, 0},
        {std::make_unique<CTimeFunction>(3), {5}, 0},
        {std::make_unique<CDayFunction>(4), {7}, 0},
        {std::make_unique<CPasswordFunction>(5), {5, 6, 7}, kPasswords},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.node->m_kind);
        std::vector<int> shown;
        for (int e = 0; e < kEntries; ++e) {
            const FunctionEntry& entry = c.node->m_entries[static_cast<std::size_t>(e)];
            if (entry.shown) shown.push_back(e);
            EXPECT_EQ(entry.label, e < c.emptyLabels ? std::string() : entry.caption) << e;
            EXPECT_FALSE(entry.linked) << e;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(c.node->m_entries[static_cast<std::size_t>(c.shown.back())].caption.empty());
        c.node->Reset();
        for (int e = 0; e < kEntries; ++e)
            EXPECT_EQ(c.node->m_entries[static_cast<std::size_t>(e)].label,
                      c.node->m_entries[static_cast<std::size_t>(e)].caption)
                << e;
    }
    // The reactions keep their operations apart from the labels.
    CMenuTransferFunction menu(1);
    EXPECT_EQ(menu.m_noInputOperation, schema::GetTranslatedText("IDMessageFunctionCpp14"));
    CPasswordFunction password(2);
    EXPECT_EQ(password.m_failureOperation, schema::GetTranslatedText("IDMessageFunctionCpp47"));
}

// A ticked row without an operation stays in use, its entry reading the key
// and the no-operation text; an unticked row goes out of use.
TEST_F(CallFlowNodePage, ATickedRowWithoutAnOperationIsKept) {
    CMenuTransferFunction node(1);
    CNodePageLogic page(node, Context());
    EXPECT_TRUE(page.operations[0].ticked);  // a new menu has key 0 and key * in use
    EXPECT_TRUE(page.operations[10].ticked);
    EXPECT_FALSE(page.operations[1].ticked);
    page.operations[0].operation = Op(kOperator);
    EXPECT_EQ(page.operations[10].operation, Op(kNone));  // ticked, without an operation
    page.operations[11].ticked = false;
    // Row 10 is ticked and still has no operation, and Apply accepts that. A missing operation is
    // no mistake, unlike a missing parameter for an operation that needs one.
    ASSERT_FALSE(page.Apply());
    EXPECT_TRUE(node.m_entries[0].shown);
    EXPECT_TRUE(node.m_entries[10].shown);
    EXPECT_EQ(node.m_entries[10].label, "*:" + Op(kNone));
    EXPECT_FALSE(node.m_entries[11].shown);
    CNodePageLogic again(node, Context());
    // The stored operation is none, so the tick cannot be worked out from it. It has to come from
    // the entry being in use.
    EXPECT_TRUE(again.operations[10].ticked);
}

// Every kind of node, every row and every operation the page offers goes
// through the unit's tables and comes back as the page stored it: ticked
// rows with their operation and parameter, the rest unticked.
TEST_F(CallFlowNodePage, EveryRowAndOperationSurvivesTheUnitTables) {
    // Gives each operation a parameter that passes the page's checks. The service must be 7, the
    // number the context marks as used and the model below really contains.
    auto value = [](const std::string& op) -> std::string {
        if (op == Op(kMailbox)) return "201";
        if (op == Op(kExtension)) return "204";
        if (op == Op(kOutside)) return "0123";
        if (op == Op(kGoTo)) return "7";
        return "";
    };
    auto make = [](int kind, int number) -> std::unique_ptr<CFunction> {
        switch (kind) {
            case kNodeMenu:
                return std::make_unique<CMenuTransferFunction>(number);
            case kNodeDate:
                return std::make_unique<CDateFunction>(number);
            case kNodeTime:
                return std::make_unique<CTimeFunction>(number);
            case kNodeDay:
                return std::make_unique<CDayFunction>(number);
            default:
                return std::make_unique<CPasswordFunction>(number);
        }
    };
    for (int kind : {kNodeMenu, kNodeDate, kNodeTime, kNodeDay, kNodePassword}) {
        // The temporary node lives until the end of this statement, long enough for the temporary
        // page that works on it. Just the number of rows is kept.
        const size_t rows = CNodePageLogic(*make(kind, 1), Context()).operations.size();
        for (size_t row = 0; row < rows; ++row) {
            // A throwaway node and page, used to ask what the row offers. The real attempt below
            // starts from a fresh node for each operation, so nothing is left over from the one
            // before.
            auto probe = make(kind, 1);
            CNodePageLogic first(*probe, Context({7}));
            const bool fixed = first.operations[row].fixed;
            std::vector<std::string> offered =
                fixed ? first.ReactionOperations(static_cast<int>(row)) : CNodePageLogic::OperationTexts();
            offered.push_back({});  // unticked
            for (const std::string& op : offered) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " row " + std::to_string(row) + " " + op);
                auto node = make(kind, 1);
                CNodePageLogic page(*node, Context({7}));
                // Every other row out of use, so only this one speaks.
                for (NodeOperationRow& r : page.operations) r.ticked = false;
                NodeOperationRow& r = page.operations[row];
                // For a key or period, the no-operation text counts as unticked here, because a
                // row in use without an operation is a case of its own. For a reaction, whatever
                // its list offers is a real choice.
                const bool ticked = !op.empty() && (fixed || op != Op(kNone));
                r.ticked = ticked;
                if (ticked) {
                    r.operation = op;
                    r.value = value(op);
                }
                // A page can have more operation rows than periods, so the index is checked before
                // the period is read. Where times can be edited, a ticked row needs them or Apply
                // refuses it. Date nodes take days, the others clock times.
                if (ticked && row < page.periods.size() && page.periods[row].timesEditable) {
                    page.periods[row].from = kind == kNodeDate ? "1 Jan" : "08:00";
                    page.periods[row].to = kind == kNodeDate ? "2 Jan" : "09:00";
                }
                ASSERT_FALSE(page.Apply());
                CCustomServiceEditor model;
                model.Nodes().push_back(node->Clone());
                // Service 7 joins the model so that the go-to operation has a node to lead to.
                // With two nodes decoded, the one under test is then looked up by its number and
                // not by its place.
                model.Nodes().push_back(make(kNodeMenu, 7));
                std::vector<unsigned char> table(kTableSize, 0xFF), outside(kOutsideTableSize, 0xFF);
                ASSERT_TRUE(model.EncodeCustomServices(table, outside).ok());
                CCustomServiceEditor back;
                ASSERT_TRUE(back.DecodeCustomServices(table, outside));
                CFunction* decoded = back.FindNode(1);
                ASSERT_NE(decoded, nullptr);
                // The decoded node is judged through a new page, so the comparison covers decoding
                // and the filling of the rows together.
                CNodePageLogic again(*decoded, Context({7}));
                const NodeOperationRow& b = again.operations[row];
                EXPECT_EQ(b.ticked, ticked);
                if (ticked) {
                    EXPECT_EQ(b.operation, op);
                    EXPECT_EQ(b.value, value(op));
                }
                // The canvas draws the entry as before the round trip (a
                // reaction with the same words).
                const auto& was = node->m_entries[static_cast<size_t>(r.entry)];
                const auto& is = decoded->m_entries[static_cast<size_t>(r.entry)];
                // Just zero or not zero is compared, so the flag may come back with another
                // non-zero value.
                EXPECT_EQ(is.shown != 0, was.shown != 0);
                if (fixed) EXPECT_EQ(is.label, was.label);
            }
        }
    }
}

TEST_F(CallFlowNodePage, PasswordSettingsReactionsAndTheSharedOutsideCount) {
    struct Case {
        const char* name;
        int first, maxInvalid;
        const char* key;
    };
    // Here the first wait runs from 1 to 10, while a menu also takes 0. The number of invalid
    // attempts has the same range, and both ends are tried.
    const std::vector<Case> cases = {
        {"first 0", 0, 3, "IDMsgPasswordPage_cpp7"},
        {"first 11", 11, 3, "IDMsgPasswordPage_cpp7"},
        {"invalid 0", 6, 0, "IDMsgPasswordPage_cpp8"},
        {"invalid 11", 6, 11, "IDMsgPasswordPage_cpp8"},
        {"lowest", 1, 1, ""},
        {"highest", 10, 10, ""},
    };
    for (const Case& c : cases) {
        CPasswordFunction node(5);
        CNodePageLogic page(node, Context());
        page.firstDigitWait = c.first;
        page.maxInvalid = c.maxInvalid;
        // A new password node has 1 repetition. The 2 serves as a marker: it must appear in the
        // node after an accepted apply and must not after a refused one.
        page.repetitions = 2;
        const auto failure = page.Apply();
        if (*c.key) {
            ASSERT_TRUE(failure) << c.name;
            EXPECT_EQ(failure->message, schema::GetTranslatedText(c.key)) << c.name;
            // The first wait is reported at 1238 and the number of invalid attempts at 1246. The
            // second kind of case uses a wait of 6, which is in range, so 1246 is expected for it.
            EXPECT_EQ(failure->field, c.first < 1 || c.first > 10 ? 1238 : 1246) << c.name;
            EXPECT_EQ(node.m_repetitions, 1) << c.name;
        } else {
            ASSERT_FALSE(failure) << c.name << ": " << failure->message;
            EXPECT_EQ(node.m_firstDigitWait, c.first) << c.name;
            EXPECT_EQ(node.m_maxInvalid, c.maxInvalid) << c.name;
            EXPECT_EQ(node.m_repetitions, 2) << c.name;
        }
    }

    // One outside number in the grid and one in a reaction count together.
    CPasswordFunction node(5);
    // With 127 outside numbers in other nodes there is room for one more. Row 0 makes 128 and is
    // allowed; the failure reaction would make 129 and is the one refused, at its own control
    // 1009.
    CNodePageLogic page(node, Context({}, 127));
    // Row 6 reacts to no input and row 7 to a failed password. The two offer lists of different
    // length, so each has to be asked for by its row.
    EXPECT_EQ(page.ReactionOperations(6).size(), 7u);
    EXPECT_EQ(page.ReactionOperations(7).size(), 15u);
    page.operations[0].ticked = true;
    page.operations[0].operation = Op(kOutside);
    page.operations[0].value = "0123";
    page.operations[7].ticked = true;
    page.operations[7].operation = Op(kOutside);
    page.operations[7].value = "0456";
    auto failure = page.Apply();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, schema::GetTranslatedText("IDMsgPasswordPage_cpp1"));
    EXPECT_EQ(failure->field, 1009);
    // Turning the reaction into an operator transfer brings the total back to 128, and the number
    // in row 0 may stay.
    page.operations[7].operation = Op(kOperator);
    page.operations[7].value.clear();
    ASSERT_FALSE(page.Apply());
    EXPECT_TRUE(node.m_entries[7].shown);
    EXPECT_EQ(node.m_entries[7].label, "Failure:" + Op(kOperator));
    EXPECT_EQ(node.m_failureOperation, Op(kOperator));
}

TEST_F(CallFlowNodePage, ASwitchedOffPasswordIsKept) {
    CPasswordFunction node(5);
    CNodePageLogic page(node, Context());
    page.operations[1].ticked = true;
    page.operations[1].password = "4711";
    ASSERT_FALSE(page.Apply());
    EXPECT_EQ(node.m_rows[1].password, "4711");
    // Unticked, the row is neither checked nor stored, and the old password stays.
    CNodePageLogic off(node, Context());
    off.operations[1].ticked = false;
    // This text would break both password rules, so the accepted apply shows that the row was
    // skipped altogether.
    off.operations[1].password = "not digits and far too long";
    ASSERT_FALSE(off.Apply());
    EXPECT_FALSE(node.m_entries[1].shown);
    // A password outlives being switched off, whereas the name and times of an unticked period are
    // cleared. Treating both alike in Apply would lose the password.
    EXPECT_EQ(node.m_rows[1].password, "4711");
}

TEST_F(CallFlowNodePage, TheVoiceLabelNeedsTheUnitAndNoRealTimeTrace) {
    CMenuTransferFunction menu(7);
    CPasswordFunction password(8);
    CDayFunction day(9);
    bool connected = false, tracing = false;
    NodePageContext context = Context();
    // The callbacks hold references to the two flags, so the pages see later changes without being
    // rebuilt. The flags are declared before the pages and so outlive them.
    context.isConnected = [&] { return connected; };
    context.traceRunning = [&] { return tracing; };
    CNodePageLogic menuPage(menu, context), passwordPage(password, context), dayPage(day, context);
    // A day node has no voice label at all. Menu and password nodes have one, each with its own
    // text for the refusal while the unit is not connected.
    EXPECT_FALSE(dayPage.HasVoiceLabel());
    EXPECT_EQ(menuPage.VoiceLabelRefusal(), schema::GetTranslatedText("IDMsgMenuAndTransferPage_cpp11"));
    EXPECT_EQ(passwordPage.VoiceLabelRefusal(), schema::GetTranslatedText("IDMsgPasswordPage_cpp16"));
    connected = true;
    // An empty result means there is nothing against recording, so the absence of a text is the
    // good case, as it is with Apply.
    EXPECT_FALSE(menuPage.VoiceLabelRefusal());
    EXPECT_TRUE(menuPage.VoiceLabelEnabled());
    // The unit is still connected at this point, so the trace alone must be enough to disable the
    // label.
    tracing = true;
    EXPECT_FALSE(menuPage.VoiceLabelEnabled());
    // Prompt kind 4, number = service number - 1; the title names the service.
    EXPECT_EQ(menuPage.VoiceLabelNumber(), 6);
    EXPECT_EQ(passwordPage.VoiceLabelNumber(), 7);
    // The title carries the service number the user knows, 7, and not the label number 6 derived
    // from it.
    EXPECT_EQ(menuPage.VoiceLabelTitle(), schema::FormatTranslatedText("IDMessageMenuAndTransferPageCpp05", {7}));
    EXPECT_NE(menuPage.VoiceLabelHelpTopic(), passwordPage.VoiceLabelHelpTopic());
}

}  // namespace
}  // namespace customservice
