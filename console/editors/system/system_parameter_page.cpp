#include "console/editors/system/system_parameter_page.h"

#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/schema/validate_params.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/shell/message_box.h"
#include "console/shell/paths.h"
#include "core/codec/orvtables.h"
#include "platform/files.h"
#include "console/shell/messages.h"
#include "console/schema/schema_text.h"

#include <cstdio>
#include <cstring>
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

std::string CSystemParameterPage::ApplyPbxDefaults(CParametersTree& shown) {
    if (!m_doc || !m_doc->Sets().Decoded()) return {};
    CSTR::CString pbxText, modeText;
    shown.GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", pbxText);
    shown.GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDIntegrationMode", modeText);
    int pbxId = 0, modeId = 0;
    for (const _PBX_TYPE_CELL& row : g_PBXTypeTable)
        if (pbxText.str() == row.name) {
            pbxId = static_cast<int>(row.id);
            break;
        }
    for (const _INTEGRATION_MODE_CELL& row : g_IntegrationModeTable)
        if (modeText.str() == row.name) modeId = static_cast<int>(row.id);
    const int systemType = m_doc->GetSystemType();

    const std::string path = radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile);
    if (!platform::fileExists(path)) return GetTranslatedText("IDExceptTabParametersPage_cpp1");
    std::vector<radurad::pbx::DefaultRowsRecord> rows;
    std::string errorKey;
    if (!radurad::pbx::ReadDefaultRows(path, rows, errorKey))
        return GetTranslatedText(errorKey == "IDMsgpbxdlg_cpp7" ? "IDExceptTabParametersPage_cpp2"
                                                                : "IDExceptTabParametersPage_cpp6");
    for (radurad::pbx::DefaultRowsRecord& row : rows) {
        if (row.unitModel != systemType || row.pbxType != pbxId || row.integrationMode != modeId || !row.tree) continue;
        row.tree->TranslateTree();
        radurad::CTableGroups& groups = m_doc->Groups();
        _ADMIEX* admi = groups.RefreshAdmin();
        if (groups.Codec().EncodeDefaultParameters(admi, row.tree.get()) != 1)
            return GetTranslatedText("IDExceptTabParametersPage_cpp6");
        std::memcpy(m_doc->AdminTable().data(), admi->image, radurad::CRaduradDoc::kAdminSize);
        m_pbxChanged = true;
        MarkChanged(radurad::dirty4::kSystemKeys);
        // The document's sets follow the table; each failure stops here.
        if (m_doc->Sets().System()->DecodeTrees(groups.Codec(), admi, systemType) != 1)
            return GetTranslatedText("IDMsgTabParametersPage_cpp9");
        if (!groups.ServiceSettings().DecodeTree(&groups.Codec(), admi))
            return GetTranslatedText("IDMsgTabParametersPage_cpp10");
        if (groups.Codec().DecodeHardwareSettings(admi, m_doc->Sets().Hardware()) != 1)
            return GetTranslatedText("IDMsgTabParametersPage_cpp11");
        // The PBX-dependent values of the shown tree.
        CParametersTree& main = m_doc->Sets().System()->GetMainTree();
        std::vector<std::string> paths = {"IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen",
                                          "IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq",
                                          "IDIntercomPagParams|IDPagCode|IDIppPagingCode_All",
                                          "IDTransferOutside|IDOutTransSeq|IDToEFATranSeq",
                                          "IDTransferOutside|IDOutTransSeq|IDToEFATranReconSeqOnBusy",
                                          "IDTransferOutside|IDOutTransSeq|IDToEFATranReconSeqOnNA",
                                          "IDPBXParams|IDPBXEnv|IDPbxWaitTimeForRecCID"};
        for (int i = 1; i <= 32; ++i)
            paths.push_back("IDIntercomPagParams|IDPagCode|IDIppPagingCode_" + std::to_string(i));
        for (const std::string& p : paths) {
            CSTR::CString value;
            CParameterDescriptor* d = shown.GetParameterDescriptorByID(p.c_str());
            if (d && main.GetValueAsStringByID(p.c_str(), value)) d->SetValue(value.str());
        }
        CParametersTree& ports = m_doc->Sets().System()->GetVpsPortExtensionTree();
        for (int i = 1; i <= 24; ++i) {
            const std::string p = "IDExtNoVPSPort|IDPbxExtNoOfVPSPort_" + std::to_string(i);
            CSTR::CString value;
            CParameterDescriptor* d = m_work.GetVpsPortExtensionTree().GetParameterDescriptorByID(p.c_str());
            if (d && ports.GetValueAsStringByID(p.c_str(), value)) d->SetValue(value.str());
        }
        return {};
    }
    return {};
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
    // After a PBX change the defaults of the service settings and the
    // hardware settings go to the unit too (the group-4 write follows).
    if (m_pbxChanged && m_doc->IsConnected()) {
        if (!m_doc->WriteSystemParameterRecords(3, 6)) return false;
        m_doc->SetGroupDirty(radurad::group::kHardware, 1);
        if (m_doc->WriteChangedGroup(radurad::group::kHardware) != 1) return false;
        m_pbxChanged = false;
    }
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
