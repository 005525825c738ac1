// Reading and writing the document's table groups.
//
// Reading: a group is read once, when a page first needs it, one work item
// per group under the full progress window. Every table is copied into its
// fixed image only as far as the unit sent it; a table shorter than its image
// is refused with the table's read-failure text, never half filled.
//
// Writing: exactly the changed parts of one group are written. A part's dirty
// bit, and a mailbox's new and changed marks, are cleared only once the unit
// acknowledged that part or record, so a refused write leaves every unwritten
// change pending. Lines taken off line for a write are put back on line on
// every way out. Mailbox deletions leave the deletion list one by one as the
// unit acknowledges them, so a retried write does not delete them again.
// A record of the administration table, a mailbox, the classes of service
// and the trunk groups are read from the unit once before they are written
// and go merged with it: only the bytes this console changed since it read
// them replace the unit's, so another console's changes meanwhile stay;
// where both changed the same bytes the user is asked first.
// The tables written whole whose entries shift (the group tables, the caller
// names, the call routing, the custom services) are not merged: where the
// unit's copy changed since this console read it, the user is asked first
// whether this console's table replaces it, and on No it stays unsent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace radurad {

class CRaduradDoc;
class CTableGroups;

// The document's eight table groups (the page ids of the form view).
namespace group {
constexpr int kMailboxes = 0;
constexpr int kClassesOfService = 1;
constexpr int kPortTrunkServices = 2;
constexpr int kServiceSettings = 3;
constexpr int kSystemParameters = 4;
constexpr int kHardware = 5;
constexpr int kUnused = 6;
constexpr int kSecurity = 7;
constexpr int kCount = 8;
}  // namespace group

// Dirty bits of group 3.
namespace dirty3 {
constexpr uint32_t kCallerIdRouting = 1;
constexpr uint32_t kDidRouting = 2;
constexpr uint32_t kPinRouting = 4;
constexpr uint32_t kHolidays = 8;
constexpr uint32_t kServiceTree = 16;
constexpr uint32_t kCustomServices = 32;
constexpr uint32_t kAll = 63;
}  // namespace dirty3

// Dirty bits of group 4.
namespace dirty4 {
constexpr uint32_t kMailboxGroups = 1;
constexpr uint32_t kExtensionGroups = 2;
constexpr uint32_t kCallerNames = 4;
constexpr uint32_t kSystemKeys = 8;
constexpr uint32_t kAll = 15;
}  // namespace dirty4

// Unit table ids.
namespace unit_table {
constexpr uint32_t kAdministration = 0, kMailboxes = 1, kClassesOfService = 2, kMailboxGroups = 3, kExtensionGroups = 4,
                   kCustomServices = 5, kCallerIdRouting = 6, kDidRouting = 7, kPinRouting = 8, kCallerNames = 9,
                   kTrunkGroups = 14, kOutsideNumbers = 15;
}  // namespace unit_table

// A keyed record of the administration table: where its bytes lie.
struct AdminRecord {
    uint32_t key;
    uint32_t offset;
    uint32_t size;
};

// The keyed records of the administration table that the group writers send.
extern const AdminRecord kPortTrunkRecords[3];  // keys 3, 4, 5
extern const AdminRecord kServiceRecords[4];    // keys 6, 7, 8, 28
extern const AdminRecord kHolidayRecord;        // key 9
extern const AdminRecord kSystemRecords[15];    // keys 10 to 20, 29, 21, 22, 23 in writing order
extern const AdminRecord kHardwareRecords[2];   // keys 24, 25
extern const AdminRecord kSecurityRecords[2];   // keys 1, 2

class CGroupOperations {
public:
    explicit CGroupOperations(CRaduradDoc& doc) : m_doc(doc) {}

    // ---- reading (user-interface thread): 1 when the group is available.
    int EnsureGroupRead(int group);
    // Work items under the full progress window.
    void ReadMailboxTableWork();
    void ReadCosTable();
    void ReadSystemParametersWork();
    void ReadServiceSettingsWork();
    // Reads table 1 into the mailbox list (inside a work item).
    void ReadMailboxTable();

    // ---- parameter files: the models of a group decoded from the document's
    // images (off line, when a page first needs the group), and the edits of
    // every decoded model encoded back into the images before a save.
    bool DecodeGroupFromImages(int group);
    bool EncodeGroupsIntoImages();

    // ---- writing (user-interface thread): 1 when nothing was to be written
    // or the write succeeded; 0 when it failed, was cancelled or the group is
    // above 7.
    int WriteChangedGroup(int group);
    // The page's changes applied: written (on line), saved (parameter file).
    bool ApplyActivePage(int group, bool pageApplied);

    // Just connected: the off-line data the document kept (KeepOfflineData)
    // replaces the unit's. The document takes that data back, and every
    // table of it is written to the unit, group by group under the progress
    // window; the mailboxes the unit holds and the data does not are deleted
    // there, as Apply deletes them, once confirmDeletions(count) agreed.
    enum LoadResult { kLoadFailed = 0, kLoaded = 1, kLoadDeclined = 2 };
    LoadResult LoadOfflineDataIntoUnit(const std::function<bool(size_t count)>& confirmDeletions);

    // Work items under the full progress window.
    void WriteMailboxTable();
    void WriteCosTable();
    void WritePortTrunkServicesWork();
    void WriteServiceSettingsWork();
    void WriteSystemParametersWork();
    void WriteHardwareSettings();
    void WriteSystemSecurity();

    // One record of the service settings (kind 3: key 6) or the system
    // parameters (kind 4: keys 12, 15, 16, 17, 18), for pages that write it
    // right after their edit; true when the unit took it. A record that is
    // not known, or whose node the tree lacks, is reported and nothing is
    // written.
    bool WriteSystemParameterRecords(int32_t kind, int32_t key);
    void WriteSystemParameters(int32_t kind, int32_t key);

    // Parts of the group 3 and group 4 writers (inside their work item).
    void WriteServiceSettingsKeys();
    void WriteHolidays();
    void WriteCallRoutingTables();
    void WriteCustomServiceTables();
    void WriteCallerNameAnnouncements();
    void WriteMailboxGroups();
    void WriteExtensionGroups();
    void WriteSystemParameterKeys();
    // The trunk-group table, when this console changed it.
    void WriteTrunkGroups(const std::vector<uint8_t>& trunks);

private:
    CTableGroups& Groups();
    bool LoadMailboxes(const uint8_t* records, uint32_t count);
    // Runs one work item under the full progress window; true when it
    // finished (the window ended with OK).
    bool RunFull(void (CGroupOperations::*item)(), const char* textKey);
    void WriteAdminRecords(const AdminRecord* records, size_t count, const std::vector<const char*>& failureKeys,
                           bool baseFromZero);
    void WriteGroupTable(int bit, uint32_t table, int section, const char* textKey, const char* encodeFailure,
                         const char* writeFailure, int promptKind, const char* nameKey);

    CRaduradDoc& m_doc;
};

}  // namespace radurad
