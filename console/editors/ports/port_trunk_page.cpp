/*
 * Edits the service groups and the port and trunk assignments on a working copy, m_work, and hands
 * them to the document on apply. ActivatePage has to succeed first, since it fills the copy from
 * the document's set. Assign changes the copy and marks the document as modified; ApplyPageData
 * checks the groups and copies everything back. Sending to the unit is a separate step, which
 * ConfirmClosePage takes when the user agrees and the document is connected.
 */
#include "console/editors/ports/port_trunk_page.h"

#include <utility>

#include "console/controls/models/text_ops.h"

#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/ports/distribution_view.h"
#include "console/editors/ports/port_trunk_document.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/schema/schema_text.h"

namespace ports {
namespace {

using schema::GetTranslatedText;

// The option of an incoming call service that needs a number: interview
// mailbox (2) and custom service menu (3).
constexpr int kInterviewOption = 2;
// Both values are zero-based positions among the options that CCallServiceModeTree builds, so they
// must change together with the row order there.
constexpr int kCustomServiceOption = 3;

}  // namespace

CTabPORTTRUNKPage::CTabPORTTRUNKPage(radurad::CRaduradDoc* doc) : m_doc(doc) {}

int CTabPORTTRUNKPage::ShowMessage(const std::string& text, uint32_t type) const {
    // Without a message service the answer is Cancel, which makes ConfirmClosePage keep the page
    // open.
    radurad::MessageBoxService* boxes = m_doc ? m_doc->Services().messageBox : nullptr;
    return boxes ? boxes->Show(text, type) : radurad::mb::kIdCancel;
}

bool CTabPORTTRUNKPage::ActivatePage() {
    if (!m_doc || !m_doc->EnsureGroupRead(radurad::group::kMailboxes)) return false;
    // Done on each activation, even when the copy is already loaded, so that checks use this
    // document's mailboxes.
    GetValidateParams().SetOwner(&m_doc->Groups().Mailboxes());
    // A later activation keeps the working copy. Copying again would lose edits that have not been
    // applied.
    if (m_loaded) return true;
    CTrunkPortParams* master = DocumentPortTrunkServices(*m_doc);
    if (!master) {
        ShowMessage(GetTranslatedText("IDMsgPortTrunkDecode"), radurad::mb::kOk);
        return false;
    }
    if (!m_work.Assign(*master)) {
        ShowMessage(GetTranslatedText("IDMsgPortTrunkCopy"), radurad::mb::kOk);
        return false;
    }
    // Defaults go into the working copy alone; the document's set gets them with the next apply.
    if (m_work.GetServiceGroupCount() == 0) m_work.SetDefaults();
    m_loaded = true;
    return true;
}

// All checks come before the first change, so a refused request leaves the working copy as it was.
std::string CTabPORTTRUNKPage::Assign(const AssignRequest& r, AssignField* field) {
    const int bound = r.trunk ? kTrunks : kPorts;
    // A number outside 1 to the bound gets the range message, naming the
    // numbers the field takes.
    auto outOfRange = [&](int n, AssignField which) -> std::string {
        controls::DataExchange dx;
        // A negative number is passed as 0, which is also below the minimum, instead of wrapping
        // to a huge unsigned value.
        controls::DDV_TranslatedMinMaxUInt(dx, n < 0 ? 0u : static_cast<unsigned>(n), 1, static_cast<unsigned>(bound));
        if (dx.failed && field) *field = which;
        return dx.failed ? dx.message : std::string();
    };
    if (r.range) {
        for (const auto& [n, which] : {std::pair{r.first, AssignField::kFirst}, std::pair{r.last, AssignField::kLast}})
            if (std::string refusal = outOfRange(n, which); !refusal.empty()) return refusal;
        // Equal ends are refused as well: 5 to 5 is not a range and has to be asked for as a
        // single number.
        if (r.last <= r.first) {
            if (field) *field = AssignField::kFirst;
            return GetTranslatedText("IDMsgTabPersonalOptionsPage_cpp1");
        }
    } else if (std::string refusal = outOfRange(r.single, AssignField::kSingle); !refusal.empty()) {
        return refusal;
    }
    const bool none = r.group == kNoGroup;
    // Ports always have a group; a trunk may have none.
    if ((!none || !r.trunk) && (r.group < 0 || r.group >= m_work.GetServiceGroupCount()))
        return GetTranslatedText("IDMsgPortTrunkNoGroup");
    const auto g = static_cast<unsigned char>(r.group);
    // Requests count from 1 and the setters from 0, so trunks 5 to 8 become indexes 4 to 7.
    if (r.trunk) {
        if (r.range)
            m_work.SetTrunkGroupRange(r.first - 1, r.last - 1, g);
        else
            m_work.SetTrunkGroup(r.single - 1, g);
    } else {
        if (r.range)
            m_work.SetPortGroupRange(r.first - 1, r.last - 1, g);
        else
            m_work.SetPortGroup(r.single - 1, g);
    }
    MarkChanged();
    return {};
}

// The flags are set while the edit is still only in m_work. The group writer encodes the
// document's set, so the edit is not written until ApplyPageData has copied it there.
void CTabPORTTRUNKPage::MarkChanged() {
    if (!m_doc) return;
    m_doc->SetModifiedFlag(true);
    m_doc->SetGroupDirty(radurad::group::kPortTrunkServices, 1);
}

// Walks by position: child 1 of the root, then the child for the mode, then its child 1, whose
// children are the options. A missing node counts as passed. If night mode has the interview
// mailbox checked with no text, the first message is returned and later modes are not looked at.
std::string CTabPORTTRUNKPage::ValidateServiceGroup(const CParametersTree& tree) {
    CParametersNode* root = tree.GetRootItem();
    if (!root) return {};
    CParametersNode* callService = tree.GetChild(root, 1);
    for (int mode = 0; callService && mode < kTimeModes; ++mode) {
        CParametersNode* modeNode = tree.GetChild(callService, mode);
        CParametersNode* incoming = modeNode ? tree.GetChild(modeNode, 1) : nullptr;
        CParametersNode* first = incoming ? tree.GetChildItem(incoming) : nullptr;
        if (!first) continue;
        int index = -1;
        CParametersNode* checked = tree.GetRadioCheck(first, &index);
        if (!checked || (index != kInterviewOption && index != kCustomServiceOption)) continue;
        const CParameterDescriptor* d = checked->GetParameterDescriptor();
        if (d && d->GetValueAsString().str().empty())
            return GetTranslatedText(index == kInterviewOption ? "IDTabPersonalOptionsPage.cpp.Err1"
                                                               : "IDTabPersonalOptionsPage.cpp.Err2");
    }
    return {};
}

int CTabPORTTRUNKPage::FirstInvalidGroup(std::string& message) const {
    for (int i = 0; i < m_work.GetServiceGroupCount(); ++i) {
        const _ServiceGroup* group = m_work.GetServiceGroup(i);
        if (!group) continue;
        message = ValidateServiceGroup(group->tree);
        if (!message.empty()) return i;
    }
    return -1;
}

bool CTabPORTTRUNKPage::ApplyPageData() {
    // A page that never loaded has nothing to apply, and must not hold up the caller.
    if (!m_loaded) return true;
    std::string message;
    // One incomplete group stops the whole apply, so the document never receives part of the
    // edits.
    if (const int failing = FirstInvalidGroup(message); failing >= 0) {
        if (selectFailingGroup) selectFailingGroup(failing);
        ShowMessage(message, radurad::mb::kOk);
        return false;
    }
    CTrunkPortParams* master = m_doc ? DocumentPortTrunkServices(*m_doc) : nullptr;
    // The copy goes through the stream form: a copy that cannot be made is
    // found on a scratch set first, so the document's set is never emptied.
    CTrunkPortParams scratch;
    if (!master || !scratch.Assign(m_work) || !master->Assign(scratch)) {
        ShowMessage(GetTranslatedText("IDMsgPortTrunkCopy"), radurad::mb::kOk);
        return false;
    }
    return true;
}

bool CTabPORTTRUNKPage::ConfirmClosePage() {
    // The question depends on a PBX change alone; without one the page closes with no prompt,
    // whatever was edited.
    if (!m_changedByPbx) return true;
    const int answer = ShowMessage(GetTranslatedText("IDMsgTabPersonalOptionsPage_cpp2"), radurad::mb::kYesNoCancel);
    if (answer == radurad::mb::kIdCancel) return false;
    // No closes the page and leaves the document's set as it is, while Cancel keeps the page open.
    if (answer == radurad::mb::kIdNo) return true;
    if (!ApplyPageData()) return false;
    if (m_doc && m_doc->IsConnected()) {
        // SetChangedByPbx sets no dirty flag, so the group is marked here before the write is
        // requested.
        m_doc->SetGroupDirty(radurad::group::kPortTrunkServices, 1);
        m_doc->WriteChangedGroup(radurad::group::kPortTrunkServices);
    }
    return true;
}

void CTabPORTTRUNKPage::OnPageNotify(radurad::ITabPage*, int32_t code, uint32_t) {
    // Only the low 16 bits are compared, so 0x10065 matches as well as 101.
    if ((code & 0xFFFF) != 101 || !m_doc || !m_loaded) return;
    m_work.RemoveDeletedMailboxes(m_doc->Groups().DeletedMailboxes());
}

std::string CTabPORTTRUNKPage::DistributionHtml(int view) const {
    return BuildDistributionHtml(DistributionDataOf(m_work), view);
}

}  // namespace ports
