/*
 * Keeps decoded models beside the document's raw table images and lends them to the mailbox code
 * as its host. The administration table is copied from the document into one shared buffer, which
 * the codec reads. That copy is made only by RefreshAdmin, so a later change to the document's
 * table stays unseen there until the next refresh.
 */
#include "console/tables/cos_parameters.h"
#include "console/document/table_groups.h"

#include "console/document/raduraddoc.h"
#include "console/document/paths.h"

#include "core/codec/encoderdecoder.h"

#include <algorithm>
#include <cstring>

namespace radurad {

CTableGroups::CTableGroups(CRaduradDoc& doc)
    : m_doc(doc),
      m_codec(SPtr<CEncoderDecoder>::Adopt(new CEncoderDecoder())),
      m_admi(std::make_unique<_ADMIEX>()),
      m_cos(std::make_unique<CCOSParameters>()) {
    std::memset(m_admi.get(), 0, sizeof(_ADMIEX));
    m_admi->version = 10;
}

CTableGroups::~CTableGroups() {
    // The lists go first: releasing a mailbox may still ask the host.
    m_pending.reset();
    m_mailboxes.Clear();
    // Another instance may have installed itself since; its registration must survive this one's
    // end.
    if (mailboxes::GetMailboxHost() == this) mailboxes::SetMailboxHost(nullptr);
}

bool CTableGroups::EncodeClassesOfService(uint8_t* image) {
    return m_cos->GetCount() == costable::kClasses && m_cos->Encode(m_codec.get(), image);
}

_ADMIEX* CTableGroups::RefreshAdmin() {
    std::memcpy(m_admi->image, m_doc.AdminTable().data(), CRaduradDoc::kAdminSize);
    m_admi->version = 10;
    return m_admi.get();
}

// The returned reference lasts only until a later call decodes a changed table, which replaces the
// settings object behind it.
const CParametersTree& CTableGroups::ServiceSettingsForChecks() {
    if (m_doc.GroupRead(group::kServiceSettings)) return m_services.GetTree();
    const auto& admin = m_doc.AdminTable();
    if (!m_adminServices || !std::equal(admin.begin(), admin.begin() + CRaduradDoc::kAdminSize,
                                        m_adminServicesImage.begin(), m_adminServicesImage.end())) {
        // Remembered before decoding, so a table that fails to decode is not tried again until its
        // bytes change.
        m_adminServicesImage.assign(admin.begin(), admin.begin() + CRaduradDoc::kAdminSize);
        auto settings = std::make_unique<CServiceSettings>();
        // A failed decode may leave a partly filled tree; a fresh object gives the checks an empty
        // one.
        if (settings->DecodeTree(m_codec.get(), RefreshAdmin()) != 1) settings = std::make_unique<CServiceSettings>();
        m_adminServices = std::move(settings);
    }
    return m_adminServices->GetTree();
}

void CTableGroups::InstallMailboxHost() {
    RefreshAdmin();
    mailboxes::SetMailboxHost(this);
}

// Each call copies the record anew into the same member, so earlier returned pointers see the new
// numbers.
const ManagerNumberRecord* CTableGroups::GetManagerNumbers() {
    std::memcpy(&m_managers, m_doc.AdminTable().data() + mailboxes::kManagerRecordOffset, sizeof m_managers);
    return &m_managers;
}

std::string CTableGroups::GetDataFilePath(const std::string& name) {
    return radurad::GetDataFilePath(name);
}

void CTableGroups::ReportEncodeFailure(const std::string&) {
    // The record keeps what it held; the writer encodes nothing new for it.
}

namespace {

PortTrunkNumberLengthener& PortTrunkLengthener() {
    // Built on first use, so a step may be installed even during static initialization.
    static PortTrunkNumberLengthener step;
    return step;
}
}  // namespace

void SetPortTrunkNumberLengthener(PortTrunkNumberLengthener step) {
    PortTrunkLengthener() = std::move(step);
}

int LengthenPortTrunkNumbers(CRaduradDoc& doc, int newLength, const std::string& messageManager,
                             const std::string& systemManager) {
    const PortTrunkNumberLengthener& step = PortTrunkLengthener();
    return step ? step(doc, newLength, messageManager, systemManager) : 0;
}

}  // namespace radurad
