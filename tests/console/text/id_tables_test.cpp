// The registered id tables: numbering, uniqueness, registration order and count,
// and an English text for every text and enumeration id in lang/English.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "console/text/id_registration.h"
#include "console/text/id_tables.h"
#include "console/text/multilanguage.h"
#include "counting_engine.h"
#include "outside/mlengine/mlengine.h"
#include "text_fixture.h"

namespace {

using text::TextIdRow;

// Merges the three text tables into one map by number. emplace keeps the first row of a repeated
// number, so a repeat is reported here and the merge goes on.
std::map<int, std::string> textIdsByNumber() {
    std::map<int, std::string> all;
    for (auto table : {text::ParameterIdTable(), text::GlobalParameterIdTable(), text::PromptIdTable()}) {
        for (const TextIdRow& r : table) {
            EXPECT_TRUE(all.emplace(r.number, r.name).second) << "number twice: " << r.number;
        }
    }
    return all;
}

TEST(console_textIdTables, TextIdsCoverTheirNumberSpace) {
    const auto all = textIdsByNumber();
    // Numbers 1 to 3144 less the gaps 115 and 208 leave 3142. The size also rules out a number
    // beyond that range, which the loop would not see.
    EXPECT_EQ(all.size(), 3142u);
    for (int n = 1; n <= 3144; ++n) EXPECT_EQ(all.count(n), (n == 115 || n == 208) ? 0u : 1u) << n;

    struct Row {
        int number;
        const char* name;
    };
    // Many of these rows sit at edges: 116 follows a gap, 389 and 390 are registered in reverse,
    // and 516/517 and 2038/2039 meet at table borders. The second border cuts the IDPromptNo run,
    // so prompts 0 to 1270 lie in the second table and 1271 onward in the third.
    const Row rows[] = {
        {1, "IDMailboxNo"},
        {116, "IDCOSMbxCapMaxMessTime_200"},
        {389, "IDPbxWaitTimeRecCallID"},
        {390, "IDPbxWaitTimeForRecCID"},
        {516, "IDEndDate"},
        {517, "IDGlbParamDisconnectTime"},
        {634, "IDCompanyGreet0"},
        {767, "IDCustServMenu100"},
        {768, "IDPromptNo0"},
        {2038, "IDPromptNo1270"},
        {2039, "IDPromptNo1271"},
        {2815, "IDPromptNo2047"},
        {2860, "IDValue1"},
        {2891, "IDMinVal"},
        {2964, "IDDialStartMode"},
        {3116, "IDCancel"},
        {3144, "IDDiallStartMode1"},
    };
    for (const Row& r : rows) EXPECT_EQ(all.at(r.number), r.name) << r.number;
    // Prompt n has number 768 + n, so prompt 2047 is 2815. at() throws on an absent number, which
    // fails the test too.
    for (int n = 0; n <= 2047; ++n) EXPECT_EQ(all.at(768 + n), "IDPromptNo" + std::to_string(n));
}

TEST(console_textIdTables, BlocksAndRegistrationOrder) {
    // The sizes follow from the borders: 1 to 516 without two gaps is 514, 517 to 2038 is 1522,
    // 2039 to 3144 is 1106.
    EXPECT_EQ(text::ParameterIdTable().size(), 514u);
    EXPECT_EQ(text::GlobalParameterIdTable().size(), 1522u);
    EXPECT_EQ(text::PromptIdTable().size(), 1106u);
    EXPECT_EQ(text::ParameterIdTable().back().number, 516);
    // Numbers rise by one, except the gaps and 390 registered before 389.
    std::vector<int> order;
    for (auto table : {text::ParameterIdTable(), text::GlobalParameterIdTable(), text::PromptIdTable()})
        for (const TextIdRow& r : table) order.push_back(r.number);
    // The walk crosses the table borders too, so 517 must follow 516. Around the swap it expects
    // 388, 390, 389, 391, and over a gap 114, 116.
    for (size_t i = 1; i < order.size(); ++i) {
        const int prev = order[i - 1], cur = order[i];
        if (prev == 388)
            EXPECT_EQ(cur, 390);
        else if (prev == 390)
            EXPECT_EQ(cur, 389);
        else if (prev == 389)
            EXPECT_EQ(cur, 391);
        else if (prev == 114 || prev == 207)
            EXPECT_EQ(cur, prev + 2);
        else
            EXPECT_EQ(cur, prev + 1) << "after " << prev;
    }
}

TEST(console_textIdTables, EnumerationIdsAndControlNames) {
    const auto enums = text::EnumIdTable();
    // ASSERT, because rows up to index 210 are read below. Row i has number i + 1, so enums[195]
    // is number 196.
    ASSERT_EQ(enums.size(), 211u);
    for (size_t i = 0; i < enums.size(); ++i) EXPECT_EQ(enums[i].number, static_cast<int>(i) + 1);
    EXPECT_STREQ(enums[0].name, "IDCOSMessLen_Enum1");
    EXPECT_STREQ(enums[195].name, "IDPromptForRotCall_Enum1");
    EXPECT_STREQ(enums[196].name, "IDPromptForRotCall_Enum3");
    EXPECT_STREQ(enums[181].name, "IDLanguage2_Enum1");
    EXPECT_STREQ(enums[210].name, "IDMbxMsgs_Enum2");

    std::map<std::string, int> controls;
    // Control names are unique but their numbers are not: 1124 belongs to 12 names. This map
    // counts the names of each number.
    std::map<int, int> perNumber;
    for (const auto& r : text::ControlIdTable()) {
        EXPECT_TRUE(controls.emplace(r.name, r.id).second) << "name twice: " << r.name;
        ++perNumber[r.id];
    }
    EXPECT_EQ(controls.size(), 451u);
    EXPECT_EQ(controls.at("IDOK"), 1);
    EXPECT_EQ(controls.at("IDCANCEL"), 2);
    EXPECT_EQ(controls.at("ID_HELP"), 57670);
    EXPECT_EQ(controls.at("IDC_STATICGEN_1003"), 5003);
    EXPECT_EQ(controls.at("IDC_STATICGEN_1150"), 5150);
    EXPECT_EQ(controls.at("IDC_STATICGEN_1235"), 5235);
    EXPECT_EQ(controls.at("IDC_STATICGEN_2000"), 1415);
    EXPECT_EQ(controls.at("IDC_CURRENT_LANGUAGE"), 1179);
    EXPECT_EQ(perNumber.at(1124), 12);
    EXPECT_EQ(perNumber.at(1079), 5);
    EXPECT_EQ(perNumber.begin()->first, 1);
    EXPECT_EQ(perNumber.rbegin()->first, 57670);
    int shared = 0;
    for (const auto& [n, count] : perNumber) shared += count > 1;
    EXPECT_EQ(shared, 30);
}

TEST(console_textIdTables, NoNameInTwoVocabularies) {
    std::set<std::string> names;
    size_t rows = 0;
    for (auto table :
         {text::ParameterIdTable(), text::GlobalParameterIdTable(), text::PromptIdTable(), text::EnumIdTable()}) {
        for (const TextIdRow& r : table) {
            names.insert(r.name);
            ++rows;
        }
    }
    for (const auto& r : text::ControlIdTable()) {
        names.insert(r.name);
        ++rows;
    }
    // The set drops repeats, so a name used twice, in one table or across two, makes it smaller
    // than the row count of 3142 + 211 + 451 = 3804. Case counts: control IDCANCEL and text
    // IDCancel are two names.
    EXPECT_EQ(names.size(), rows);
    EXPECT_EQ(rows, 3804u);
}

class console_textRegistration : public text_test::LanguageFolders {};

// Start-up registers every table once; lookups by number then reach the shipped
// English texts, for every text id and every enumeration id.
TEST_F(console_textRegistration, EveryRegisteredIdHasAnEnglishText) {
    // The source must be in place before InitMultilanguage, which compiles it.
    std::filesystem::copy_file(CONSOLE_TEXT_ENGLISH_SOURCE, m_langDir + "/English.txt");
    // The pointer is kept so that the registration count can be read after the factory has handed
    // the engine over.
    auto* engine = new text_test::CountingEngine();
    text::SetMultilanguageEngineFactory([engine] { return engine; });
    text::InitMultilanguage(false);
    ASSERT_TRUE(text::IsMultilanguageReady());

    text::RegisterTextIds();
    text::RegisterEnumIds();
    text::RegisterControlIds();
    EXPECT_EQ(engine->registrations, 3804);

    std::string out;
    for (const auto& [number, name] : textIdsByNumber()) {
        EXPECT_EQ(engine->GetTextByNumber(number, out), 0) << number << " " << name;
        EXPECT_FALSE(out.empty()) << name;
    }
    for (const TextIdRow& r : text::EnumIdTable()) {
        EXPECT_EQ(engine->GetEnumTextByNumber(r.number, out), 0) << r.name;
    }
    EXPECT_NE(engine->GetTextByNumber(115, out), 0);
    EXPECT_NE(engine->GetTextByNumber(3145, out), 0);
    int32_t id = 0;
    ASSERT_EQ(engine->GetControlId("IDC_STATICGEN_2001", id), 0);
    EXPECT_EQ(id, 1416);
    // Control IDCANCEL exists with number 2, so a look-up that ignored case would wrongly succeed
    // here.
    EXPECT_NE(engine->GetControlId("IDCancel", id), 0);  // a text id, not a control name
}

}  // namespace
