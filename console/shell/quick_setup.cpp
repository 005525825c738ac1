#include "console/shell/quick_setup.h"

#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "console/shell/quick_setup_wizard.h"
#include "console/common/shell_text.h"

#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/engines/utility.h"
#include "core/foundation/bcd.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"
#include "outside/templates/templates.h"

#include <algorithm>
#include <map>
#include <cstdlib>
#include <cstring>
#include <new>

namespace radurad {

// ---------------------------------------------------------------- writer

namespace {

unsigned long ReplyTimeout() {
    return COstrellConfig::GetReceiveTimeout();
}

// A failure after which the unit may still answer, or has sent what was not
// due, leaves the link out of step: it ends as a lost link, so that nothing
// later takes a stale packet for its answer. Returns the result.
long OutOfStep(CTransportEngine& t, long rc) {
    if (CTransportEngine::LeavesLinkOutOfStep(rc)) t.AbandonLink();
    return rc;
}

// The utility engine of the core the transport engine belongs to.
SPtr<CUtilityEngine> UtilityOf(const CTransportEngine& t) {
    SPtr<ZAZEZIZUDIZuro> core = t.GetOstrell();
    return core ? core->GetUtilityEngine() : SPtr<CUtilityEngine>();
}

}  // namespace

long CTransportQuickSetupWriter::WriteTable(uint32_t table, uint32_t key, const uint8_t* data, uint32_t size) {
    SPtr<CTransportEngine> t = m_transport ? m_transport() : SPtr<CTransportEngine>();
    if (!t) return vmresult::kNotInitialized;
    CVMCmdWrite command;
    command.SetTableID(table);
    command.SetKeyParameter(key);
    command.SetSizeOfData(size);
    return OutOfStep(*t, t->WriteTable(&command, data, ReplyTimeout()));
}

long CTransportQuickSetupWriter::DeleteMailbox(const uint8_t number[3]) {
    SPtr<CTransportEngine> t = m_transport ? m_transport() : SPtr<CTransportEngine>();
    if (!t) return vmresult::kNotInitialized;
    CVMCmdWrite command;
    command.SetTableID(1);
    command.SetDeleteMailboxMode(1);
    command.SetSizeOfData(3);
    return OutOfStep(*t, t->WriteTable(&command, number, ReplyTimeout()));
}

long CTransportQuickSetupWriter::WriteRenumberedMailbox(uint32_t oldNumber, const uint8_t* record, uint32_t size) {
    SPtr<CTransportEngine> t = m_transport ? m_transport() : SPtr<CTransportEngine>();
    if (!t) return vmresult::kNotInitialized;
    CVMCmdWriteChanged command;
    command.SetTableID(1);
    command.SetSizeOfData(size);
    command.SetOldMailboxNumber(oldNumber);
    return OutOfStep(*t, t->WriteTable(&command, record, ReplyTimeout()));
}

// The unit's clock goes through the utility engine's quick-setup exchanges,
// which raise the transfer's progress records and take the six bytes
// whatever size the unit announces.
long CTransportQuickSetupWriter::SendDateTime(const uint8_t dateTime[6]) {
    SPtr<CTransportEngine> t = m_transport ? m_transport() : SPtr<CTransportEngine>();
    if (!t) return vmresult::kNotInitialized;
    SPtr<CUtilityEngine> utility = UtilityOf(*t);
    if (!utility) return vmresult::kNotInitialized;
    date_time record;
    std::memcpy(&record, dateTime, sizeof record);
    return OutOfStep(*t, utility->QS_SetDateTime(&record));
}

long CTransportQuickSetupWriter::ReadDateTime(uint8_t dateTime[6]) {
    SPtr<CTransportEngine> t = m_transport ? m_transport() : SPtr<CTransportEngine>();
    if (!t) return vmresult::kNotInitialized;
    SPtr<CUtilityEngine> utility = UtilityOf(*t);
    if (!utility) return vmresult::kNotInitialized;
    date_time record;
    if (long rc = OutOfStep(*t, utility->QS_GetDateTime(&record))) return rc;
    std::memcpy(dateTime, &record, sizeof record);
    return vmresult::kOk;
}

long CTransportQuickSetupWriter::QueryBlock(uint32_t kind, uint32_t waitMs, uint32_t maxSize,
                                            std::vector<uint8_t>& out) {
    out.clear();
    SPtr<CTransportEngine> t = m_transport ? m_transport() : SPtr<CTransportEngine>();
    if (!t) return vmresult::kNotInitialized;
    CVMCmdQSet command;
    command.SetKindOfOperation(kind);
    if (long rc = t->SendCommand(&command)) return rc;
    unsigned int size = 0;
    if (long rc = t->WaitReturnOK(&size, nullptr, waitMs)) return OutOfStep(*t, rc);
    // An answer larger than anything the step can use is refused before the
    // unit sends it (no READY goes out).
    if (size > maxSize) return vmresult::kUnexpectedReply;
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return vmresult::kNoMemory;
    }
    if (long rc = t->SendReady()) return rc;
    // An answer of 0 bytes is one empty data packet, taken and acknowledged
    // like any other: left in the queue it would answer the next command.
    // A transfer that breaks off leaves the unit in the middle of its block.
    if (long rc = t->ReceiveData(out.data(), size, ReplyTimeout())) {
        out.clear();
        if (rc != vmresult::kNotConnected) t->AbandonLink();
        return rc;
    }
    return vmresult::kOk;
}

long CTransportQuickSetupWriter::LinesOnLine() {
    SPtr<CTransportEngine> t = m_transport ? m_transport() : SPtr<CTransportEngine>();
    if (!t) return vmresult::kNotInitialized;
    CVMCmdOnLn command;
    command.SetStartPortNumber(0);
    command.SetEndPortNumber(23);
    command.SetMode(0);
    if (long rc = t->SendCommand(&command)) return rc;
    CVMCmd* raw = nullptr;
    if (long rc = t->ReceiveCommand(&raw, ReplyTimeout(), 0)) return OutOfStep(*t, rc);
    SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(raw);
    return dynamic_cast<CVMCmdReturnOK*>(answer.get()) ? vmresult::kOk : vmresult::kUnitNG;
}

// ---------------------------------------------------------------- lights

void StatusLights::Set(size_t index, int state) {
    std::lock_guard lk(m_lock);
    if (index < m_states.size()) m_states[index] = state;
}

int StatusLights::Get(size_t index) const {
    std::lock_guard lk(m_lock);
    return index < m_states.size() ? m_states[index] : qsetup::kLightIdle;
}

std::vector<int> StatusLights::All() const {
    std::lock_guard lk(m_lock);
    return m_states;
}

void StatusLights::DarkenUnfinished() {
    std::lock_guard lk(m_lock);
    for (int& s : m_states)
        if (s != qsetup::kLightDone) s = qsetup::kLightIdle;
}

void StatusLights::Reset() {
    std::lock_guard lk(m_lock);
    std::fill(m_states.begin(), m_states.end(), qsetup::kLightIdle);
}

// ---------------------------------------------------------------- automatic configuration

bool DecodeAutoConfigRecord(const uint8_t* record, ExtensionEntry& out) {
    std::string digits;
    for (int i = 0; i < 8; ++i) {
        const uint8_t nibble = (record[i / 2] >> (i % 2 ? 0 : 4)) & 0xF;
        if (nibble == 0xF) break;
        if (nibble > 9) return false;
        digits += static_cast<char>('0' + nibble);
    }
    if (digits.empty()) return false;
    // The name field ends at its first 0xFF or zero byte, within the record.
    std::string name;
    for (uint32_t i = 4; i < qsetup::kAutoConfigRecordSize; ++i) {
        if (record[i] == 0xFF || record[i] == 0) break;
        name += static_cast<char>(record[i]);
    }
    out.extension = std::move(digits);
    out.name = std::move(name);
    return true;
}

bool CQuickSetupAutoConfig::Fail(const char* key) {
    m_failure = T(key);
    m_lights.DarkenUnfinished();
    return false;
}

bool CQuickSetupAutoConfig::Run(const std::atomic<bool>* stop) {
    using namespace qsetup;
    m_failure.clear();
    const auto stopped = [stop] { return stop && stop->load(); };
    m_lights.Reset();
    auto& admin = m_doc.AdminTable();

    // Step 1: the edited PBX environment into the administration table. Only
    // the first run keeps the unit's block, so that a cancel after several
    // runs puts back what the unit had before the quick setup touched it.
    m_lights.Set(0, kLightRunning);
    if (!m_written) std::memcpy(m_saved.data(), admin.data() + kPbxEnvOffset, kPbxEnvSize);
    // What the unit holds now: a write it refuses leaves the table as the
    // unit has it, so that the next run keeps the unit's block, not this one.
    std::array<uint8_t, kPbxEnvSize> held{};
    std::memcpy(held.data(), admin.data() + kPbxEnvOffset, kPbxEnvSize);
    if (m_doc.Sets().Decoded()) {
        std::array<uint8_t, CRaduradDoc::kAdminSize> encoded = admin;
        if (!m_doc.Sets().EncodeSystem(encoded.data(), CRaduradDoc::kAdminSize))
            return Fail("IDMsgWizAutoConfigurationPage_cpp1");
        std::memcpy(admin.data() + kPbxEnvOffset, encoded.data() + kPbxEnvOffset, kPbxEnvSize);
    }
    if (stopped()) {
        std::memcpy(admin.data() + kPbxEnvOffset, held.data(), kPbxEnvSize);
        return false;
    }
    // Step 2: to the unit.
    if (m_writer.WriteTable(0, kPbxEnvKey, admin.data() + kPbxEnvOffset, kPbxEnvSize)) {
        std::memcpy(admin.data() + kPbxEnvOffset, held.data(), kPbxEnvSize);
        return Fail("IDMsgWizAutoConfigurationPage_cpp2");
    }
    m_written = true;
    m_lights.Set(0, kLightDone);
    m_lights.Set(1, kLightRunning);

    if (stopped()) return false;
    // Step 3: the PBX's extensions with their names.
    std::vector<uint8_t> list;
    if (long rc = m_writer.QueryBlock(4, kExtensionListWaitMs, kMaxExtensionListBytes, list))
        return Fail(rc == vmresult::kNoMemory ? "IDMsgWizAutoConfigurationPage_cpp6"
                                              : "IDMsgWizAutoConfigurationPage_cpp3");
    m_lights.Set(1, kLightDone);
    m_lights.Set(2, kLightRunning);
    m_extensions.clear();
    const size_t records = list.size() / kAutoConfigRecordSize;
    // The check's progress goes to the page each time its percentage changes.
    uint32_t shown = 0;
    for (size_t i = 0; i < records; ++i) {
        ExtensionEntry e;
        if (!DecodeAutoConfigRecord(list.data() + i * kAutoConfigRecordSize, e)) {
            m_extensions.clear();
            return Fail("IDMsgWizAutoConfigurationPage_cpp8");
        }
        m_extensions.push_back(std::move(e));
        const auto percent = static_cast<uint32_t>((i + 1) * 100 / records);
        if (percent != shown && recordProgress) recordProgress(static_cast<uint32_t>(i + 1), static_cast<uint32_t>(records));
        shown = percent;
    }
    m_lights.Set(2, kLightDone);
    m_lights.Set(3, kLightRunning);

    if (stopped()) return false;
    // Step 4: the extensions of the VPS ports. The answer must hold the 24
    // numbers before any of it is used.
    std::vector<uint8_t> ports;
    if (m_writer.QueryBlock(5, ReplyTimeout(), kMaxExtensionListBytes, ports) || ports.size() < kVpsPortBytes)
        return Fail("IDMsgWizAutoConfigurationPage_cpp9");
    m_lights.Set(3, kLightDone);
    m_lights.Set(4, kLightRunning);
    std::vector<std::string> numbers;
    for (int port = 0; port < kVpsPorts; ++port) {
        const uint8_t* bcd = ports.data() + port * 4;
        std::string digits;
        bool bad = false;
        for (int i = 0; i < 8 && !bad; ++i) {
            const uint8_t nibble = (bcd[i / 2] >> (i % 2 ? 0 : 4)) & 0xF;
            if (nibble == 0xF) break;
            if (nibble > 9) bad = true;
            digits += static_cast<char>('0' + nibble);
        }
        if (bad) return Fail("IDMsgWizAutoConfigurationPage_cpp9");
        numbers.push_back(digits);
    }
    // The set's tree changes only once every number decoded.
    if (m_doc.Sets().Decoded()) {
        CParametersTree& tree = m_doc.Sets().System()->GetVpsPortExtensionTree();
        CParametersNode* node = tree.GetChildItem(tree.GetRootItem());
        for (int port = 0; node && port < kVpsPorts; ++port, node = tree.GetNextSiblingItem(node))
            if (CParameterDescriptor* d = node->GetParameterDescriptor()) d->SetValue(numbers[port]);
    }
    m_vpsPorts = std::move(numbers);
    m_lights.Set(4, kLightDone);
    return true;
}

bool CQuickSetupAutoConfig::RestorePBXEnvironment() {
    using namespace qsetup;
    if (!m_written) return true;
    // The unit first: when it does not take the old values back, the document
    // keeps the ones the unit holds, so the two still agree (the caller says
    // so to the user), and nothing is left to restore.
    m_written = false;
    if (m_writer.WriteTable(0, kPbxEnvKey, m_saved.data(), kPbxEnvSize)) return false;
    auto& admin = m_doc.AdminTable();
    std::memcpy(admin.data() + kPbxEnvOffset, m_saved.data(), kPbxEnvSize);
    // The trees follow the table again.
    if (m_doc.Sets().Decoded()) m_doc.Sets().Decode(admin.data(), CRaduradDoc::kAdminSize, m_doc.GetSystemType());
    return true;
}

// ---------------------------------------------------------------- finish sequence

namespace {

struct StepFailure {
    std::string text;
};

constexpr uint32_t kClassTableBytes = 4096;
constexpr uint32_t kRoutingBytes = 13602;
constexpr uint32_t kCustomServiceBytes = 18800;
constexpr uint32_t kOutsideNumberBytes = 2048;
// The layout the group and holiday tables are coded in.
constexpr unsigned char kGroupTableLayout = 10;
// The prompt kind of mailbox groups.
constexpr int kMailboxGroupPrompts = 5;
const AdminRecord kFaxManagementRecord = {19, 4928, 18};
const AdminRecord kInitialisationRecord = {26, 6770, 8};

bool RecordIsEmpty(const std::vector<uint8_t>& record) {
    return record.size() < 3 || (record[0] == 0xFF && record[1] == 0xFF && record[2] == 0xFF);
}

}  // namespace

void CQuickSetupSender::Skip(size_t light) {
    std::lock_guard lk(m_skipLock);
    m_skipped.push_back(light);
    m_lights.Set(light, qsetup::kLightDone);
}

std::vector<size_t> CQuickSetupSender::Skipped() const {
    std::lock_guard lk(m_skipLock);
    return m_skipped;
}

void CQuickSetupSender::Step(size_t light, const std::function<void()>& body) {
    m_lights.Set(light, qsetup::kLightRunning);
    body();
    m_lights.Set(light, qsetup::kLightDone);
}

void CQuickSetupSender::WriteRecord(uint32_t key, uint32_t offset, uint32_t size, const std::string& failure) {
    if (m_writer.WriteTable(0, key, m_doc.AdminTable().data() + offset, size)) throw StepFailure{failure};
}

void CQuickSetupSender::SendMailboxes(bool lengthChanged) {
    using namespace finish_light;
    CTableGroups& groups = m_doc.Groups();
    CMailboxList& list = groups.Mailboxes();
    std::vector<uint32_t>& deleted = groups.DeletedMailboxes();
    std::map<uint32_t, uint32_t>& renumbered = groups.RenumberedMailboxes();
    std::map<uint32_t, int>& snapshot = groups.MailboxSnapshot();
    // A write that names the mailbox's number on the unit: from a list
    // mailbox (index) or from a record of the snapshot file (position).
    struct ChangedWrite {
        int index;
        uint32_t oldNumber;
        uint32_t newNumber;
        int snapshotPosition;
    };
    std::vector<_MailboxParams*> mailboxes;
    std::vector<size_t> plain;
    std::vector<ChangedWrite> changed;
    Step(kEncodeMailboxes, [&] {
        groups.InstallMailboxHost();
        for (int i = 0; i < list.GetCount(); ++i) {
            _MailboxParams* params = list.GetParamsAt(i);
            if (!params) throw StepFailure{std::string()};
            const uint32_t number =
                static_cast<uint32_t>(std::strtoul(list.GetFieldText(i, CMailboxList::kNumber).c_str(), nullptr, 10));
            mailboxes.push_back(params);
            // A mailbox whose number the quick setup lengthened is renamed on
            // the unit; a new mailbox under a number the snapshot holds
            // replaces that mailbox on the unit.
            if (const auto old = renumbered.find(number); old != renumbered.end())
                changed.push_back({i, old->second, number, -1});
            else if (params->isNew && snapshot.count(number))
                changed.push_back({i, number, number, -1});
            else
                plain.push_back(static_cast<size_t>(i));
            // A number deleted earlier and used again is not deleted on the unit.
            deleted.erase(std::remove(deleted.begin(), deleted.end(), number), deleted.end());
            snapshot.erase(number);
        }
        // After a longer mailbox number, the snapshot's mailboxes that the
        // list no longer holds are renamed on the unit too, from their
        // records as the snapshot kept them.
        if (lengthChanged)
            for (const auto& [number, position] : snapshot) {
                const auto old = renumbered.find(number);
                changed.push_back({-1, old != renumbered.end() ? old->second : number, number, position});
            }
    });
    Step(kSendMailboxes, [&] {
        const std::string failed = T("IDExceptQuickSetupFinishDlg_cpp10");
        for (size_t i : plain) {
            _MailboxParams* params = mailboxes[i];
            if (m_writer.WriteTable(1, 0xFFFFFFFFu, params->record, imagefile::kMailboxRecordSize))
                throw StepFailure{failed};
            // Only a mailbox the unit took counts as written: a failed write
            // keeps the marks of every mailbox not yet sent.
            params->isNew = 0;
            params->changed = 0;
        }
        CSystemDataFile file;
        const bool fromSnapshot = std::any_of(changed.begin(), changed.end(),
                                              [](const ChangedWrite& w) { return w.snapshotPosition >= 0; });
        if (fromSnapshot && !file.Open(GetDataFilePath(qswiz::kMailboxSnapshot))) throw StepFailure{failed};
        std::vector<uint8_t> record(imagefile::kMailboxRecordSize);
        for (const ChangedWrite& w : changed) {
            const uint8_t* bytes = nullptr;
            if (w.snapshotPosition >= 0) {
                if (!file.ReadMailboxRecord(record.data(), w.snapshotPosition)) throw StepFailure{failed};
                bytes = record.data();
            } else {
                bytes = mailboxes[static_cast<size_t>(w.index)]->record;
            }
            if (m_writer.WriteRenumberedMailbox(w.oldNumber, bytes, imagefile::kMailboxRecordSize))
                throw StepFailure{failed};
            // Renamed once: a retry writes it as it now is on the unit.
            renumbered.erase(w.newNumber);
            if (w.snapshotPosition >= 0) {
                snapshot.erase(w.newNumber);
            } else {
                mailboxes[static_cast<size_t>(w.index)]->isNew = 0;
                mailboxes[static_cast<size_t>(w.index)]->changed = 0;
            }
        }
        // The document's records follow the list (parameter files save them).
        std::vector<std::vector<uint8_t>> records;
        for (_MailboxParams* params : mailboxes)
            records.emplace_back(params->record, params->record + imagefile::kMailboxRecordSize);
        m_doc.MailboxRecords() = std::move(records);
        m_doc.ClearGroupDirty(group::kMailboxes, ~0u);
    });
}

void CQuickSetupSender::SendRawMailboxes() {
    using namespace finish_light;
    std::vector<size_t> mailboxes;
    Step(kEncodeMailboxes, [&] {
        const auto& records = m_doc.MailboxRecords();
        for (size_t i = 0; i < records.size(); ++i)
            if (!RecordIsEmpty(records[i])) mailboxes.push_back(i);
    });
    Step(kSendMailboxes, [&] {
        for (size_t i : mailboxes) {
            const auto& record = m_doc.MailboxRecords()[i];
            if (record.size() != imagefile::kMailboxRecordSize ||
                m_writer.WriteTable(1, 0xFFFFFFFFu, record.data(), imagefile::kMailboxRecordSize))
                throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp10")};
        }
    });
}

void CQuickSetupSender::SendClassesOfService() {
    using namespace finish_light;
    // Without the set (never read) there is nothing the quick setup changed.
    if (!m_doc.GroupRead(group::kClassesOfService)) {
        Skip(kClassOfService);
        return;
    }
    Step(kClassOfService, [&] {
        std::vector<uint8_t>& image = m_doc.Section(imagefile::kClassesOfService);
        Announce(static_cast<int32_t>(kClassTableBytes));
        // Every class from its tree; the last two carry the class flag.
        if (image.size() < kClassTableBytes || !m_doc.Groups().EncodeClassesOfService(image.data()))
            throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp11")};
        if (m_writer.WriteTable(unit_table::kClassesOfService, 0xFFFFFFFFu, image.data(), kClassTableBytes))
            throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp12")};
        m_doc.SetGroupDirty(group::kClassesOfService, 0);
    });
}

void CQuickSetupSender::SendCustomServices(bool lengthChanged) {
    using namespace finish_light;
    if (!(m_doc.GroupDirty(group::kServiceSettings) & dirty3::kCustomServices) && !lengthChanged) {
        Skip(kCustomServices);
        return;
    }
    Step(kCustomServices, [&] {
        std::vector<uint8_t>& csi = m_doc.Section(imagefile::kCustomServices);
        std::vector<uint8_t>& cso = m_doc.Section(imagefile::kOutsideNumbers);
        // The service settings hold the tables the call-flow editor changed;
        // the document's images follow what went out.
        if (m_doc.GroupRead(group::kServiceSettings)) {
            unsigned char* outside = nullptr;
            const unsigned char* custom = GetCustomServiceTableBuffers(m_doc.Groups().ServiceSettings(), &outside);
            csi.assign(custom, custom + kCustomServiceBytes);
            cso.assign(outside, outside + kOutsideNumberBytes);
        }
        if (csi.size() < kCustomServiceBytes ||
            m_writer.WriteTable(unit_table::kCustomServices, 0xFFFFFFFFu, csi.data(), kCustomServiceBytes))
            throw StepFailure{"Cannot send Custom Service Parameters (CSI)."};
        if (cso.size() < kOutsideNumberBytes ||
            m_writer.WriteTable(unit_table::kOutsideNumbers, 0xFFFFFFFFu, cso.data(), kOutsideNumberBytes))
            throw StepFailure{"Cannot send Custom Service Parameters (CSO)."};
        // What went out is the unit's now: a later Apply compares with it.
        m_doc.UnitWholeTables()[unit_table::kCustomServices].assign(csi.begin(), csi.begin() + kCustomServiceBytes);
        m_doc.UnitWholeTables()[unit_table::kOutsideNumbers].assign(cso.begin(), cso.begin() + kOutsideNumberBytes);
        m_doc.ClearGroupDirty(group::kServiceSettings, dirty3::kCustomServices);
    });
}

void CQuickSetupSender::SendInitialisationData() {
    using namespace finish_light;
    CTableGroups& groups = m_doc.Groups();
    CEncoderDecoder& codec = groups.Codec();
    // Encoding from models that were never read would send empty tables over
    // the unit's own: the step refuses instead.
    const bool services = m_doc.GroupRead(group::kServiceSettings);
    CServiceSettings& settings = groups.ServiceSettings();

    // Caller ID, DID and PIN routing: the entry count, then the entries.
    struct Routing {
        size_t light;
        uint32_t table;
        int section;
        uint32_t dirtyBit;
        const char* encodeFailure;
        const char* writeFailure;
    };
    static constexpr Routing kRouting[] = {
        {kCallerIdRouting, unit_table::kCallerIdRouting, imagefile::kCallerIdRouting, dirty3::kCallerIdRouting,
         "Error encoding Caller ID Settings.", "Cannot write Caller ID Settings."},
        {kDidRouting, unit_table::kDidRouting, imagefile::kDidRouting, dirty3::kDidRouting,
         "Error encoding DID Settings.", "Cannot write DID Settings."},
        {kPinRouting, unit_table::kPinRouting, imagefile::kPinRouting, dirty3::kPinRouting,
         "Error encoding PIN Settings.", "Cannot write PIN Settings."},
    };
    CCallRouting& routing = settings.GetCallRouting();
    for (int kind = 0; kind < routing::kKinds; ++kind) {
        const Routing& r = kRouting[kind];
        Step(r.light, [&] {
            std::vector<uint8_t>& image = m_doc.Section(r.section);
            if (!services || image.size() < kRoutingBytes) throw StepFailure{r.encodeFailure};
            routing.SelectKind(kind);
            const int count = routing.GetCurrentCount();
            image[0] = static_cast<uint8_t>(count);
            image[1] = static_cast<uint8_t>(count >> 8);
            if (routing.Encode(&codec, image.data() + 2) != 1) throw StepFailure{r.encodeFailure};
            if (m_writer.WriteTable(r.table, 0xFFFFFFFFu, image.data(), kRoutingBytes))
                throw StepFailure{r.writeFailure};
            m_doc.UnitWholeTables()[r.table].assign(image.begin(), image.begin() + kRoutingBytes);
            m_doc.ClearGroupDirty(group::kServiceSettings, r.dirtyBit);
        });
    }

    // Mailbox groups.
    CSystemParameters* system = m_doc.Sets().Decoded() ? m_doc.Sets().System() : nullptr;
    Step(kMailboxGroups, [&] {
        std::vector<uint8_t>& image = m_doc.Section(imagefile::kMailboxGroups);
        std::vector<int32_t> cleared;
        if (!system || image.empty() ||
            system->EncodeMailboxGroups(codec, TMailboxGroupTable(image.data(), kGroupTableLayout), cleared) != 1)
            throw StepFailure{"Error encoding Mailbox Group Parameters."};
        // The prompts of groups deleted since the read stay listed, so that
        // the next write of the groups removes them.
        std::vector<int32_t>& prompts = groups.PendingPrompts(kMailboxGroupPrompts);
        for (int32_t n : cleared)
            if (std::find(prompts.begin(), prompts.end(), n) == prompts.end()) prompts.push_back(n);
        if (m_writer.WriteTable(unit_table::kMailboxGroups, 0xFFFFFFFFu, image.data(),
                                static_cast<uint32_t>(image.size())))
            throw StepFailure{"Cannot write Mailbox Group Parameters."};
        m_doc.UnitWholeTables()[unit_table::kMailboxGroups] = image;
        m_doc.ClearGroupDirty(group::kSystemParameters, dirty4::kMailboxGroups);
    });

    // Operator service and rotary telephone service: one encoding, two records.
    Step(kOperatorService, [&] {
        _ADMIEX* admi = groups.RefreshAdmin();
        if (!services || settings.EncodeTree(&codec, admi) != 1)
            throw StepFailure{"Error encoding Service Settings Parameters"};
        std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
        WriteRecord(kServiceRecords[0].key, kServiceRecords[0].offset, kServiceRecords[0].size,
                    "Cannot write Service Settings Parameters");
    });
    Step(kRotaryService, [&] {
        WriteRecord(kServiceRecords[1].key, kServiceRecords[1].offset, kServiceRecords[1].size,
                    "Cannot write Service Settings Parameters");
    });

    // Fax management, encoded with the system parameters' trees.
    Step(kFaxManagement, [&] {
        _ADMIEX* admi = groups.RefreshAdmin();
        if (!system || system->EncodeTrees(codec, admi) != 1) throw StepFailure{"Error encoding System Parameters"};
        std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
        WriteRecord(kFaxManagementRecord.key, kFaxManagementRecord.offset, kFaxManagementRecord.size,
                    "Cannot send System Parameters Settings (FAX Management)");
    });

    Step(kHolidays, [&] {
        if (!services || settings.GetHolidays().Encode(&codec, m_doc.AdminTable().data() + kHolidayRecord.offset,
                                                       kGroupTableLayout) != 1)
            throw StepFailure{"Error encoding Holliday Settings"};
        WriteRecord(kHolidayRecord.key, kHolidayRecord.offset, kHolidayRecord.size, "Cannot write Holliday Settings");
        m_doc.ClearGroupDirty(group::kServiceSettings, dirty3::kHolidays);
    });

    // The new number length and the manager numbers, as the length change
    // left them in the record.
    Step(kInitializeSystem, [&] {
        WriteRecord(kInitialisationRecord.key, kInitialisationRecord.offset, kInitialisationRecord.size,
                    "Cannot Initialize System");
    });
}

void CQuickSetupSender::DeleteMailboxes() {
    std::vector<uint32_t>& deleted = m_doc.Groups().DeletedMailboxes();
    std::map<uint32_t, uint32_t>& renumbered = m_doc.Groups().RenumberedMailboxes();
    CDeleteMailboxVector vector;
    if (!vector.SetNumberOfMailboxes(static_cast<unsigned>(deleted.size())))
        throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp8")};
    // A lengthened number the unit never learnt: it holds the mailbox under
    // the old one.
    for (unsigned i = 0; i < deleted.size(); ++i) {
        const auto old = renumbered.find(deleted[i]);
        vector.SetMailbox(i, old != renumbered.end() ? old->second : deleted[i]);
    }
    const unsigned total = vector.GetNumberOfMailboxes();
    for (unsigned i = 0; i < total; ++i) {
        if (m_writer.DeleteMailbox(vector.GetMailbox(i))) throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp8")};
        // A number leaves the list once the unit took it: a retry does not
        // delete it again.
        renumbered.erase(deleted.front());
        deleted.erase(deleted.begin());
    }
}

bool CQuickSetupSender::SendAll(QuickSetupFinishData& data) {
    using namespace finish_light;
    m_failure.clear();
    try {
        // Date and time, only when the user changed them.
        if (data.dateTimeChanged)
            Step(kDateTime, [&] {
                Announce(6);
                if (m_writer.SendDateTime(data.dateTime.data()))
                    throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp2")};
            });
        else
            Skip(kDateTime);

        // The PBX environment, encoded from the system parameters.
        Step(kPbxEnvironment, [&] {
            if (m_doc.Sets().Decoded()) {
                std::array<uint8_t, CRaduradDoc::kAdminSize> encoded = m_doc.AdminTable();
                if (!m_doc.Sets().EncodeSystem(encoded.data(), CRaduradDoc::kAdminSize))
                    throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp5")};
                m_doc.AdminTable() = encoded;
            }
            Announce(qsetup::kPbxEnvSize);
            WriteRecord(qsetup::kPbxEnvKey, qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize,
                        T("IDExceptQuickSetupFinishDlg_cpp7"));
        });

        // The mailboxes of the document's list (as the wizard's mailbox page
        // applied it), or its records when the list was never read.
        if (m_doc.GroupRead(group::kMailboxes))
            SendMailboxes(data.lengthChanged);
        else
            SendRawMailboxes();

        // The classes of service, encoded from the document's set.
        SendClassesOfService();

        // The service groups and the groups of the ports and trunks, encoded
        // from the document's port and trunk set.
        Step(kPortTrunk, [&] {
            const std::string failed = T("IDNewMessageQuickSetupFinishDlg04");
            CTableGroups& groups = m_doc.Groups();
            // The three records counted as one transfer of 1624 bytes.
            Announce(1536 + 24 + 64);
            if (groups.encodePortTrunkServices && !groups.encodePortTrunkServices(m_doc.AdminTable().data()))
                throw StepFailure{failed};
            WriteRecord(3, 52, 1536, failed);
            Announce(-1, 1536);
            WriteRecord(4, 1588, 24, T("IDNewMessageQuickSetupFinishDlg05"));
            Announce(-1, 1536 + 24);
            WriteRecord(5, 1612, 64, T("IDNewMessageQuickSetupFinishDlg06"));
        });

        // System security, in its two records, encoded from the document's
        // security set.
        Step(kSecurity, [&] {
            if (m_doc.Sets().Decoded()) {
                _ADMIEX* admi = m_doc.Groups().RefreshAdmin();
                if (m_doc.Sets().Security()->Encode(m_doc.Groups().Codec(), admi) != 1)
                    throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp13")};
                std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
            }
            Announce(36);
            WriteRecord(1, 2, 36, T("IDExceptQuickSetupFinishDlg_cpp14"));
            Announce(14);
            WriteRecord(2, 38, 14, T("IDExceptQuickSetupFinishDlg_cpp14"));
        });

        // The custom services, when they changed or the numbers were lengthened.
        SendCustomServices(data.lengthChanged);

        // The data of a system initialisation go only with a longer mailbox
        // number.
        if (data.lengthChanged)
            SendInitialisationData();
        else
            for (size_t light = kCallerIdRouting; light <= kInitializeSystem; ++light) Skip(light);

        // Mailbox deletions: a number leaves the list once the unit took it.
        if (m_doc.Groups().DeletedMailboxes().empty())
            Skip(kDeleteMailboxes);
        else
            Step(kDeleteMailboxes, [&] { DeleteMailboxes(); });

        Step(kOnLine, [&] {
            if (m_writer.LinesOnLine()) throw StepFailure{T("IDExceptQuickSetupFinishDlg_cpp16")};
        });
    } catch (const StepFailure& f) {
        m_failure = f.text;
        m_lights.DarkenUnfinished();
        return false;
    }
    return true;
}

}  // namespace radurad
