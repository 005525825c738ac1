#include "console/shell/quick_setup_wizard.h"

#include "console/document/group_operations.h"
#include "console/document/line_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/services/service_settings.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/shell/imagefile.h"
#include "console/shell/paths.h"
#include "console/shell/shell_text.h"
#include "console/shell/view_logic.h"

#include "core/codec/admin.h"
#include "core/foundation/bcd.h"
#include "core/foundation/vmexception.h"

#include "outside/templates/templates.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace radurad {

namespace {

std::string DialogCaption(const char* dialog) {
    return TS(std::string("DIALOGS.") + dialog, "CAPTION");
}

constexpr const char* kPbxEnvPath = "IDPBXParams|IDPBXEnv";

// The custom-service and outside-number tables (tables 5 and 15).
constexpr size_t kCustomServiceTableBytes = 18800;
constexpr size_t kOutsideNumberTableBytes = 2048;

// The two security records of the administration table (keys 1 and 2).
constexpr uint32_t kSecurityOffset = 2;
constexpr uint32_t kSecuritySize = 36 + 14;

// Encodes the document's security set into its administration table.
bool EncodeSecurity(CRaduradDoc& doc) {
    if (!doc.Sets().Decoded()) return false;
    _ADMIEX* admi = doc.Groups().RefreshAdmin();
    if (doc.Sets().Security()->Encode(doc.Groups().Codec(), admi) != 1) return false;
    std::memcpy(doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- system security

std::string CWizSystemSecurityPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD1");
}

bool CWizSystemSecurityPage::OnSetActive() {
    CRaduradDoc* doc = m_services.doc;
    // What a cancel puts back: the security as the wizard found it.
    if (!m_saved && doc && doc->Sets().Decoded()) {
        m_tree = doc->Sets().Security()->GetTree();
        m_records.assign(doc->AdminTable().begin() + kSecurityOffset,
                         doc->AdminTable().begin() + kSecurityOffset + kSecuritySize);
        m_saved = true;
    }
    if (m_embedded && !m_embedded->ActivatePage()) return false;
    Sheet()->SetWizardButtons(wizard::kNext);
    return true;
}

bool CWizSystemSecurityPage::OnKillActive() {
    return !m_embedded || m_embedded->SavePageData();
}

int CWizSystemSecurityPage::OnWizardNext() {
    if (m_embedded && !m_embedded->ApplyPageData()) return wizard::kStay;
    if (m_services.doc && m_services.doc->Sets().Decoded() && !EncodeSecurity(*m_services.doc)) {
        // A security the codec cannot encode would not reach the unit: the
        // user stays on the page.
        if (m_services.messageBox) m_services.messageBox->Show(T("IDWizSystemSecurity.86"), mb::kOk);
        return wizard::kStay;
    }
    return wizard::kDefault;
}

void CWizSystemSecurityPage::OnCancel() {
    CRaduradDoc* doc = m_services.doc;
    if (!m_saved || !doc || !doc->Sets().Decoded()) return;
    doc->Sets().Security()->GetTree() = m_tree;
    std::copy(m_records.begin(), m_records.end(), doc->AdminTable().begin() + kSecurityOffset);
}

// ---------------------------------------------------------------- PBX environment

std::string CWizPBXEnvironementPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD2");
}

bool CWizPBXEnvironementPage::OnSetActive() {
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    return true;
}

std::vector<CWizPBXEnvironementPage::Row> CWizPBXEnvironementPage::Rows() const {
    std::vector<Row> rows;
    CRaduradDoc* doc = m_services.doc;
    if (!doc || !doc->Sets().Decoded()) return rows;
    CParametersTree& tree = doc->Sets().System()->GetMainTree();
    CParametersNode* env = tree.GetParameterNodeByID(kPbxEnvPath);
    for (CParametersNode* n = env ? tree.GetChildItem(env) : nullptr; n; n = tree.GetNextSiblingItem(n)) {
        CParameterDescriptor* d = n->GetParameterDescriptor();
        rows.push_back({n->ML_GetTextID().c_str(), n->GetName().c_str(), d ? d->GetValueAsString().c_str() : ""});
    }
    return rows;
}

bool CWizPBXEnvironementPage::SetValue(const std::string& id, const std::string& text) {
    CRaduradDoc* doc = m_services.doc;
    if (!doc || !doc->Sets().Decoded() || id.empty()) return false;
    const std::string path = std::string(kPbxEnvPath) + "|" + id;
    CParameterDescriptor* d = doc->Sets().System()->GetMainTree().GetParameterDescriptorByID(path.c_str());
    return d && d->SetValue(text);
}

int CWizPBXEnvironementPage::OnWizardNext() {
    m_autoConfig = false;
    const int answer = m_services.messageBox ? m_services.messageBox->Show(T("IDMsgWizPBXEnvironement_cpp1"),
                                                                           mb::kOkCancel | mb::kIconQuestion)
                                             : mb::kIdCancel;
    if (answer == mb::kIdOk) {
        m_autoConfig = true;
        return qswiz::kAutoConfigurationPage;
    }
    return qswiz::kMailboxPage;
}

// ---------------------------------------------------------------- automatic configuration

CWizAutoConfigurationPage::CWizAutoConfigurationPage(const QuickSetupServices& s)
    : CWizardPage(qswiz::kAutoConfigurationPage), m_services(s) {
    if (s.doc && s.writer) m_autoConfig = std::make_unique<CQuickSetupAutoConfig>(*s.doc, *s.writer);
}

CWizAutoConfigurationPage::~CWizAutoConfigurationPage() {
    // The job ends at its next step at the latest; its page waits for it.
    while (m_job.IsRunning() && !m_job.Stop(0, 1000)) {}
    LeaveOperationState();
}

std::string CWizAutoConfigurationPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD20");
}

bool CWizAutoConfigurationPage::OnSetActive() {
    // The job reports its end to the page's window: without one it cannot run.
    if (!m_autoConfig || !m_window || m_job.IsRunning()) return false;
    m_autoConfig->Lights().Reset();
    m_progress = PercentHelper();
    m_progressText.clear();
    // While the page is shown the unit's transfer progress comes here.
    if (m_token) CRaduradDoc::FreeStateToken(m_token);
    m_services.doc->SetQuickSetupSheet([this](int32_t code, uint32_t data) { OnUnitNotification(code, data); });
    m_token = m_services.doc->PushOperationState(opstate::kQuickSetupAuto);
    Sheet()->SetWizardButtons(0);
    Sheet()->EnableCancel(false);
    platform::MessageTarget* window = m_window;
    CQuickSetupAutoConfig* job = m_autoConfig.get();
    const bool started = m_job.Start([job, window](const std::atomic<bool>&) -> uint32_t {
        const bool ok = job->Run();
        // The last thing the job does: tell the page.
        if (window) window->post(qsetup::kJobEnded, ok ? 0 : 1, 0);
        return ok ? 0 : 1;
    });
    if (!started) OnJobEnded(1);
    if (changed) changed();
    return true;
}

void CWizAutoConfigurationPage::OnJobEnded(uintptr_t failed) {
    while (m_job.IsRunning() && !m_job.Stop(0, qswiz::kStopWaitMs)) {}
    if (failed) {
        m_autoConfig->Lights().DarkenUnfinished();
        // The job's failure, shown here on the user-interface thread.
        if (m_services.messageBox && !m_autoConfig->FailureText().empty())
            m_services.messageBox->Show(m_autoConfig->FailureText(), mb::kOk);
        Sheet()->SetWizardButtons(wizard::kBack);
    } else {
        Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    }
    Sheet()->EnableCancel(true);
    if (changed) changed();
}

void CWizAutoConfigurationPage::OnCancel() {
    LeaveOperationState();
    if (m_autoConfig) m_autoConfig->RestorePBXEnvironment();
}

bool CWizAutoConfigurationPage::OnKillActive() {
    LeaveOperationState();
    return true;
}

void CWizAutoConfigurationPage::LeaveOperationState() {
    if (!m_services.doc) return;
    if (m_token) m_services.doc->PopOperationState(m_token, true);
    m_token = nullptr;
    m_services.doc->SetQuickSetupSheet({});
}

void CWizAutoConfigurationPage::OnUnitNotification(int32_t code, uint32_t data) {
    if (code == 5) {
        if (m_progress.GetTotal() == 0) m_progress.SetTotal(data);
        return;
    }
    if (code != 2 && code != 3) return;
    m_progress.SetDone(data);
    m_progressText = m_progress.FormatStatus(T("IDWizAutoConfigurationPage.Progress"));
    if (changed) changed();
}

// ---------------------------------------------------------------- mailboxes

bool SaveTempDocument(CRaduradDoc& doc, const std::string& relative) {
    return CAdminOperations::WriteDocumentFile(doc, GetDataFilePath(relative));
}

std::string CWizMailboxEditor::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD3");
}

bool CWizMailboxEditor::OnSetActive() {
    // Coming back from the port and trunk page keeps the edits as they are.
    m_returning = false;
    if (m_embedded && !m_embedded->ActivatePage()) return false;
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    return true;
}

bool CWizMailboxEditor::OnKillActive() {
    return !m_embedded || m_embedded->SavePageData();
}

int CWizMailboxEditor::OnWizardNext() {
    if (!m_snapshot) {
        if (!m_services.doc || !SaveTempDocument(*m_services.doc, qswiz::kMailboxSnapshot)) {
            if (m_services.messageBox) m_services.messageBox->Show(T("IDNewMessageWizMailboxEditor02"), mb::kOk);
            return wizard::kStay;
        }
        m_snapshot = true;
    }
    // The editor's list goes into the document; the unit gets it at Finish.
    if (m_embedded && !m_embedded->ApplyPageData()) return wizard::kStay;
    return wizard::kDefault;
}

int CWizMailboxEditor::OnWizardBack() {
    auto* env =
        dynamic_cast<CWizPBXEnvironementPage*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kPbxEnvironmentPage)));
    return env && env->AutoConfiguration() ? qswiz::kAutoConfigurationPage : qswiz::kPbxEnvironmentPage;
}

// ---------------------------------------------------------------- ports and trunks

std::string CWizPortTrunkPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD5");
}

bool CWizPortTrunkPage::OnSetActive() {
    CRaduradDoc* doc = m_services.doc;
    if (!m_saved && doc) {
        m_customServices = doc->Section(imagefile::kCustomServices);
        m_outsideNumbers = doc->Section(imagefile::kOutsideNumbers);
        m_saved = true;
    }
    if (m_embedded && !m_embedded->ActivatePage()) return false;
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    return true;
}

bool CWizPortTrunkPage::OnKillActive() {
    return !m_embedded || m_embedded->SavePageData();
}

int CWizPortTrunkPage::OnWizardNext() {
    return !m_embedded || m_embedded->ApplyPageData() ? wizard::kDefault : wizard::kStay;
}

int CWizPortTrunkPage::OnWizardBack() {
    if (auto* mailboxes = dynamic_cast<CWizMailboxEditor*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kMailboxPage))))
        mailboxes->SetReturning();
    return qswiz::kMailboxPage;
}

void CWizPortTrunkPage::OnCancel() {
    CRaduradDoc* doc = m_services.doc;
    if (!m_saved || !doc) return;
    doc->Section(imagefile::kCustomServices) = m_customServices;
    doc->Section(imagefile::kOutsideNumbers) = m_outsideNumbers;
    // The service settings' own tables follow the images again.
    if (doc->GroupRead(group::kServiceSettings)) {
        unsigned char* outside = nullptr;
        unsigned char* custom = GetCustomServiceTableBuffers(doc->Groups().ServiceSettings(), &outside);
        if (custom && m_customServices.size() >= kCustomServiceTableBytes)
            std::memcpy(custom, m_customServices.data(), kCustomServiceTableBytes);
        if (outside && m_outsideNumbers.size() >= kOutsideNumberTableBytes)
            std::memcpy(outside, m_outsideNumbers.data(), kOutsideNumberTableBytes);
    }
    doc->ClearGroupDirty(group::kServiceSettings, dirty3::kCustomServices);
}

// ---------------------------------------------------------------- finish dialog

CQuickSetupFinishDlgLogic::CQuickSetupFinishDlgLogic(const QuickSetupServices& s, QuickSetupFinishData& data)
    : m_doc(*s.doc), m_data(data), m_sender(*s.doc, *s.writer), m_boxes(s.messageBox) {}

CQuickSetupFinishDlgLogic::~CQuickSetupFinishDlgLogic() {
    while (m_worker.IsRunning() && !m_worker.Stop(0, 1000)) {}
    if (m_token) m_doc.PopOperationState(m_token, true);
}

bool CQuickSetupFinishDlgLogic::Start() {
    m_ended = false;
    m_failed = false;
    if (m_token) CRaduradDoc::FreeStateToken(m_token);
    m_token = m_doc.PushOperationState(opstate::kQuickSetupFinish);
    platform::MessageTarget* window = m_window;
    CQuickSetupSender* sender = &m_sender;
    QuickSetupFinishData* data = &m_data;
    const bool started = m_worker.Start([sender, data, window](const std::atomic<bool>&) -> uint32_t {
        const bool ok = sender->SendAll(*data);
        if (window) window->post(qsetup::kJobEnded, ok ? 0 : 1, 0);
        return 0;
    });
    // A worker that cannot start leaves the dialog failed, so it can be closed.
    if (!started) OnResult(1);
    return started;
}

void CQuickSetupFinishDlgLogic::OnResult(uintptr_t failed) {
    while (m_worker.IsRunning() && !m_worker.Stop(0, qswiz::kStopWaitMs)) {}
    if (m_token) m_doc.PopOperationState(m_token, true);
    m_token = nullptr;
    m_failed = failed != 0;
    if (m_failed) {
        m_sender.Lights().DarkenUnfinished();
        if (m_boxes) m_boxes->Show(m_sender.FailureText(), mb::kOk);
    }
    m_ended = true;
}

// ---------------------------------------------------------------- finish page

std::string CWizFinishPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD6");
}

bool CWizFinishPage::OnSetActive() {
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kFinish);
    uint8_t dt[6] = {};
    if (!m_services.writer || m_services.writer->ReadDateTime(dt)) {
        if (m_services.messageBox) m_services.messageBox->Show(T("IDMsgWizFinishPage_cpp2"), mb::kOk);
        m_pickersEnabled = false;
        return true;
    }
    m_shown = {2000 + dt[0], dt[1], dt[2], dt[3], dt[4]};
    m_sixth = dt[5];
    std::copy(dt, dt + 6, m_data.dateTime.begin());
    return true;
}

int CWizFinishPage::OnWizardBack() {
    return qswiz::kPortTrunkPage;
}

bool CWizFinishPage::SetDateTime(const DateTime& v) {
    if (!m_pickersEnabled) return false;
    if (v.year < 2000 || v.year > 2036 || v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31 || v.hour < 0 ||
        v.hour > 23 || v.minute < 0 || v.minute > 59)
        return false;
    m_shown = v;
    m_data.dateTimeChanged = true;
    return true;
}

bool CWizFinishPage::OnWizardFinish() {
    if (!m_services.messageBox ||
        m_services.messageBox->Show(T("IDMsgWizFinishPage_cpp1"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes)
        return false;
    m_data.dateTime = {static_cast<uint8_t>(m_shown.year - 2000), static_cast<uint8_t>(m_shown.month),
                       static_cast<uint8_t>(m_shown.day),         static_cast<uint8_t>(m_shown.hour),
                       static_cast<uint8_t>(m_shown.minute),      m_sixth};
    Sheet()->SetWizardButtons(wizard::kDisabledFinish);
    const int result = m_services.runFinishDialog ? m_services.runFinishDialog(m_data) : 2;
    if (result == 1) return true;
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kFinish);
    return false;
}

// ---------------------------------------------------------------- the wizard

QuickSetupWizard::QuickSetupWizard(QuickSetupServices services)
    : m_services(std::move(services)), m_sheet(T("IDNewMessageRaduradView03")) {
    m_sheet.AddPage(&m_security);
    m_sheet.AddPage(&m_environment);
    m_sheet.AddPage(&m_autoConfig);
    m_sheet.AddPage(&m_mailboxes);
    m_sheet.AddPage(&m_portTrunk);
    m_sheet.AddPage(&m_finish);
}

void QuickSetupWizard::Ended(int result) {
    m_autoConfig.LeaveOperationState();
    if (result != wizard::kResultFinish) {
        // A cancelled sheet resets every page, not only the one shown.
        m_security.OnCancel();
        m_portTrunk.OnCancel();
        if (m_autoConfig.Running() == false && m_services.doc && m_services.writer)
            m_autoConfig.Job().RestorePBXEnvironment();
    }
    ::unlink(GetDataFilePath(qswiz::kMailboxSnapshot).c_str());
}

}  // namespace radurad
