/*
 * Edits the security settings on a copy of the document's tree and commits that copy after
 * checking it. ActivatePage takes the copy once, ApplyPageData checks it and puts it back, and
 * ConfirmClosePage asks about applying only when a PBX change has marked the page. Changing a
 * password marks the document through MarkChanged, while the tree itself reaches the document only
 * with ApplyPageData.
 */
#include "console/editors/system/security_page.h"

#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/schema/security_trees.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/schema/schema_text.h"

#include <cctype>
#include <cstdlib>

namespace syspages {
namespace {

using schema::GetTranslatedText;

std::string ValueOf(const CParametersTree& tree, const char* path) {
    CSTR::CString out;
    return tree.GetValueAsStringByID(path, out) ? out.str() : std::string();
}

// A drop list of enable (index 0) / disable.
bool Enabled(const CParametersTree& tree, const char* path) {
    // A missing item counts as disabled, so the checks that depend on it are skipped.
    const CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
    return d && d->GetSelectedEnum() == 0;
}

}  // namespace

int PasswordKindOf(int32_t nodeId) {
    switch (nodeId) {
        case kAdministratorPasswordId:
            return 1;
        case kSystemManagerPasswordId:
            return 2;
        case kMessageManagerPasswordId:
            return 3;
        default:
            return 0;
    }
}

CTabSystemSecurityPage::CTabSystemSecurityPage(radurad::CRaduradDoc* doc) : m_doc(doc) {}

int CTabSystemSecurityPage::ShowMessage(const std::string& text, uint32_t type) const {
    radurad::MessageBoxService* boxes = m_doc ? m_doc->Services().messageBox : nullptr;
    // Without a document or a message service the answer is Cancel, which ConfirmClosePage takes
    // as a wish to stay on the page.
    return boxes ? boxes->Show(text, type) : radurad::mb::kIdCancel;
}

bool CTabSystemSecurityPage::ActivatePage() {
    if (!m_doc || !m_doc->EnsureGroupRead(radurad::group::kSecurity)) return false;
    // Set on each activation, even when the tree is loaded already: the validator is shared with
    // the system parameter page, which sets its owner in the same way.
    GetValidateParams().SetOwner(&m_doc->Groups().Mailboxes());
    // A second activation keeps m_edited, because copying the document's tree again would drop
    // edits not yet applied.
    if (m_loaded) return true;
    CSystemSecurity* security = m_doc->Sets().Decoded() ? m_doc->Sets().Security() : nullptr;
    if (!security) return false;
    m_edited = security->GetTree();
    m_loaded = true;
    return true;
}

void CTabSystemSecurityPage::MarkChanged() {
    if (!m_doc) return;
    m_doc->SetModifiedFlag(true);
    m_doc->SetGroupDirty(radurad::group::kSecurity, 1);
}

int CTabSystemSecurityPage::MinimumPasswordLength(const CParametersTree& tree) {
    // A missing item gives an empty text, which atoi turns into 0.
    return std::atoi(ValueOf(tree, kMinPasswordLengthPath).c_str());
}

bool CTabSystemSecurityPage::StorePassword(CParametersNode* node, const std::string& password) {
    if (!node || !schema::SetNodePassword(node, password)) {
        ShowMessage(GetTranslatedText("IDMsgTabSystemSecurityPage_cpp1"), radurad::mb::kOk);
        return false;
    }
    // Reached only once the node has taken the password, so a refused one does not mark the
    // document as modified.
    MarkChanged();
    return true;
}

std::string CTabSystemSecurityPage::CheckBeforeStore(const CParametersTree& tree, std::string& failingPath) {
    CValidateParams& v = GetValidateParams();
    const int minimum = MinimumPasswordLength(tree);
    const CParametersNode* fix = tree.GetParameterNodeByID(kFixDigitPath);
    const CParametersNode* prefix = tree.GetParameterNodeByID(kPrefixPath);
    if (!fix || !prefix || !fix->GetParameterDescriptor() || !prefix->GetParameterDescriptor()) {
        failingPath.clear();
        return GetTranslatedText("IDMsgTabSystemSecurityPage_cpp1");
    }
    const bool fixChosen = (fix->GetParameterDescriptor()->GetState() & ParamState::kOn) != 0;
    if (Enabled(tree, kDefaultPasswordPath) && fixChosen) {
        // The minimum is passed as both bounds: with a minimum length of 4, the fixed default
        // password must have exactly 4 digits. It is checked only while default passwords are
        // enabled and the fixed digits are the chosen variant.
        if (schema::ValidateResult r = v.CheckLength(fix, ValueOf(tree, kFixDigitPath), minimum, minimum)) {
            failingPath = kFixDigitPath;
            return r->text + GetTranslatedText("IDNewMessageTabSystemSecurityPage00");
        }
    }
    // The prefix is checked whether or not default passwords are enabled, and must have one or two
    // characters.
    if (schema::ValidateResult r = v.CheckLength(prefix, ValueOf(tree, kPrefixPath), 1, 2)) {
        failingPath = kPrefixPath;
        return r->text + GetTranslatedText("IDTabSystemSecurityPage.cpp.280");
    }
    failingPath.clear();
    return {};
}

std::string CTabSystemSecurityPage::CheckManagerPasswords(const CParametersTree& tree) {
    auto hasPassword = [&](const char* path) {
        const CParametersNode* node = tree.GetParameterNodeByID(path);
        // A missing node counts as having no password, so an enabled access is refused then too.
        return node && !schema::GetNodePassword(node).empty();
    };
    if (Enabled(tree, kSystemManagerAccessPath) && !hasPassword(kSystemManagerPasswordPath))
        return GetTranslatedText("IDMsgTabSystemSecurityPage_cpp3");
    if (Enabled(tree, kMessageManagerAccessPath) && !hasPassword(kMessageManagerPasswordPath))
        return GetTranslatedText("IDMsgTabSystemSecurityPage_cpp4");
    return {};
}

bool CTabSystemSecurityPage::ApplyPageData() {
    if (!m_loaded) return true;
    std::string message = CheckBeforeStore(m_edited, m_failingPath);
    if (!message.empty()) {
        ShowMessage(message, radurad::mb::kOk);
        return false;
    }
    CSystemSecurity* security = m_doc && m_doc->Sets().Decoded() ? m_doc->Sets().Security() : nullptr;
    if (!security) return false;
    security->GetTree() = m_edited;
    // Runs after the store, so a refusal here leaves the edited tree in the document and only
    // keeps the page from closing. The failing path is cleared because this check names no item.
    message = CheckManagerPasswords(m_edited);
    if (!message.empty()) {
        m_failingPath.clear();
        ShowMessage(message, radurad::mb::kOk);
        return false;
    }
    return true;
}

bool CTabSystemSecurityPage::ConfirmClosePage() {
    if (!m_changedByPbx) return true;
    const int answer = ShowMessage(GetTranslatedText("IDMsgTabSystemSecurityPage_cpp5"), radurad::mb::kYesNoCancel);
    if (answer == radurad::mb::kIdCancel) return false;
    // No closes the page without applying. Yes applies and, when connected, writes the security
    // group at once; a refused apply keeps the page open.
    if (answer == radurad::mb::kIdNo) return true;
    if (!ApplyPageData()) return false;
    if (m_doc && m_doc->IsConnected()) {
        m_doc->SetGroupDirty(radurad::group::kSecurity, 1);
        m_doc->WriteChangedGroup(radurad::group::kSecurity);
    }
    return true;
}

}  // namespace syspages
