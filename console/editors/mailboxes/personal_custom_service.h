// The personal custom service dialog's rules (no widgets): the keys 3 to 9
// and 0 of a mailbox's personal custom service (an operation and its value
// each), the four outside numbers and the no-input operation, read from and
// written into a copy of tree 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CParametersTree;

namespace mailboxes {

// Characters an outside number may hold, and its length.
inline constexpr const char* kOutsideNumberChars = "1234567890*#T,;";
inline constexpr int kMaxOutsideNumberChars = 32;
inline constexpr int kPersonalKeys = 8;

// The text without the characters an outside number may not hold.
std::string FilterOutsideNumber(const std::string& text);
// Operations 0, 1, 4 and 6 take a value.
bool OperationTakesValue(int operation);
// The check of one key's value for its operation: the message, or none.
std::optional<std::string> CheckKeyValue(int operation, const std::string& value);

struct PersonalKeyRow {
    std::string key;    // "3" ... "0"
    int operation = 0;  // the key node's selected member
    std::string value;  // its "Value" child
};

struct PersonalCustomService {
    std::vector<PersonalKeyRow> keys;
    std::vector<std::string> operationTexts;  // the key nodes' member texts
    std::string outsideNumbers[4];
    std::vector<std::string> noInputTexts;
    int noInput = 0;
};

// Reads the dialog's values from tree 2; false when the tree lacks its nodes.
bool ReadPersonalCustomService(const CParametersTree& tree, PersonalCustomService& out);
// The row check of OK: the first failing row and its message, or none.
std::optional<std::pair<int, std::string>> CheckPersonalKeys(const PersonalCustomService& values);
// Writes the values into tree 2; false (tree as far as written) when a node is missing.
bool WritePersonalCustomService(CParametersTree& tree, const PersonalCustomService& values);

}  // namespace mailboxes
