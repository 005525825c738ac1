/*
 * Checks typed numbers, names and descriptions without touching a widget and hands back the
 * message to show together with the field to focus. Each check function stops at the first rule
 * broken, so the order of the tests decides which message the user sees when several fields are
 * wrong. A default FieldRefusal, with empty text, means accepted.
 */
#include "console/editors/groups/system_group_dialogs.h"

#include <algorithm>
#include <optional>

#include "console/controls/models/text_ops.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"

namespace groups {

namespace {

using schema::FormatTranslatedText;
using schema::GetTranslatedText;

constexpr int kMaxExtensionGroupDigits = 5;

bool AllGroupDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Acceptance is judged by the text being empty, so a refusal needs a message that is not empty;
// the field alone does not refuse anything.
FieldRefusal Refuse(std::string text, DialogField field) {
    return {std::move(text), field};
}

// The text's refusal when it is longer than the limit.
std::optional<FieldRefusal> CheckLength(const std::string& text, int limit, DialogField field) {
    // The length rule runs on a local exchange object, so its failure flag and message can be read
    // here and returned to the caller.
    controls::DataExchange dx;
    controls::DDV_TranslatedMaxChars(dx, text, limit);
    if (!dx.failed) return std::nullopt;
    return Refuse(dx.message, field);
}

}  // namespace

int SystemGroupNumberLimit(int mode, int mailboxNumberLength) {
    if (mode == kMailboxGroupMode) return mailboxNumberLength;
    if (mode == kExtensionGroupMode) return kMaxExtensionGroupDigits;
    return 0;
}

std::string SystemGroupNumberLabel(int mode, bool addDialog, int mailboxNumberLength) {
    if (mode != kMailboxGroupMode) return {};
    return FormatTranslatedText(addDialog ? "IDMessage1SystemGroupAddDlg_03" : "IDNewMessageSystemGroupDlg00",
                                {mailboxNumberLength});
}

FieldRefusal CheckSystemGroupFields(int mode, bool addDialog, const std::string& number, const std::string& name,
                                    int mailboxNumberLength) {
    // The name's length is tested before the number in every mode: with both wrong, the focus goes
    // to the name.
    if (auto refusal = CheckLength(name, kMaxGroupNameChars, DialogField::kName)) return *refusal;
    if (mode == kExtensionGroupMode) {
        // Two to five digits pass: "7" and "700000" are refused, "70" and "70000" are accepted.
        if (AllGroupDigits(number) && number.size() >= 2 && number.size() <= kMaxExtensionGroupDigits) return {};
        return Refuse(GetTranslatedText(addDialog ? "IDNewMessageSystemGroupAddDlg00" : "IDMessage1SystemGroupDlg_01"),
                      DialogField::kNumber);
    }
    if (mode != kMailboxGroupMode) return {};
    // A leading zero is tested before the length, so with a length of 3 both "012" and "01" get
    // this message, not the length one.
    if (!number.empty() && number[0] == '0')
        return Refuse(GetTranslatedText(addDialog ? "IDMsgSystemGroupAddDlg_cpp3" : "IDMsgSystemGroupDlg_cpp3"),
                      DialogField::kNumber);
    if (AllGroupDigits(number) && static_cast<int>(number.size()) == mailboxNumberLength) return {};
    // A number of the right length with other characters than digits gets
    // the length text too.
    return Refuse(FormatTranslatedText(addDialog ? "IDNewMessageSystemGroupAddDlg01" : "IDMessage1SystemGroupDlg_02",
                                       {mailboxNumberLength}),
                  DialogField::kNumber);
}

FieldRefusal CheckCallerNameFields(bool addDialog, const std::string& number, const std::string& description,
                                   const CSystemParameters* set, bool editFlag, const std::string& initialNumber) {
    if (auto refusal = CheckLength(description, kMaxCallerNameChars, DialogField::kName)) return *refusal;
    if (auto refusal = CheckLength(number, kMaxCallerNameChars, DialogField::kNumber)) return *refusal;
    if (!AllGroupDigits(number))
        return Refuse(GetTranslatedText(addDialog ? "IDMsgSysCallerNameAddDlg_cpp1" : "IDMsgSysCallerNameDlg_cpp1"),
                      DialogField::kNumber);
    // A negative result means the number is not in the set. Any hit refuses a new entry; an edited
    // one with editFlag may keep its own number: starting from "5551", "5551" passes while an
    // existing "5552" is refused.
    if (set && set->FindCallerNameAnnouncement(number) >= 0) {
        if (addDialog) return Refuse(GetTranslatedText("IDMsgSysCallerNameAddDlg_cpp2"), DialogField::kNumber);
        if (!editFlag || number != initialNumber)
            return Refuse(GetTranslatedText("IDMsgSysCallerNameDlg_cpp2"), DialogField::kNumber);
    }
    if (description.find_first_of("~^\\") != std::string::npos)
        return Refuse(GetTranslatedText("IDS_SysCallerNameAddDlg_cpp_Err_1"), DialogField::kName);
    return {};
}

}  // namespace groups
