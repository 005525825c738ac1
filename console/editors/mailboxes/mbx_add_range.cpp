/*
 * Keeps the first number, last number and count of a mailbox range in step as text, and decides
 * whether the range may be added. The change handlers rewrite one field from the other two, or
 * empty it when no result can be made. Check reads the same three strings, so the dialog has to
 * call the handler that fits after each edit. It stops at the first refusal and answers the
 * message with the field to focus; it adds no mailbox itself.
 */
#include "console/editors/mailboxes/mbx_add_range.h"

#include "console/tables/mailbox_list.h"
#include "console/schema/system_parameters.h"
#include "console/schema/validate_params.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

namespace mailboxes {

// Nine digits at most keep the sum inside both unsigned and int: 999999999 fits either, so the
// casts below lose nothing. On failure value is left as it was, and "007" reads as 7.
bool ReadUnsigned(const std::string& text, unsigned& value) {
    if (text.empty() || text.size() > 9) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    value = v;
    return true;
}

CAddMailboxRangeLogic::CAddMailboxRangeLogic(CMailboxList* workingCopy, int existingRows, int numberLength,
                                             const CSystemParameters* groups)
    : m_work(workingCopy), m_rows(existingRows), m_length(numberLength), m_groups(groups) {}

// The last number belongs to the range, hence the minus 1: first "100" and count "5" give "104".
void CAddMailboxRangeLogic::FirstOrCountChanged() {
    unsigned f = 0, c = 0;
    if (ReadUnsigned(first, f) && ReadUnsigned(count, c) && c > 0)
        last = std::to_string(f + c - 1);
    else
        last.clear();
}

// The reverse sum, both ends counted: "100" to "104" gives "5". A last number below the first
// empties the count, which Check then refuses.
void CAddMailboxRangeLogic::LastChanged() {
    unsigned f = 0, l = 0;
    if (ReadUnsigned(first, f) && ReadUnsigned(last, l) && l >= f)
        count = std::to_string(l - f + 1);
    else
        count.clear();
}

void CAddMailboxRangeLogic::CountUpdated() {
    unsigned c = 0;
    if (!ReadUnsigned(count, c) || c == 0) count.clear();
}

// 0 stands for both "0" and unreadable text, so Check tests the strings before it uses these
// values.
int CAddMailboxRangeLogic::FirstValue() const {
    unsigned v = 0;
    return ReadUnsigned(first, v) ? static_cast<int>(v) : 0;
}

int CAddMailboxRangeLogic::LastValue() const {
    unsigned v = 0;
    return ReadUnsigned(last, v) ? static_cast<int>(v) : 0;
}

int CAddMailboxRangeLogic::CountValue() const {
    unsigned v = 0;
    return ReadUnsigned(count, v) ? static_cast<int>(v) : 0;
}

std::optional<CAddMailboxRangeLogic::Refusal> CAddMailboxRangeLogic::Check() const {
    // The fields keep what was typed or computed, however long: a count or
    // a last number past the limits is refused here with the limit named.
    const int room = m_rows < kMaxMailboxes ? kMaxMailboxes - m_rows : 0;
    unsigned c = 0;
    // With a limit of 1024 and 1000 rows there is room for 24: "24" passes, "25" is refused, and
    // so is a text of ten digits, which ReadUnsigned does not take.
    if (!count.empty() && (!ReadUnsigned(count, c) || c > static_cast<unsigned>(room)))
        return Refusal{text::FormatTranslatedText("IDMsgAddRangeTooMany", {count.c_str(), kMaxMailboxes, m_rows, room}),
                       false, Focus::Count};
    if (first.empty()) return Refusal{text::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp00"), true, Focus::First};
    // Catches a sum that outgrew the number length: at length 3, first "998" and count "5" give
    // "1002", and the message names "999" as the end. A first number that is itself too long is
    // left to the checks below.
    if (m_length > 0 && m_length < 10 && static_cast<int>(first.size()) <= m_length &&
        static_cast<int>(last.size()) > m_length)
        return Refusal{text::FormatTranslatedText("IDMsgAddRangePastLastNumber",
                                                  {last.c_str(), std::string(static_cast<size_t>(m_length), '9').c_str(),
                                                   m_length}),
                       false, Focus::Count};
    for (const std::string* number : {&first, &last}) {
        if (schema::ValidateResult r = GetValidateParams().CheckMailboxNumber(*number, nullptr, false, false))
            return Refusal{r->text, false, number == &first ? Focus::First : Focus::Last};
    }
    // Without a count the range is not known yet.
    if (count.empty() || last.empty())
        return Refusal{text::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp09"), false, Focus::Count};
    const long f = FirstValue(), l = LastValue();
    if (l < f) return Refusal{text::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp09"), false, Focus::Last};
    // Tested twice because the count is a text of its own and need not agree with the two ends.
    if ((l - f + 1) + m_rows > kMaxMailboxes || CountValue() + m_rows > kMaxMailboxes)
        return Refusal{text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp01", {kMaxMailboxes}), false,
                       Focus::Count};
    if (static_cast<int>(first.size()) != m_length || static_cast<int>(last.size()) != m_length)
        return Refusal{text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp02", {m_length}), false, Focus::First};
    for (long n = f; n <= l; ++n) {
        // Padded as AddRange pads the number it stores, so that like is compared with like: 7 at
        // length 3 is looked up as "007".
        std::string text = std::to_string(n);
        if (static_cast<int>(text.size()) < m_length) text.insert(0, static_cast<size_t>(m_length) - text.size(), '0');
        if (m_work && m_work->FindByNumber(text) >= 0)
            return Refusal{text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp03", {text.c_str()}), false,
                           Focus::First};
        if (m_work && m_work->FindByInterviewMailbox(text) >= 0) {
            const std::string a = text::GetTranslatedText("IDLastErrorValidateParamsCpp12");
            const std::string b = text::GetTranslatedText("IDLastErrorValidateParamsCpp13");
            return Refusal{a + " " + text + " " + b, false, Focus::First};
        }
        if (m_groups && m_groups->FindMailboxGroup(text) >= 0)
            return Refusal{text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp04", {text.c_str()}), false,
                           Focus::First};
        // The extension goes in without padding, as AddRange stores it: number "0042" is checked
        // as extension "42".
        if (sameNumber)
            if (std::optional<std::string> refusal = CheckExtension(std::to_string(n)))
                return Refusal{text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp10", {text.c_str()}) + " " +
                                   *refusal,
                               false, Focus::First};
    }
    return std::nullopt;
}

std::optional<std::string> CAddMailboxRangeLogic::CheckExtension(const std::string& extension) const {
    // The checks the editor's Apply makes of every mailbox's extension, made
    // here so that a range is refused before its mailboxes exist.
    if (extension.size() < 2 || extension.size() > 5)
        return text::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp11");
    if (m_work && m_work->FindByExtension(extension) >= 0)
        return text::GetSectionText("MESSAGEBOX", "IDSAllStrTabMBoxEditorPage_cpp1");
    // The search above sees mailboxes only, so the members of the extension groups are compared
    // one by one; an empty slot is stepped over.
    if (m_groups) {
        for (int g = 0; g < m_groups->GetExtensionGroupCount(); ++g) {
            const CSystemGroup* group = m_groups->GetExtensionGroup(g);
            if (!group) continue;
            for (int i = 0; i < group->members.GetCount(); ++i) {
                const CMemberRecord* member = group->members.GetAt(i);
                if (member && member->extension == extension)
                    return text::FormatTranslatedText("IDMessageTabMBoxEditorPage_50", {extension.c_str()});
            }
        }
    }
    if (!operatorDayExtension.empty() && extension == operatorDayExtension)
        return text::GetSectionText("MESSAGEBOX", "IDSAllStrTabMBoxEditorPage_cpp1");
    return std::nullopt;
}

}  // namespace mailboxes
