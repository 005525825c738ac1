/*
 * Checks typed dialog texts without changing them. Each check returns at its first failure, so the
 * order of the tests decides which message and field the user sees. A default CheckResult, with
 * its empty key, means accepted.
 */
#include "console/editors/settingspages/code_checks.h"

#include <algorithm>

namespace settingspages {

namespace {

int CountK(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c == 'K' || c == 'k'; }));
}

// An empty text passes, so callers that need content must test for it themselves.
bool OnlyOf(const std::string& text, const char* allowed) {
    return text.find_first_not_of(allowed) == std::string::npos;
}

}  // namespace

CheckResult CheckTranslationTables(const std::vector<TranslationRow>& rows) {
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TranslationRow& row = rows[static_cast<size_t>(r)];
        if (row.output.empty()) continue;
        const bool outputStartsWithK = row.output[0] == 'K' || row.output[0] == 'k';
        if (outputStartsWithK && CountK(row.input) == 0) return {"IDMsgEditTranTableDlg_cpp1", r, 2, {}};
        // Input "12" with output "9K" counts 0 against 1 and is refused here, at the input column;
        // output "K9" was already caught above, at the output column.
        if (CountK(row.input) != CountK(row.output)) return {"IDMsgEditTranTableDlg_cpp2", r, 1, {}};
        // Reached only when neither text holds a K, since the counts are equal by now.
        if (row.input.empty()) return {"IDMsgEditTranTableDlg_cpp3", r, 2, {}};
    }
    return {};
}

CheckResult CheckCallCodeEntry(const std::string& code, const std::string& remove, const std::string& additional) {
    // Lengths come before characters: "12a4567" is refused for its 7 characters, not for the
    // letter. Empty fields are accepted.
    if (code.size() > 6) return {"IDMsgServicePages_CallCodeLength", -1, 0, {}};
    if (remove.size() > 1) return {"IDMsgServicePages_RemoveLength", -1, 1, {}};
    if (additional.size() > 4) return {"IDMsgServicePages_AdditionalLength", -1, 2, {}};
    if (!OnlyOf(code, "0123456789")) return {"IDMessageLocalAreaInternationalCallCodeDlgCpp00", -1, 0, {}};
    if (!OnlyOf(remove, "0123456789")) return {"IDMessageLocalAreaInternationalCallCodeDlgCpp01", -1, 1, {}};
    if (!OnlyOf(additional, "0123456789*#")) return {"IDMsgLocalAreaInternationalCallCodeDlg_cpp1", -1, 2, {}};
    return {};
}

CheckResult CheckCallWaitingSequence(const std::string& sequence) {
    if (sequence.size() > 16) return {"IDMsgServicePages_SequenceLength", -1, -1, {}};
    // Letters must be capitals: "D" passes, "d" does not.
    if (sequence.empty() || !OnlyOf(sequence, "0123456789*#DRFTX")) return {"IDMessageCallWaitingSeqDlgCpp00", -1, -1, "GROUPPAGES"};  // text section: GROUPPAGES
    return {};
}

}  // namespace settingspages
