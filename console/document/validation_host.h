// The validator's view of the active document: the mailbox-number length of its
// administration table, its voice-system type, its remote call-forwarding
// number length, its mailboxes, service settings and system groups. The program installs one at start-up
// (CValidateParams::SetHost); without an active document the length counts as
// not set and there are no groups.
#pragma once

#include <functional>

#include "console/schema/validate_params.h"

namespace radurad {

class CRaduradDoc;

class CDocumentValidationHost : public schema::IValidationHost {
public:
    // `activeDocument` gives the document the checks read (null: none); by
    // default the main window's active document.
    explicit CDocumentValidationHost(std::function<CRaduradDoc*()> activeDocument = {});

    int GetMailboxNumberLength() override;
    int GetSystemType() override;
    int GetRemoteCallFwdNumberLength() override;
    // The document's master mailbox list (empty until its table group is
    // read) and service-settings tree (the administration table's until
    // group 3 is read).
    schema::IMailboxLookup* GetMasterMailboxList() override;
    const CSystemParameters* GetSystemParameters() override;
    const CParametersTree* GetServiceSettingsTree() override;
    void ShowMessage(const std::string& text) override;

private:
    CRaduradDoc* Document() const;
    std::function<CRaduradDoc*()> m_activeDocument;
};

}  // namespace radurad
