// The mailbox password dialog's rules (no widgets): a new password typed
// twice, checked by the rules of the password it is for. The dialog only
// collects and checks the text; its caller stores it. A password is never
// logged and never shown.
#pragma once

#include <string>

class CParameterDescriptor;
class CParametersTree;

namespace mailboxes {

// Which password the dialog checks.
enum PasswordMode : int {
    kAdministratorPassword = 1,
    kSystemManagerPassword = 2,
    kMessageManagerPassword = 3,
    kMailboxPassword = 4,
};

// Longest password the two fields take.
inline constexpr int kMaxPasswordChars = 16;

// The help page of the mailbox password.
inline constexpr const char* kMailboxPasswordHelp = "data\\12.htm#pg50_200pg-te0099";

struct PasswordVerdict {
    enum Outcome {
        kAccepted,  // the dialog closes with OK
        kMismatch,  // the two texts differ: the message, focus on the confirmation
        kAskEmpty,  // an empty password: the user is asked (message is the question)
        kRefused,   // a rule of the mode refused it: the message
    };
    Outcome outcome = kAccepted;
    std::string message;
};

class CMailboxPasswordLogic {
public:
    int mode = kMailboxPassword;
    std::string helpPath;
    // Shortest password of modes 2 and 3 (set by the caller).
    int minimumLength = 0;
    // Mode 4 reads its minimum from "IDSubscriber|IDSubscriberMinPassLen" of
    // the document's system security tree (none: no minimum).
    const CParametersTree* securityTree = nullptr;
    // The name of the field a refusal names; empty: the mode's own name.
    std::string fieldName;

    // OK pressed with the two texts.
    PasswordVerdict Check(const std::string& password, const std::string& confirmation) const;
    // The user said Yes to an empty password: accepted, without the rules
    // of the mode (no minimum length either).
    PasswordVerdict ConfirmEmpty() const;
    // The minimum length of the mode (0: none).
    int MinimumLength() const;
    // The rule of the mode in one sentence, with the lengths in force: the
    // dialog shows it and every refusal ends with it.
    std::string RuleText() const;
    // The field a refusal names.
    std::string FieldName() const;

private:
    PasswordVerdict CheckMinimum(const std::string& password) const;
};

// The password user stream of node 5: version 101, the length as a 32-bit
// value, the bytes. False when the stream cannot be made or written.
bool WriteMailboxPasswordStream(CParameterDescriptor& node, const std::string& password);
// Reads it back; false when the stream is damaged. No stream: empty, true.
bool ReadMailboxPasswordStream(CParameterDescriptor& node, std::string& password);

}  // namespace mailboxes
