// The quick setup's unit work without windows: the writer that sends the
// quick setup's records to the unit, the automatic configuration (the PBX
// environment goes to the unit, which then sends the PBX's extensions and
// the extensions of its VPS ports), and the finish sequence that sends the
// whole configuration in a fixed order with one status light per step.
#pragma once

#include "core/foundation/vmobject.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CTransportEngine;

namespace radurad {

class CRaduradDoc;

namespace qsetup {
// The PBX environment block of the administration table (table 0, key 12).
constexpr uint32_t kPbxEnvKey = 12;
constexpr uint32_t kPbxEnvOffset = 3760;
constexpr uint32_t kPbxEnvSize = 296;
// One record of the extension list: a 4-byte BCD extension, a 10-byte name.
constexpr uint32_t kAutoConfigRecordSize = 14;
// The VPS port answer: 24 extension numbers of 4 BCD bytes.
constexpr uint32_t kVpsPortBytes = 96;
constexpr int kVpsPorts = 24;
// The unit may take long to collect the PBX's extensions.
constexpr uint32_t kExtensionListWaitMs = 1200000;
// The largest extension list taken (far above any PBX's extensions).
constexpr uint32_t kMaxExtensionListBytes = 1u << 20;
// Messages of the pages: the job's end (wparam 0 success, 1 failure), the
// list check's progress (wparam records checked, lparam records).
constexpr uint32_t kJobEnded = 0x401;
constexpr uint32_t kJobProgress = 0x402;
// Light states: not done, done, running.
constexpr int kLightIdle = 0;
constexpr int kLightDone = 1;
constexpr int kLightRunning = 2;
}  // namespace qsetup

// What the quick setup sends to the unit; each call gives 0 or the core's
// result code. The document's table-group writers may take its place.
class IQuickSetupWriter {
public:
    virtual ~IQuickSetupWriter() = default;
    // A table write (key: the record of table 0, -1 for a whole table).
    virtual long WriteTable(uint32_t table, uint32_t key, const uint8_t* data, uint32_t size) = 0;
    // Deletes one mailbox by its 3-byte BCD number.
    virtual long DeleteMailbox(const uint8_t number[3]) = 0;
    // Writes a mailbox record under a new number: the unit renames the
    // mailbox that had the old number.
    virtual long WriteRenumberedMailbox(uint32_t oldNumber, const uint8_t* record, uint32_t size) = 0;
    virtual long SendDateTime(const uint8_t dateTime[6]) = 0;
    virtual long ReadDateTime(uint8_t dateTime[6]) = 0;
    // The quick-setup command of a kind and its data answer; waitMs bounds
    // the wait for the unit's first answer; maxSize the answer taken.
    virtual long QueryBlock(uint32_t kind, uint32_t waitMs, uint32_t maxSize, std::vector<uint8_t>& out) = 0;
    // Every line back on line.
    virtual long LinesOnLine() = 0;
};

// The writer over the core's transport engine (the configured reply time-out).
class CTransportQuickSetupWriter : public IQuickSetupWriter {
public:
    explicit CTransportQuickSetupWriter(std::function<SPtr<CTransportEngine>()> transport)
        : m_transport(std::move(transport)) {}
    long WriteTable(uint32_t table, uint32_t key, const uint8_t* data, uint32_t size) override;
    long DeleteMailbox(const uint8_t number[3]) override;
    long WriteRenumberedMailbox(uint32_t oldNumber, const uint8_t* record, uint32_t size) override;
    long SendDateTime(const uint8_t dateTime[6]) override;
    long ReadDateTime(uint8_t dateTime[6]) override;
    long QueryBlock(uint32_t kind, uint32_t waitMs, uint32_t maxSize, std::vector<uint8_t>& out) override;
    long LinesOnLine() override;

private:
    std::function<SPtr<CTransportEngine>()> m_transport;
};

// Status lights that a worker sets and the window reads.
class StatusLights {
public:
    explicit StatusLights(size_t count) : m_states(count, qsetup::kLightIdle) {}
    void Set(size_t index, int state);
    int Get(size_t index) const;
    std::vector<int> All() const;
    // Every light that is not done goes back to idle (after a failure).
    void DarkenUnfinished();
    void Reset();

private:
    mutable std::mutex m_lock;
    std::vector<int> m_states;
};

// One entry of the PBX's extension list.
struct ExtensionEntry {
    std::string extension;
    std::string name;
    bool operator==(const ExtensionEntry&) const = default;
};

// Decodes one 14-byte record; false when the extension is not valid BCD.
bool DecodeAutoConfigRecord(const uint8_t* record, ExtensionEntry& out);

// The automatic configuration's job and what it leaves behind.
class CQuickSetupAutoConfig {
public:
    CQuickSetupAutoConfig(CRaduradDoc& doc, IQuickSetupWriter& writer) : m_doc(doc), m_writer(writer) {}

    // The job (worker thread): true on success; on a failure FailureText()
    // holds the text the page shows. The lights follow the five steps. A
    // raised stop flag ends the job before its next step (false, no text).
    bool Run(const std::atomic<bool>* stop = nullptr);
    // Puts back the unit's PBX environment as it was before the first run,
    // when a run has written one (the wizard was cancelled), then the
    // document's. True when nothing was to restore or the restore went out;
    // false when the unit refused it: the document then keeps the values the
    // unit still holds, and the caller shows RestoreFailureKey().
    bool RestorePBXEnvironment();
    // Called on the job's thread while the list is checked, each time the
    // share of records checked reaches another percentage: (records checked,
    // records). Set before the job starts.
    std::function<void(uint32_t done, uint32_t total)> recordProgress;
    static const char* RestoreFailureKey() { return "IDMsgQuickSetupRestorePbxEnvFailed"; }

    const std::vector<ExtensionEntry>& Extensions() const { return m_extensions; }
    // The VPS ports' extensions as the last run decoded them.
    const std::vector<std::string>& VpsPorts() const { return m_vpsPorts; }
    StatusLights& Lights() { return m_lights; }
    bool PbxEnvironmentWritten() const { return m_written; }
    // The message the last failure showed (empty after success).
    const std::string& FailureText() const { return m_failure; }

private:
    bool Fail(const char* key);
    CRaduradDoc& m_doc;
    IQuickSetupWriter& m_writer;
    StatusLights m_lights{5};
    std::array<uint8_t, qsetup::kPbxEnvSize> m_saved{};
    bool m_written = false;
    std::vector<ExtensionEntry> m_extensions;
    std::vector<std::string> m_vpsPorts;
    std::string m_failure;
};

// What the finish sequence sends, as the finish page collected it. The
// mailboxes, their deletions, the security and the port and trunk groups
// come from the document's models, which the wizard's pages edited.
struct QuickSetupFinishData {
    bool dateTimeChanged = false;
    std::array<uint8_t, 6> dateTime{};
    // The extension selection lengthened the mailbox numbers.
    bool lengthChanged = false;
};

// Light indexes of the finish sequence's lines.
namespace finish_light {
constexpr size_t kPbxEnvironment = 0;
constexpr size_t kDateTime = 1;
constexpr size_t kEncodeMailboxes = 2;
constexpr size_t kSendMailboxes = 3;
constexpr size_t kClassOfService = 4;
constexpr size_t kPortTrunk = 5;
constexpr size_t kSecurity = 6;
constexpr size_t kOnLine = 7;
constexpr size_t kDeleteMailboxes = 8;
constexpr size_t kCustomServices = 9;
// The data of a system initialisation, in the order they go out.
constexpr size_t kCallerIdRouting = 10;
constexpr size_t kDidRouting = 11;
constexpr size_t kPinRouting = 12;
constexpr size_t kMailboxGroups = 13;
constexpr size_t kOperatorService = 14;
constexpr size_t kRotaryService = 15;
constexpr size_t kFaxManagement = 16;
constexpr size_t kHolidays = 17;
constexpr size_t kInitializeSystem = 18;
constexpr size_t kCount = 19;
}  // namespace finish_light

// The finish sequence (the finish dialog's worker).
class CQuickSetupSender {
public:
    CQuickSetupSender(CRaduradDoc& doc, IQuickSetupWriter& writer) : m_doc(doc), m_writer(writer) {}
    // Sends every step in order; false at the first failure: FailureText()
    // is the text the dialog shows, the unfinished lights went back to idle.
    bool SendAll(QuickSetupFinishData& data);
    StatusLights& Lights() { return m_lights; }
    // Lines that were skipped (their text gets the skipped suffix).
    std::vector<size_t> Skipped() const;
    const std::string& FailureText() const { return m_failure; }
    // Told on the worker before a record goes out: the byte counter's new
    // total and done values, -1 leaving a value as it is. The sink must not
    // wait for the user-interface thread.
    using ProgressSink = std::function<void(int32_t total, int32_t done)>;
    void SetProgress(ProgressSink sink) { m_progress = std::move(sink); }

private:
    void Announce(int32_t total, int32_t done = 0) {
        if (m_progress) m_progress(total, done);
    }
    void Skip(size_t light);
    void Step(size_t light, const std::function<void()>& body);
    void WriteRecord(uint32_t key, uint32_t offset, uint32_t size, const std::string& failure);
    void SendMailboxes(bool lengthChanged);
    void SendRawMailboxes();
    void SendClassesOfService();
    void SendCustomServices(bool lengthChanged);
    void SendInitialisationData();
    void DeleteMailboxes();
    CRaduradDoc& m_doc;
    IQuickSetupWriter& m_writer;
    StatusLights m_lights{finish_light::kCount};
    mutable std::mutex m_skipLock;
    std::vector<size_t> m_skipped;
    std::string m_failure;
    ProgressSink m_progress;
};

}  // namespace radurad
