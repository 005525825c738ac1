// The checks of the small system-parameter dialogs: the digit translation
// tables, the local-area/international call code entries and the PBX
// call-waiting sequence. Each answers with the refusal's text key (empty:
// accepted) and, where the dialog moves there, the cell or field to show.
#pragma once

#include <string>
#include <vector>

namespace settingspages {

struct CheckResult {
    std::string key;  // empty: accepted
    int row = -1;     // translation tables: the row (0-7)
    int column = -1;  // translation tables: 1 input, 2 output; call codes: the field (0-2)
    std::string section;  // the key's section where several sections define it
    bool ok() const { return key.empty(); }
};

// One row of a translation table: the input and output digit texts.
struct TranslationRow {
    std::string input;
    std::string output;
};

// Rows in order; a row with an empty output passes. K and k count alike.
CheckResult CheckTranslationTables(const std::vector<TranslationRow>& rows);

// A call code entry as typed: the code (digits, up to 6), the digits to
// remove (one digit) and the additional digits (0-9 * #, up to 4).
CheckResult CheckCallCodeEntry(const std::string& code, const std::string& remove, const std::string& additional);

// The PBX call-waiting sequence: 1 to 16 characters of "0123456789*#DRFTX".
CheckResult CheckCallWaitingSequence(const std::string& sequence);

}  // namespace settingspages
