// The document's table groups as models: the mailbox list, the classes of
// service and the service settings, decoded from the raw table images that
// the document keeps beside them (CRaduradDoc::Section, MailboxRecords,
// AdminTable). Models that come later plug their coding in through the hooks
// below; until then their group is written from the raw image as it stands.
#pragma once

#include "console/document/group_operations.h"
#include "console/tables/mailbox_list.h"
#include "console/tables/service_settings.h"

#include "core/codec/records.h"
#include "core/foundation/vmobject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEncoderDecoder;
// The class-of-service set (its header declares a namespace that clashes
// with the C library's cos where <cmath> comes first: included by the
// sources that need it, first).
class CCOSParameters;
class CTrunkPortParams;
class CRelativeParametersFile;

namespace radurad {

class CRaduradDoc;

class CTableGroups : public mailboxes::IMailboxHost {
public:
    explicit CTableGroups(CRaduradDoc& doc);
    ~CTableGroups() override;
    CTableGroups(const CTableGroups&) = delete;
    CTableGroups& operator=(const CTableGroups&) = delete;

    CEncoderDecoder& Codec() { return *m_codec; }

    // Group 0: the master list, the list the mailbox editor hands over to be
    // written in its place, and the numbers of mailboxes deleted in the
    // editor that still exist on the unit (in deletion order).
    CMailboxList& Mailboxes() { return m_mailboxes; }
    void SetPendingMailboxes(std::unique_ptr<CMailboxList> list) { m_pending = std::move(list); }
    CMailboxList* PendingMailboxes() { return m_pending.get(); }
    std::unique_ptr<CMailboxList> TakePendingMailboxes() { return std::move(m_pending); }
    std::vector<uint32_t>& DeletedMailboxes() { return m_deleted; }
    // Each mailbox's record as this console last agreed with the unit (as
    // read with the list, or as this console last wrote it), by number.
    std::map<std::string, std::vector<uint8_t>>& UnitMailboxes() { return m_unitMailboxes; }
    // The records the unit acknowledged since the mailbox editor last took
    // them, by number, as they were written: the editor's own list clears
    // the new and changed marks of those it still holds unchanged.
    std::map<std::string, std::vector<uint8_t>>& WrittenMailboxes() { return m_writtenMailboxes; }
    // The quick setup's lengthened mailbox numbers: new number to old number,
    // so the unit renames each mailbox rather than adding one.
    std::map<uint32_t, uint32_t>& RenumberedMailboxes() { return m_renumbered; }
    // The quick setup's mailbox snapshot: mailbox number to the position of
    // its record in the snapshot file the mailbox page took.
    std::map<uint32_t, int>& MailboxSnapshot() { return m_snapshot; }
    // Group 1.
    CCOSParameters& ClassesOfService() { return *m_cos; }
    // Group 3.
    CServiceSettings& ServiceSettings() { return m_services; }
    // The service-settings tree the mailbox checks read (the operator's day
    // extension, the alternate extensions): group 3's once it is read, until
    // then the settings as the administration table holds them (decoded
    // again when the table changed; empty when it does not decode).
    const CParametersTree& ServiceSettingsForChecks();

    // Group 2: encodes the port and trunk services into the administration
    // table's keys 3, 4 and 5 (bytes as AdminRecord says); false on failure.
    // Unset: the bytes are written as read.
    std::function<bool(uint8_t* admin)> encodePortTrunkServices;
    // The port and trunk services model behind that hook, once the ports
    // area decoded it (empty until then).
    std::shared_ptr<CTrunkPortParams> portTrunkServices;
    // Group 4: deletes on the unit the prompts of a kind (5 mailbox groups,
    // 6 extension groups, 7 caller-name announcements) for the numbers; the
    // numbers done are removed from the list, so a retry does not delete them
    // again. Unset: prompts are left on the unit.
    std::function<bool(int kind, std::vector<int32_t>& numbers)> deletePrompts;
    // The numbers whose prompts of a kind (5 to 7) are still to be deleted.
    std::vector<int32_t>& PendingPrompts(int kind) { return m_prompts[kind >= 5 && kind <= 7 ? kind - 5 : 0]; }

    // The integration mode last written to the unit and the one the PBX
    // parameters last applied: changed while they differ, until group 4 is
    // written (the writer runs on the document's worker).
    class IntegrationModeTexts {
    public:
        void SetWritten(const std::string& text) {
            std::lock_guard lock(m_lock);
            m_written = text;
            m_changed = false;
        }
        void SetApplied(const std::string& text) {
            std::lock_guard lock(m_lock);
            m_applied = text;
            if (text != m_written) m_changed = true;
        }
        bool Changed() const {
            std::lock_guard lock(m_lock);
            return m_changed;
        }
        std::string Written() const {
            std::lock_guard lock(m_lock);
            return m_written;
        }
        // After a successful group-4 write.
        void GroupWritten() {
            std::lock_guard lock(m_lock);
            m_written = m_applied;
            m_changed = false;
        }

    private:
        mutable std::mutex m_lock;
        std::string m_written;
        std::string m_applied;
        bool m_changed = false;
    };
    IntegrationModeTexts integrationMode;

    // The relative-parameters snapshot of the last PBX change: one per
    // document, shared by the pages that may still roll back to it (the PBX
    // parameters page that took it, the pages it marked); the file goes when
    // the last of them has gone.
    std::weak_ptr<CRelativeParametersFile> relativeParameters;

    // Makes the mailbox model use this document (codec, administration
    // table, manager numbers); called before the list is built or used.
    void InstallMailboxHost();
    // The administration table as the codec sees it, refreshed from the
    // document's image.
    _ADMIEX* RefreshAdmin();
    // Encodes every class of service of group 1 into a class-of-service
    // table image (64 records of 64 bytes); false, the image unchanged, when
    // the set does not hold the 64 classes or a class does not encode.
    bool EncodeClassesOfService(uint8_t* image);

    // ---- IMailboxHost
    CEncoderDecoder* GetEncoderDecoder() override { return m_codec.get(); }
    _ADMIEX* GetAdminTable() override { return m_admi.get(); }
    const ManagerNumberRecord* GetManagerNumbers() override;
    std::string GetDataFilePath(const std::string& name) override;
    void ReportEncodeFailure(const std::string& mailboxNumber) override;

private:
    CRaduradDoc& m_doc;
    SPtr<CEncoderDecoder> m_codec;
    std::unique_ptr<_ADMIEX> m_admi;
    ManagerNumberRecord m_managers;
    CMailboxList m_mailboxes;
    std::unique_ptr<CMailboxList> m_pending;
    std::vector<uint32_t> m_deleted;
    std::map<std::string, std::vector<uint8_t>> m_unitMailboxes;
    std::map<std::string, std::vector<uint8_t>> m_writtenMailboxes;
    std::map<uint32_t, uint32_t> m_renumbered;
    std::map<uint32_t, int> m_snapshot;
    std::unique_ptr<CCOSParameters> m_cos;
    CServiceSettings m_services;
    // The administration table's service settings, and the table they were
    // decoded from.
    std::unique_ptr<CServiceSettings> m_adminServices;
    std::vector<uint8_t> m_adminServicesImage;
    std::vector<int32_t> m_prompts[3];
};

// Lengthens the mailbox numbers held by the port and trunk services (their
// area installs the step, which decodes the set when it is not yet): 0, or -1
// when the set cannot be decoded or lacks a node. Without an installed step
// there is nothing to lengthen: 0. The manager numbers (as they were before
// the change; empty for none) take their special longer forms.
using PortTrunkNumberLengthener = std::function<int(CRaduradDoc& doc, int newLength, const std::string& messageManager,
                                                    const std::string& systemManager)>;
void SetPortTrunkNumberLengthener(PortTrunkNumberLengthener step);
int LengthenPortTrunkNumbers(CRaduradDoc& doc, int newLength, const std::string& messageManager = {},
                             const std::string& systemManager = {});

}  // namespace radurad
