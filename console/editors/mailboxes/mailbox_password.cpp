/*
 * Checks a typed password by the rules of its mode, and separately writes and reads a password as
 * a node's user stream. Check compares the two texts, then asks about an empty one, and only then
 * applies the mode's character and length rules. A refusal joins the field name, the reason and
 * the rule sentence. MinimumLength feeds both the length check and that sentence, so the two
 * agree. The stream functions run none of these checks, so a caller needs its verdict before it
 * writes.
 */
#include "console/editors/mailboxes/mailbox_password.h"

#include <cstdlib>

#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "core/codec/mailbox.h"
#include "outside/templates/paramtree.h"

namespace mailboxes {

namespace {

// The name of the field, what is wrong and the rule.
PasswordVerdict Refusal(const CMailboxPasswordLogic& logic, const std::string& reason) {
    return {PasswordVerdict::kRefused, schema::FormatTranslatedText("IDMsgPasswordFieldRefused",
                                                                    {logic.FieldName(), reason, logic.RuleText()})};
}

PasswordVerdict Refusal(const CMailboxPasswordLogic& logic, const char* key) {
    return Refusal(logic, schema::GetTranslatedText(key));
}

// A decimal number from the leading digits of a value text (C locale).
int LeadingNumber(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Stops a long run of digits from overflowing the int: "99999" ends as 9999, which is
        // above any length in use here. Text with no leading digit gives 0.
        if (value > 1000) break;
    }
    return value;
}

}  // namespace

int CMailboxPasswordLogic::MinimumLength() const {
    switch (mode) {
        case kSystemManagerPassword:
        case kMessageManagerPassword:
            return minimumLength;
        case kMailboxPassword: {
            if (!securityTree) return 0;
            CSTR::CString value;
            // A tree without this node counts as no minimum, just like no tree at all.
            if (!securityTree->GetValueAsStringByID("IDSubscriber|IDSubscriberMinPassLen", value)) return 0;
            return LeadingNumber(value.str());
        }
        default:
            return 0;
    }
}

std::string CMailboxPasswordLogic::RuleText() const {
    if (mode == kAdministratorPassword)
        return schema::FormatTranslatedText("IDMsgAdministratorPasswordRule", {kMaxPasswordChars});
    const int minimum = MinimumLength();
    // A negative minimum reads like none. With a minimum of 4 the other sentence is filled with 4
    // and 16.
    if (minimum <= 0) return schema::FormatTranslatedText("IDMsgMailboxPasswordUpTo", {kMaxPasswordChars});
    return schema::FormatTranslatedText("IDMsgMailboxPasswordLengths", {minimum, kMaxPasswordChars});
}

std::string CMailboxPasswordLogic::FieldName() const {
    // A name set by the caller wins over the mode's own name.
    if (!fieldName.empty()) return fieldName;
    switch (mode) {
        case kAdministratorPassword:
            return schema::GetTranslatedText("IDAdministratorPassword");
        case kSystemManagerPassword:
            return schema::GetTranslatedText("IDSystemManagerPassword");
        case kMessageManagerPassword:
            return schema::GetTranslatedText("IDMessageManagerPassword");
        default:
            return schema::GetTranslatedText("IDMbxPassword");
    }
}

PasswordVerdict CMailboxPasswordLogic::CheckMinimum(const std::string& password) const {
    const int minimum = MinimumLength();
    // The cast keeps the comparison signed; unsigned, a negative minimum would become a huge
    // number and refuse every password.
    if (static_cast<int>(password.size()) < minimum)
        return Refusal(*this, schema::FormatTranslatedText("IDMessageMailboxPasswordDlgCpp01", {minimum}));
    return {};
}

PasswordVerdict CMailboxPasswordLogic::Check(const std::string& password, const std::string& confirmation) const {
    // Comes before the test for empty, so one filled and one empty field is a mismatch and not the
    // question about an empty password.
    if (password != confirmation)
        return {PasswordVerdict::kMismatch, schema::GetTranslatedText("IDMsgMailboxPasswordDlg_cpp1")};
    // An empty password is the user's explicit choice, asked for in every
    // mode, a minimum length set or not.
    if (password.empty())
        return {PasswordVerdict::kAskEmpty, schema::GetTranslatedText("IDMsgMailboxPasswordDlg_cpp2")};
    CValidateParams& v = GetValidateParams();
    // The validators work on this copy, while CheckMinimum measures the password as it was typed.
    std::string text = password;
    switch (mode) {
        case kAdministratorPassword:
            // A validator result that tests true means the text failed. Both failures share one
            // reason here, and the rule sentence adds the length limit.
            if (v.CheckLength(nullptr, text, 0, kMaxPasswordChars) || v.CheckNoForbiddenChars(nullptr, text))
                return Refusal(*this, "IDMessageMailboxPasswordDlgCpp02");
            return {};
        case kSystemManagerPassword:
        case kMessageManagerPassword:
            // Characters are tested before length, so a text that is too long and also holds
            // letters is refused for the letters.
            if (v.CheckCharset(nullptr, text, "0123456789")) return Refusal(*this, "IDMessageMailboxPasswordDlgCpp03");
            if (v.CheckLength(nullptr, text, 0, kMaxPasswordChars))
                return Refusal(*this, "IDMessageMailboxPasswordDlgCpp04");
            return CheckMinimum(password);
        case kMailboxPassword:
            if (v.ValidateDialString16(text)) return Refusal(*this, "IDMessageMailboxPasswordDlgCpp00");
            return CheckMinimum(password);
        default:
            return {};
    }
}

PasswordVerdict CMailboxPasswordLogic::ConfirmEmpty() const {
    // A default verdict is kAccepted with an empty message, as in each "return {}" of the checks
    // above.
    return {};
}

bool WriteMailboxPasswordStream(CParameterDescriptor& node, const std::string& password) {
    // The old stream is released before the new one is written, so after a false return the caller
    // can't count on the old password still being there.
    try {
        // Written from the start: a longer old password must not survive
        // behind the new one.
        node.ReleaseUserStream();
        CMemoryStream* stream = node.CreateUserStream();
        if (!stream || stream->IsNull()) return false;
        stream->WriteInt(vpcodec::kMailboxPasswordStreamVersion).WriteInt(static_cast<int32_t>(password.size()));
        // An empty password is stored as the version and a length of 0 with no bytes after them,
        // and it reads back as empty.
        if (!password.empty() &&
            stream->Write(password.data(), static_cast<uint32_t>(password.size())) != password.size())
            return false;
    } catch (...) {
        return false;
    }
    return true;
}

bool ReadMailboxPasswordStream(CParameterDescriptor& node, std::string& password) {
    // Cleared first, so that a node without a stream doesn't leave the caller's earlier text in
    // place. Use the text only after a true return.
    password.clear();
    CMemoryStream* stream = node.GetUserStream(false);
    if (!stream || stream->IsNull()) return true;
    try {
        stream->SeekToBegin();
        int32_t version = 0, length = 0;
        stream->ReadInt(version).ReadInt(length);
        // The sign is tested first because the cast would turn -1 into 4294967295. Comparing with
        // the bytes left keeps a damaged length from causing a huge resize: with 6 bytes left, a
        // length of 7 is refused.
        if (length < 0 || static_cast<uint32_t>(length) > stream->GetSize() - stream->GetPosition()) return false;
        password.resize(static_cast<size_t>(length));
        if (length && stream->Read(password.data(), static_cast<uint32_t>(length)) != static_cast<uint32_t>(length))
            return false;
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace mailboxes
