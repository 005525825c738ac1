// The validator of edited parameter values. One check is about one node: the
// node's id selects the rule, the rule looks at the typed text, and the answer
// is no message (the value may be stored) or a message for the user. Messages
// are returned by value: the key that chose the wording and the translated,
// formatted text; the caller keeps what it receives, nothing is freed.
//
// Numbers are read in the C locale whatever the process locale is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/schema/mailbox_lookup.h"

class CParametersNode;
class CParametersTree;
class CSystemParameters;

namespace schema {

// The rule groups of Validate's mask.
enum ValidateGroup : uint32_t {
    VALIDATE_MAILBOX = 0x01,
    VALIDATE_COS = 0x02,
    VALIDATE_PORTTRUNK = 0x04,
    VALIDATE_SERVICES = 0x08,
    VALIDATE_SYSTEM = 0x10,
    VALIDATE_SECURITY = 0x20,
    VALIDATE_HARDWARE = 0x40,
};

// How much a message says.
enum ValidateMessageStyle : uint32_t {
    MSGSTYLE_NAME = 1,    // names the node
    MSGSTYLE_DETAIL = 2,  // a range message carries the failed check's detail
    MSGSTYLE_RANGE = 4,   // range and character messages show what is allowed
};

struct ValidationMessage {
    std::string key;     // the language key of the message's wording
    std::string text;    // the translated text with its values filled in
    std::string detail;  // the key of the failed check's detail text, when it has one
    friend bool operator==(const ValidationMessage&, const ValidationMessage&) = default;
};
using ValidateResult = std::optional<ValidationMessage>;

// Replaces the first run of decimal digits in `text` by `first` and the next run
// after it by `second`. With an expected value, the run must equal it. The text
// changes only when both replacements succeed (true).
bool ReplaceFirstTwoNumbers(std::string& text, const std::string& first, const std::string& second,
                            const char* expectedFirst = nullptr, const char* expectedSecond = nullptr);

struct RuleRow;

// A tree control that a local validator checks as a whole (ValidateTree).
class ITreeValidation {
public:
    virtual ~ITreeValidation() = default;
    // Takes the open editor's value (checked as any edit) and walks every item,
    // accepting each as it stands; false when the editor's value was refused.
    virtual bool ValidateTreeItems() = 0;
};

// What the checks read of the open document: the numbering plan of its
// administration table, its master mailbox list, its system groups and its
// service settings. The console installs one for the active document; without
// one the mailbox-number length counts as not set and there are no lists.
class IValidationHost {
public:
    virtual ~IValidationHost() = default;
    // The number of digits of every mailbox number; 255 when not set.
    virtual int GetMailboxNumberLength() = 0;
    // The voice-system type (0..12); another value when none is known.
    virtual int GetSystemType() = 0;
    // The longest remote call-forwarding number (24 or 16).
    virtual int GetRemoteCallFwdNumberLength() = 0;
    // The document's own list of every mailbox; null when it has none.
    virtual IMailboxLookup* GetMasterMailboxList() = 0;
    // The mailbox and extension groups; null when they are not at hand.
    virtual const CSystemParameters* GetSystemParameters() = 0;
    // The service-settings tree; null when it is not at hand.
    virtual const CParametersTree* GetServiceSettingsTree() = 0;
    // Shows a message box with one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace schema

class CValidateParams {
public:
    CValidateParams();
    // A local validator bound to a page's tree control: every style flag set.
    explicit CValidateParams(schema::ITreeValidation* treeControl);
    virtual ~CValidateParams();
    CValidateParams(const CValidateParams&) = delete;
    CValidateParams& operator=(const CValidateParams&) = delete;

    // The mailbox list that existence and duplicate checks consult.
    void SetOwner(schema::IMailboxLookup* owner) { m_owner = owner; }
    schema::IMailboxLookup* GetOwner() const { return m_owner; }
    // The open document the checks read (null: none).
    void SetHost(schema::IValidationHost* host) { m_host = host; }
    schema::IValidationHost* GetHost() const { return m_host; }

    // Runs the rule groups of `mask` in bit order; the first message ends the
    // walk. A rule may change `text` (letters upper-cased by a character check):
    // the caller stores the changed text.
    schema::ValidateResult Validate(const CParametersNode* node, std::string& text, uint32_t mask);

    // Closes and checks the bound tree control's editor; true when it closed (also
    // without a control: there is nothing to close).
    bool ValidateTree();

    // True when the text equals one of the node's choice texts byte for byte.
    bool IsEnumValue(const CParametersNode* node, const std::string& text) const;

    const schema::ValidateResult& GetLastMessage() const { return m_last; }
    void SetLastMessage(schema::ValidateResult message) { m_last = std::move(message); }
    uint32_t SetFlags(uint32_t flags);
    void RestoreFlags() { m_flags = m_savedFlags; }
    uint32_t GetFlags() const { return m_flags; }
    void SetExtensionLengthRange(int minimum, int maximum);
    // The voice-system type (0..12) that sets the ranges of the retry times, the
    // busy delay, the greeting and the message length: the host's when there is
    // one, else the one set here. With any other value the retry times and the
    // busy delay are left unchecked and the class-of-service lengths get the
    // widest range of any type.
    void SetSystemType(int type) { m_systemType = type; }
    int GetSystemType() const;
    // The host's mailbox-number length, 255 without a host.
    int GetMailboxNumberLength() const;
    int GetExtensionLengthMin() const { return m_extMin; }
    int GetExtensionLengthMax() const { return m_extMax; }

    // The checks. Each returns its message (also kept as the last message).
    schema::ValidateResult CheckDigits(const CParametersNode* node, const std::string& text);
    schema::ValidateResult CheckNumberRange(const CParametersNode* node, const std::string& text, long minimum,
                                            long maximum, bool digitsFirst);
    schema::ValidateResult CheckLength(const CParametersNode* node, const std::string& text, int minimum, int maximum);
    // Upper-cases the letters a-z of `text` in place, then checks its characters.
    schema::ValidateResult CheckCharset(const CParametersNode* node, std::string& text, const char* allowed);
    schema::ValidateResult CheckLengthAndCharset(const CParametersNode* node, std::string& text, int minimum,
                                                 int maximum, const char* allowed);
    schema::ValidateResult CheckAlwaysValid(const CParametersNode* node, const std::string& text);
    schema::ValidateResult CheckNoForbiddenChars(const CParametersNode* node, const std::string& text);
    schema::ValidateResult CheckNoLeadingZero(const std::string& text, const CParametersNode* node);
    schema::ValidateResult CheckCustomServiceNumber(const std::string& text, const CParametersNode* node);
    schema::ValidateResult CheckTime(const CParametersNode* node, const std::string& text, int minMinutes,
                                     int maxMinutes, int minHours, int maxHours);
    schema::ValidateResult CheckStepNumber(const CParametersNode* node, const std::string& text, long minimum,
                                           long maximum, long step);
    schema::ValidateResult CheckSignedStep(const CParametersNode* node, const std::string& text, long minimum,
                                           long maximum, long step);
    schema::ValidateResult CheckRealStep(const CParametersNode* node, const std::string& text, double minimum,
                                         double maximum, double step);
    schema::ValidateResult CheckIPAddress(const CParametersNode* node, const std::string& text);
    schema::ValidateResult CheckPortList(const CParametersNode* node, const std::string& text, long minimum,
                                         long maximum);
    schema::ValidateResult ValidateDialString16(const std::string& text);

    // Number checks against the numbering plan, the owner list and the groups.
    schema::ValidateResult CheckMailboxNumber(const std::string& text, const CParametersNode* node, bool consultList,
                                              bool mustBeNew);
    schema::ValidateResult CheckMailboxNumberMagnitude(const std::string& text);
    schema::ValidateResult CheckInterviewMailbox(const std::string& text, const CParametersNode* node, bool fullChecks);
    schema::ValidateResult CheckInterviewMailboxReference(const std::string& text, const CParametersNode* node);
    schema::ValidateResult CheckTransferMailbox(const std::string& text);
    schema::ValidateResult CheckOperatorMailbox(const std::string& text);
    schema::ValidateResult ValidateMailboxOrGroupNumber(const std::string& text, bool emptyAllowed);
    schema::ValidateResult ValidateExtensionConflicts(const std::string& text);
    // True when the text is one of the automated attendant's alternate
    // extensions; sets no message. An unreadable list is shown and counts as none.
    bool CheckAlternateExtensions(const std::string& text);

    // The rule groups. Each runs the common frame: a node with id 0 passes and
    // leaves the last message alone; otherwise the last message is cleared, the
    // style flags become MSGSTYLE_NAME and the id's rule (if any) runs.
    virtual schema::ValidateResult ValidateMailboxParam(const CParametersNode* node, std::string& text,
                                                        bool fullChecks);
    virtual schema::ValidateResult ValidateCOSParam(const CParametersNode* node, std::string& text);
    virtual schema::ValidateResult ValidatePortTrunkParam(const CParametersNode* node, std::string& text);
    virtual schema::ValidateResult ValidateServiceSettingsParam(const CParametersNode* node, std::string& text);
    virtual schema::ValidateResult ValidateSystemParam(const CParametersNode* node, std::string& text);
    virtual schema::ValidateResult ValidateSecurityParam(const CParametersNode* node, std::string& text);
    virtual schema::ValidateResult ValidateHardwareParam(const CParametersNode* node, std::string& text);
    // The rows of the PBX-type defaults, with the bounds and the step (0: none)
    // of the default record being edited.
    schema::ValidateResult ValidateWithRange(const CParametersNode* node, std::string& text, long first, long second,
                                             long step);

protected:
    // The frame's first steps; false when the node has id 0 (nothing to check).
    bool BeginGroup(const CParametersNode* node);
    schema::ValidateResult Fail(const char* key, std::string text);
    schema::ValidateResult Pass();
    schema::ValidateResult InvalidValue(const CParametersNode* node);
    schema::ValidateResult RangeMessage(const CParametersNode* node, const char* detailKey, long minimum, long maximum);
    schema::ValidateResult CharsetMessage(const CParametersNode* node, const char* allowed);

private:
    // Runs `check` with the extension length range minimum..maximum, then sets
    // the range back to 2..5.
    template <class Check>
    schema::ValidateResult WithExtensionRange(int minimum, int maximum, Check check);
    schema::ValidateResult FailKey(const char* key);
    // Runs one row of the mailbox, class-of-service, port/trunk or service-settings rules.
    schema::ValidateResult RunRule(const schema::RuleRow& row, const CParametersNode* node, std::string& text,
                                   bool fullChecks);
    const CSystemParameters* SystemGroups() const;
    bool IsMailboxGroup(const std::string& text) const;
    bool IsInterviewMailbox(const std::string& text) const;

    schema::IMailboxLookup* m_owner = nullptr;
    schema::IValidationHost* m_host = nullptr;
    schema::ITreeValidation* m_treeControl = nullptr;
    int m_extMin = 2;
    int m_extMax = 5;
    schema::ValidateResult m_last;
    uint32_t m_flags = 0;
    uint32_t m_savedFlags = 0;
    int m_systemType = 100;
};

// The console's one shared validator.
CValidateParams& GetValidateParams();
