// Every (number, key) pair the console and the unattended backup program
// register with the language engine, in registration order, against the list
// recorded in registered_ids.txt. Language files and stored parameter trees
// refer to these numbers, so none may move. On a difference the test writes
// what it saw next to the build's test (registered_ids.actual.txt) for a diff.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/text/id_registration.h"
#include "outside/mlengine/mlengine.h"
#include "schedbackup/engine/text_ids.h"

namespace {

// Keeps every registration as a line "<program> <vocabulary> <number> <key>";
// everything else answers "fine" and does nothing.
class RecordingEngine : public IQMORVMultilanguageEngine {
public:
    // The program name starts every recorded line, so the console's and the unattended program's
    // entries stay apart in one list even where number and key agree.
    explicit RecordingEngine(std::string program) : m_program(std::move(program)) {}

    // Calls in the order they came, duplicates kept, since the recorded list fixes the order as
    // well as the content.
    std::vector<std::string> lines;

    // The test keeps its recorders on the stack, so the count is a constant and a Release frees
    // nothing.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    int32_t RegisterTextId(int32_t n, const std::string& s) override { return record("text", n, s); }
    int32_t RegisterEnumId(int32_t n, const std::string& s) override { return record("enum", n, s); }
    // The key comes first here, unlike in the other two registrations; record gets the two
    // swapped, so the number still precedes the key in the line.
    int32_t RegisterControlId(const std::string& s, int32_t id) override { return record("control", id, s); }
    int32_t Initialize(int32_t, int32_t) override { return mlengine::kOk; }
    int32_t OpenLanguageFile(const std::string&) override { return mlengine::kOk; }
    int32_t CloseLanguageFile() override { return mlengine::kOk; }
    int32_t Uninitialize() override { return mlengine::kOk; }
    int32_t GetTextById(const std::string&, std::string&) override { return mlengine::kOk; }
    int32_t GetLocaleName(std::string&) override { return mlengine::kOk; }
    int32_t GetText(const std::string&, const std::string&, std::string&) override { return mlengine::kOk; }
    int32_t GetTextByNumber(int32_t, std::string&) override { return mlengine::kOk; }
    int32_t GetFirstEntry(const std::string&, std::string&, std::string&) override { return mlengine::kOk; }
    int32_t GetNextEntry(std::string&, std::string&) override { return mlengine::kOk; }
    int32_t GetControlId(const std::string&, int32_t&) override { return mlengine::kOk; }
    int32_t CompileLanguageFile(const std::string&, const std::string&) override { return mlengine::kOk; }
    int32_t GetItemText(const std::string&, const std::string&, std::string&) override { return mlengine::kOk; }
    int32_t GetPrimaryLanguage(int32_t&) override { return mlengine::kOk; }
    int32_t GetSubLanguage(int32_t&) override { return mlengine::kOk; }
    int32_t GetEnumTextByNumber(int32_t, std::string&) override { return mlengine::kOk; }
    int32_t GetLastErrorText(std::string&) override { return mlengine::kOk; }

private:
    // Number 12 with key abc, registered as text by the console, becomes "console text 12 abc".
    // Success is returned each time, so a caller that stops at an error still gets through its
    // whole list.
    int32_t record(const char* vocabulary, int32_t number, const std::string& key) {
        lines.push_back(m_program + " " + vocabulary + " " + std::to_string(number) + " " + key);
        return mlengine::kOk;
    }
    std::string m_program;
};

// A file that cannot be opened gives an empty list, just as an empty file does, so the caller has
// to check for that. A blank line counts as an entry; the newline ending the last line adds none.
std::vector<std::string> readLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RegisteredTextIdsTest, BothProgramsRegisterTheRecordedNumbers) {
    RecordingEngine console("console");
    text::RegisterAllIds(console);
    RecordingEngine unattended("unattended");
    tressavel::RegisterParameterIds(unattended);
    tressavel::RegisterGlobalParameterIds(unattended);

    std::vector<std::string> seen = console.lines;
    seen.insert(seen.end(), unattended.lines.begin(), unattended.lines.end());
    const std::vector<std::string> recorded = readLines(TEXT_IDS_RECORDED);
    // Written before the assertions, because a failing ASSERT leaves the test at once and the full
    // list would be lost.
    if (seen != recorded) {
        std::ofstream out(TEXT_IDS_ACTUAL);
        for (const std::string& line : seen) out << line << '\n';
    }
    ASSERT_FALSE(recorded.empty()) << "cannot read " << TEXT_IDS_RECORDED;
    // With 5 seen and 4 recorded, the loop compares 4 and the size check after it reports the
    // difference; a distinct entry inserted in the middle already fails at its own position.
    const size_t common = std::min(seen.size(), recorded.size());
    for (size_t i = 0; i < common; ++i)
        ASSERT_EQ(seen[i], recorded[i]) << "registration " << i + 1 << "; all of them: " << TEXT_IDS_ACTUAL;
    EXPECT_EQ(seen.size(), recorded.size()) << "all of them: " << TEXT_IDS_ACTUAL;
}

}  // namespace
