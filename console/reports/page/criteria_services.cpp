/*
 * Parses typed mailbox numbers and supplies report texts from the language file. Month names and
 * the out-of-memory error are kept in file-wide storage behind one mutex: the filling functions
 * look a text up first and lock just to store it, and the stored readers return copies made under
 * the lock.
 */
#include "console/reports/page/criteria_services.h"

#include "console/reports/report_kinds.h"
#include "console/text/text_lookup.h"

#include <array>
#include <mutex>
#include <optional>

namespace reports {

namespace {

constexpr int32_t kMaxBeforeDigit = 214748364;
constexpr int64_t kMaxValue = 2147483647;
constexpr size_t kListNameMax = 39;

std::mutex g_textLock;
std::array<std::string, 12> g_monthsShort;
std::array<std::string, 12> g_monthsFromList;
// Made on first use: the error texts live in a process-wide table.
std::optional<radurad::Exception> g_outOfMemory;

}  // namespace

int32_t ReadMailboxNumber(const std::string& text) {
    if (text.empty()) throw ReportError("IDErrorMbxRange");
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    int32_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        // Testing the value before multiplying keeps the 64-bit product small however many digits
        // follow. 214748364 may take one more digit: a 7 gives 2147483647 and passes, an 8 fails
        // the check below. Leading zeros are accepted; a blank between digits is not.
        if (c < '0' || c > '9' || value > kMaxBeforeDigit) throw ReportError("IDErrorMbxRange");
        const int64_t next = int64_t{value} * 10 + (c - '0');
        if (next > kMaxValue) throw ReportError("IDErrorMbxRange");
        value = static_cast<int32_t>(next);
    }
    return value;
}

std::vector<std::string> ViewModeTexts() {
    return {text::GetSectionText("REPORTS", "IDViewAsTable"), text::GetSectionText("REPORTS", "IDViewAsGraph")};
}

std::string GetMonthName(int index) {
    if (index < 0 || index > 11) return {};
    // Index 0 reads the key ending in 23, index 11 the one ending in 34.
    std::string name = text::GetSectionText("MESSAGEBOX", "IDMessageCTraceUtilityCpp" + std::to_string(23 + index));
    std::lock_guard lock(g_textLock);
    g_monthsShort[static_cast<size_t>(index)] = name;
    return name;
}

std::string GetMonthNameFromList(int month) {
    if (month < 1 || month > 12) return {};
    std::string name = text::GetSectionListItem("REPORTS", "IDMonthNames", month - 1);
    if (name.size() > kListNameMax) name.resize(kListNameMax);
    std::lock_guard lock(g_textLock);
    g_monthsFromList[static_cast<size_t>(month - 1)] = name;
    return name;
}

void InitReportTexts() {
    for (int i = 0; i < 12; ++i) GetMonthName(i);
    {
        // The block ends the lock before the loop below, whose calls take the same non-recursive
        // mutex and would otherwise deadlock.
        radurad::Exception error = ReportError("IDErrorNoMem");
        std::lock_guard lock(g_textLock);
        g_outOfMemory = error;
    }
    for (int m = 1; m <= 12; ++m) GetMonthNameFromList(m);
}

std::string StoredMonthName(int month) {
    if (month < 1 || month > 12) return {};
    std::lock_guard lock(g_textLock);
    // Months count from 1 here but from 0 in GetMonthName: month 1 returns what GetMonthName(0)
    // stored.
    return g_monthsShort[static_cast<size_t>(month - 1)];
}

std::string StoredMonthNameFromList(int month) {
    if (month < 1 || month > 12) return {};
    std::lock_guard lock(g_textLock);
    return g_monthsFromList[static_cast<size_t>(month - 1)];
}

radurad::Exception ReportOutOfMemoryError() {
    std::lock_guard lock(g_textLock);
    // The empty error made here stays until InitReportTexts assigns the translated one.
    if (!g_outOfMemory) g_outOfMemory.emplace(std::string(), radurad::Exception::kPlain);
    return *g_outOfMemory;
}

}  // namespace reports
