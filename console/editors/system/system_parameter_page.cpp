#include "console/editors/system/system_parameter_page.h"

#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/schema/validate_params.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "console/schema/schema_text.h"

#include <cstdio>
#include <cstdlib>

namespace syspages {
namespace {

using schema::GetTranslatedText;

constexpr const char* kMorningPath = "IDTimeSetting|IDDailyHoursSetting|IDMorningHours";
constexpr const char* kEmailOnPath = "IDEmailIntegration|IDEmailIntegration1";
constexpr const char* kEmailAddressPath = "IDEmailIntegration|IDSEmAddress";
constexpr const char* kEmailLengthPath = "IDEmailIntegration|IDSEmMaxMessLen";

// Minutes after midnight of an "hh:mm" text (a 12-hour text with AM/PM is
// read too); -1 when it is no time.
int Minutes(const std::string& text) {
    int h = 0, m = 0;
    char half[3] = {};
    const int n = std::sscanf(text.c_str(), "%d:%d %2s", &h, &m, half);
    if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59) return -1;
    const std::string suffix(half);
    if (suffix == "PM" || suffix == "pm") h = h % 12 + 12;
    if ((suffix == "AM" || suffix == "am") && h == 12) h = 0;
    return h * 60 + m;
}

}  // namespace

CSystemParameterPage::CSystemParameterPage(radurad::CRaduradDoc* doc) : m_doc(doc) {}

int CSystemParameterPage::ShowMessage(const std::string& text, uint32_t type) const {
    radurad::MessageBoxService* boxes = m_doc ? m_doc->Services().messageBox : nullptr;
    return boxes ? boxes->Show(text, type) : radurad::mb::kIdCancel;
}

bool CSystemParameterPage::ActivatePage() {
    if (!m_doc || !m_doc->EnsureGroupRead(radurad::group::kSystemParameters)) return false;
    GetValidateParams().SetOwner(&m_doc->Groups().Mailboxes());
    if (m_loaded) return true;
    CSystemParameters* system = m_doc->Sets().Decoded() ? m_doc->Sets().System() : nullptr;
    if (!system) return false;
    try {
        m_work.Assign(*system);
    } catch (int) {
        ShowMessage(GetTranslatedText("IDMsgSystemParametersCopy"), radurad::mb::kOk);
        return false;
    }
    m_loaded = true;
    return true;
}

void CSystemParameterPage::MarkChanged(uint32_t bits) {
    if (!m_doc) return;
    m_doc->SetModifiedFlag(true);
    m_doc->MarkGroupDirty(radurad::group::kSystemParameters, bits);
}

std::string CSystemParameterPage::CheckDailyHours(const CParametersTree& tree) {
    const CParametersNode* morning = tree.GetParameterNodeByID(kMorningPath);
    const CParametersNode* afternoon = morning ? tree.GetNextSiblingItem(morning) : nullptr;
    const CParametersNode* evening = afternoon ? tree.GetNextSiblingItem(afternoon) : nullptr;
    if (!evening) return {};
    auto at = [](const CParametersNode* node) {
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        return d ? Minutes(d->GetValueAsString().str()) : -1;
    };
    const int m = at(morning), a = at(afternoon), e = at(evening);
    if (m < 0 || a < 0 || e < 0) return {};
    const bool ok = (m < a && a < e) || (a < e && e < m) || (e < m && m < a);
    return ok ? std::string() : GetTranslatedText("IDMsgTabParametersPage_cpp12");
}

std::string CSystemParameterPage::CheckEmail(const CParametersTree& tree) {
    const CParameterDescriptor* on = tree.GetParameterDescriptorByID(kEmailOnPath);
    const CParameterDescriptor* address = tree.GetParameterDescriptorByID(kEmailAddressPath);
    const CParameterDescriptor* length = tree.GetParameterDescriptorByID(kEmailLengthPath);
    if (!on || !address || !length) return {};
    if (on->GetSelectedEnum() == 0 && address->GetValueAsString().str().empty())
        return GetTranslatedText("IDMsgTabParametersPage_cpp5");
    const int n = std::atoi(length->GetValueAsString().str().c_str());
    if (n < 1 || n > 30) return GetTranslatedText("IDMessageTabParametersPage_01");
    return {};
}

std::string CSystemParameterPage::CheckMainTree(const CParametersTree& tree, std::string& failingPath) {
    std::string message = CheckDailyHours(tree);
    if (!message.empty()) {
        failingPath = kMorningPath;
        return message;
    }
    message = CheckEmail(tree);
    failingPath = message.empty() ? std::string() : kEmailAddressPath;
    return message;
}

bool CSystemParameterPage::ApplyPageData() {
    if (!m_loaded) return true;
    const std::string message = CheckMainTree(m_work.GetMainTree(), m_failingPath);
    if (!message.empty()) {
        ShowMessage(message, radurad::mb::kOk);
        return false;
    }
    CSystemParameters* system = m_doc && m_doc->Sets().Decoded() ? m_doc->Sets().System() : nullptr;
    if (!system) return false;
    if (m_doc->modified()) {
        // A copy that fails is found on a scratch set, so the document's set
        // stays as it was.
        try {
            CSystemParameters scratch;
            scratch.Assign(m_work);
            system->Assign(scratch);
        } catch (int) {
            ShowMessage(GetTranslatedText("IDMsgSystemParametersCopy"), radurad::mb::kOk);
            return false;
        }
    }
    LimitRemoteCallForwardNumbers();
    return true;
}

void CSystemParameterPage::LimitRemoteCallForwardNumbers() {
    const int length = m_doc->GetRemoteCallFwdNumberLength();
    CMailboxList& list = m_doc->Groups().Mailboxes();
    for (int i = 0; i < list.GetCount(); ++i) {
        CMailboxRef box = list.GetAt(i);
        _MailboxParams* params = box.GetParams();
        if (!params) continue;
        for (const char* path : {"IDRemCallFWD|IDRcTelNumber1", "IDRemCallFWD|IDRcTelNumber2"})
            if (CParameterDescriptor* d = params->tree[0].GetParameterDescriptorByID(path)) d->SetMaxTextLen(length);
    }
}

}  // namespace syspages
