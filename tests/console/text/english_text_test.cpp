// The shipped English texts: no text is a placeholder made from its key, and
// the enumeration texts that the codec and the pages compare as words keep the
// properties those comparisons need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string section;
    std::string key;
    std::string text;
    int line = 0;
};

std::vector<Entry> ReadLanguageSource(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<Entry> entries;
    std::string line, section;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const auto text = line.find_first_not_of('\t', tab);
        entries.push_back({section, line.substr(0, tab), text == std::string::npos ? "" : line.substr(text), number});
    }
    return entries;
}

std::map<std::string, std::string> EnumTexts(const std::vector<Entry>& entries) {
    std::map<std::string, std::string> texts;
    for (const Entry& e : entries)
        if (e.section == "PARAMETERS.ENUM") texts[e.key] = e.text;
    return texts;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class console_textEnglish : public ::testing::Test {
protected:
    const std::vector<Entry> m_entries = ReadLanguageSource(CONSOLE_TEXT_ENGLISH_SOURCE);
    const std::map<std::string, std::string> m_enums = EnumTexts(m_entries);
};

// Placeholders look like "Frequency, value 4" or "Transfer to list 7": the
// key's words with the key's own number at the end.
TEST_F(console_textEnglish, NoTextIsAPlaceholder) {
    const std::regex valueN(R"(, value [0-9]+$)");
    const std::regex marker(R"(\b(TODO|TBD|FIXME|placeholder)\b)", std::regex::icase);
    const std::regex trailingNumber(R"(^.*[^0-9]([0-9]+)$)");
    for (const Entry& e : m_entries) {
        EXPECT_FALSE(std::regex_search(e.text, valueN)) << "line " << e.line << ": " << e.key << " " << e.text;
        EXPECT_FALSE(std::regex_search(e.text, marker)) << "line " << e.line << ": " << e.key << " " << e.text;
        if (e.section != "PARAMETERS.ENUM") continue;
        std::smatch keyNumber, textNumber;
        if (std::regex_match(e.key, keyNumber, trailingNumber) && std::regex_match(e.text, textNumber, trailingNumber))
            EXPECT_NE(keyNumber[1].str(), textNumber[1].str())
                << "line " << e.line << ": " << e.key << " repeats its number: " << e.text;
    }
}

TEST_F(console_textEnglish, EveryEnumerationHasItsText) {
    // 211 registered enumeration values, each with a text of its own words.
    EXPECT_EQ(m_enums.size(), 211u);
    for (const auto& [key, text] : m_enums) EXPECT_FALSE(text.empty()) << key;
}

// Key operations are written back by comparing the shown words without regard
// to case: each code needs its own words. The name that code 18 reads back as
// must be written back as 18.
TEST_F(console_textEnglish, KeyOperationsAreToldApartByTheirWords) {
    std::map<std::string, std::string> seen;
    for (int n = 1; n <= 13; ++n) {
        const std::string key = "IDEnumTransferTo" + std::to_string(n);
        ASSERT_TRUE(m_enums.count(key)) << key;
        const auto [it, fresh] = seen.emplace(Lower(m_enums.at(key)), key);
        EXPECT_TRUE(fresh) << key << " has the words of " << it->second;
    }
    EXPECT_EQ(m_enums.at("IDEnumTransferTo14"), m_enums.at("IDEnumTransferTo8"));

    std::set<std::string> operations;
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(operations.insert(Lower(m_enums.at("IDEnumTransferToList" + std::to_string(n)))).second)
            << "IDEnumTransferToList" << n;
}

// A special choice stands beside typed numbers in one edit field: its words
// must never read as a number, or the value would be taken for the choice.
TEST_F(console_textEnglish, SpecialChoicesAreNotNumbers) {
    const char* special[] = {"IDCOSMessLen_Enum1",
                             "IDCOSMbxCapMaxMessTime_Enum1",
                             "IDCOSNewMessRetTime_Enum1",
                             "IDCOSSavedMessRetTime_Enum1",
                             "IDCOSIntercomPagingGroup_Enum1",
                             "IDCOSNoOfCIDSforSCNA_Enum1",
                             "IDCOSWarnForRemMessTime_Enum1",
                             "IDMbxNoAnswerTime_Enum1",
                             "IDMbxCallTransferSeq_Enum1",
                             "IDHolCompanyGreetingNo_Enum1",
                             "IDHolCompanyGreetingNo_Enum2",
                             "IDHolPortAffected_Enum1",
                             "IDHolTrunkAffected_Enum1",
                             "IDCompanuGreetingNo_Enum1",
                             "IDCompanuGreetingNo_Enum2",
                             "IDPortBusyReorderThresholdTime_Enum1",
                             "IDCallerID_Enum1",
                             "IDCallerID_Enum2"};
    const std::regex numeric(R"(^[-+]?[0-9 ,;*#-]*$)");
    for (const char* key : special) {
        ASSERT_TRUE(m_enums.count(key)) << key;
        EXPECT_FALSE(std::regex_match(m_enums.at(key), numeric)) << key << ": " << m_enums.at(key);
    }
}

}  // namespace
