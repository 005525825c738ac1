/*
 * Answers the parameter checks' questions from whichever document is active at that moment. Each
 * query asks Document() afresh, so nothing is cached and a change of active document takes effect
 * at the next check. With no document, the queries give a fixed fallback value or null, and a
 * message is dropped.
 */
#include "console/document/validation_host.h"

#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "console/document/shared_work.h"
#include "console/document/table_groups.h"
#include "console/common/message_box_service.h"
#include "console/common/frame_messages.h"

namespace radurad {

namespace {
// The mailbox-number length byte of the administration table.
constexpr size_t kMailboxNumberLengthOffset = 6770;
constexpr int kNumberLengthUnset = 255;
constexpr int kLongRemoteForwardNumber = 24;
}  // namespace

CDocumentValidationHost::CDocumentValidationHost(std::function<CRaduradDoc*()> activeDocument)
    : m_activeDocument(std::move(activeDocument)) {}

// An empty function falls back to the main window's active document; a supplied one is used even
// when it gives null.
CRaduradDoc* CDocumentValidationHost::Document() const {
    return m_activeDocument ? m_activeDocument() : GetActiveRaduradDoc();
}

int CDocumentValidationHost::GetMailboxNumberLength() {
    CRaduradDoc* doc = Document();
    return doc ? doc->AdminTable()[kMailboxNumberLengthOffset] : kNumberLengthUnset;
}

int CDocumentValidationHost::GetSystemType() {
    CRaduradDoc* doc = Document();
    return doc ? doc->GetSystemType() : CRaduradDoc::kNoSystemType;
}

int CDocumentValidationHost::GetRemoteCallFwdNumberLength() {
    CRaduradDoc* doc = Document();
    return doc ? doc->GetRemoteCallFwdNumberLength() : kLongRemoteForwardNumber;
}

// The pointer refers into the document, which keeps ownership, so a caller must not hold it beyond
// the document's life.
schema::IMailboxLookup* CDocumentValidationHost::GetMasterMailboxList() {
    CRaduradDoc* doc = Document();
    return doc ? &doc->Groups().Mailboxes() : nullptr;
}

const CParametersTree* CDocumentValidationHost::GetServiceSettingsTree() {
    CRaduradDoc* doc = Document();
    return doc ? &doc->Groups().ServiceSettingsForChecks() : nullptr;
}

const CSystemParameters* CDocumentValidationHost::GetSystemParameters() {
    CRaduradDoc* doc = Document();
    return doc ? doc->Sets().System() : nullptr;
}

// The text is shown through the document's own message box service, and without that service it is
// dropped.
void CDocumentValidationHost::ShowMessage(const std::string& text) {
    CRaduradDoc* doc = Document();
    if (doc && doc->Services().messageBox) doc->Services().messageBox->Show(text, mb::kOk | mb::kIconWarning);
}

}  // namespace radurad
