/*
 * Decodes two binary unit replies held in the database's slots, the mailbox assignments and the
 * classes of service, into rows of their report tables. Each entry point checks the slot's size
 * before cutting it into fixed-size records, and the record writers read their fields by byte
 * offset. The mailbox list carries its own count, while the classes are a fixed number of records;
 * the first refused record ends either write with 0.
 */
#include "console/reports/tables/assign_tables.h"

#include "console/reports/report_fields.h"

#include <string>

namespace reports {

namespace {

int32_t Number(std::span<const uint8_t> field) {
    return static_cast<int32_t>(BcdNumber(field));
}

// Modes other than 0 and 1 are stored as a dash, so an unexpected byte does not refuse the record.
std::string TelephoneMode(uint8_t mode) {
    return mode == 0 ? "Tel" : mode == 1 ? "Bep" : "-";
}

// Fields lie back to back, from the mailbox number at byte 0 to the third mode at byte 57, so r
// must hold at least 58 bytes. That is not checked here; the caller cuts r to the record size.
bool WriteMbxAssignRecord(CADODatabaseWrapper::Recordset& t, std::span<const uint8_t> r) {
    if (!t.AddNew()) return false;
    t.PutField("Mailbox_No", Number(r.subspan(0, 3)));
    t.PutField("Extension_No", Number(r.subspan(3, 4)));
    t.PutField("Own_First_No", NameText(r.subspan(7, 20)));
    t.PutField("Own_Last_No", NameText(r.subspan(27, 20)));
    t.PutField("COS_No", int32_t{r[47]});
    t.PutField("COV_Ext_No", Number(r.subspan(48, 4)));
    t.PutField("IVMbx_No", Number(r.subspan(52, 3)));
    t.PutField("Tel_Mode1", TelephoneMode(r[55]));
    t.PutField("Tel_Mode2", TelephoneMode(r[56]));
    t.PutField("Tel_Mode3", TelephoneMode(r[57]));
    return true;
}

}  // namespace

int WriteMbxAssignRecords(CADODatabaseWrapper& db) {
    const auto data = db.SlotData(CADODatabaseWrapper::kMailboxAssignment);
    // Must precede the count, which is read from the first two bytes.
    if (data.size() < kMbxAssignRecordsAt) return 0;
    // Low byte first: bytes 0x2C 0x01 give 300.
    const uint32_t count = static_cast<uint32_t>(data[0] | data[1] << 8);
    if (count > kMaxMbxAssignRecords || !db.IsOpen()) return 0;
    // An empty list counts as written, without opening the table, but only once the database is
    // known to be open.
    if (count == 0) return 1;
    // The slot holds room for every record the count may name.
    if (data.size() < kMbxAssignRecordsAt + count * kMbxAssignRecordSize) return 0;
    auto t = db.OpenTable("TMbxAssignReport");
    if (!t) return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!WriteMbxAssignRecord(*t,
                                  data.subspan(kMbxAssignRecordsAt + i * kMbxAssignRecordSize, kMbxAssignRecordSize)))
            return 0;
    // Update is called once, after the last row was added; a refused row returns before reaching
    // it.
    return t->Update() ? 1 : 0;
}

// The class number comes from the caller, since it is the record's position and not one of its
// fields. Each call opens the table, adds one row and updates it.
int WriteCOSRecord(CADODatabaseWrapper& db, int number, std::span<const uint8_t> r) {
    if (!db.IsOpen() || r.size() < kCosRecordSize) return 0;
    auto t = db.OpenTable("TCOSAssignReport");
    if (!t || !t->AddNew()) return 0;
    // Gives 0 or 1 for one bit, bit 0 being the lowest: a byte 46 of 0x05 sets VMMenu and
    // UseCallWaitBusy and leaves the other six columns of that byte 0.
    auto bit = [&](size_t at, int b) { return static_cast<int32_t>((r[at] >> b) & 1); };
    t->PutField("COSNo", number);
    t->PutField("COSName", NameText(r.subspan(0, 32)));
    t->PutField("PGreetLength", static_cast<int32_t>(r[32] | r[33] << 8));
    t->PutField("MaxMsgTime", static_cast<int32_t>(r[34] | r[35] << 8));
    // The order is the record's layout: entry i is read from byte 36 + i, so MsgLength is byte 36
    // and NoTolMsgAnn byte 45. Moving a name changes which byte its column receives.
    static const char* const kBytes[] = {"MsgLength",   "NewMsgRetTime", "SavedMsgRetTime", "MsgRetOrder",
                                         "PageGroupNo", "PromptFlag",    "CLIDCallerName",  "MsgEnvelopSetting",
                                         "NoNewMsgAnn", "NoTolMsgAnn"};
    for (size_t i = 0; i < 10; ++i) t->PutField(kBytes[i], int32_t{r[36 + i]});
    struct BitColumn {
        const char* name;
        size_t at;
        int bit;
    };
    // Bit 3 of byte 47 and bits 4 to 7 of byte 48 have no column and are dropped.
    static const BitColumn kBits[] = {{"VMMenu", 46, 0},           {"PlaySystemPrmpt", 46, 1},
                                      {"UseCallWaitBusy", 46, 2},  {"MsgCancelLiveScreen", 46, 3},
                                      {"RemoteCallFWD", 46, 4},    {"DelMsgConfirm", 46, 5},
                                      {"PersGreetCLID", 46, 6},    {"CallerIDScreen", 46, 7},
                                      {"CallerIDCallback", 47, 0}, {"NotifyTransfer", 47, 1},
                                      {"DirectoryList", 47, 2},    {"AutoReceipt", 47, 4},
                                      {"AutoPlayMsg", 47, 5},      {"FPlaybackMsg", 47, 6},
                                      {"AnnMsgTransfInfo", 47, 7}, {"CallerIdNoAnn", 48, 0},
                                      {"AnnOptionMenu", 48, 1},    {"CallTransfOutside", 48, 2},
                                      {"NewMsgLengthAnn", 48, 3}};
    for (const BitColumn& c : kBits) t->PutField(c.name, bit(c.at, c.bit));
    t->PutField("MbxCapacityWarning", int32_t{r[49]});
    return t->Update() ? 1 : 0;
}

int WriteCOSRecords(CADODatabaseWrapper& db) {
    const auto data = db.SlotData(CADODatabaseWrapper::kClassesOfService);
    if (data.size() < kCosRecordSize * kClassesOfService) return 0;
    // Classes count from 1 but records from 0, so class 3 starts at twice the record size. Rows of
    // earlier classes have already been updated when a later one is refused.
    for (int n = 1; n <= kClassesOfService; ++n)
        if (!WriteCOSRecord(db, n, data.subspan(kCosRecordSize * static_cast<size_t>(n - 1), kCosRecordSize))) return 0;
    return 1;
}

// Column names must match those the writers pass to PutField. An existing table is left as it is,
// so a column added here does not reach a database that already has the table. No column is a key,
// so repeated numbers are accepted.
const char kAssignTablesSql[] =
    "CREATE TABLE IF NOT EXISTS TMbxAssignReport (Mailbox_No INTEGER, Extension_No INTEGER, Own_First_No TEXT,"
    " Own_Last_No TEXT, COS_No INTEGER, COV_Ext_No INTEGER, IVMbx_No INTEGER, Tel_Mode1 TEXT, Tel_Mode2 TEXT,"
    " Tel_Mode3 TEXT);"
    "CREATE TABLE IF NOT EXISTS TCOSAssignReport (COSNo INTEGER, COSName TEXT, PGreetLength INTEGER,"
    " MaxMsgTime INTEGER, MsgLength INTEGER, NewMsgRetTime INTEGER, SavedMsgRetTime INTEGER, MsgRetOrder INTEGER,"
    " PageGroupNo INTEGER, PromptFlag INTEGER, CLIDCallerName INTEGER, MsgEnvelopSetting INTEGER,"
    " NoNewMsgAnn INTEGER, NoTolMsgAnn INTEGER, VMMenu INTEGER, PlaySystemPrmpt INTEGER, UseCallWaitBusy INTEGER,"
    " MsgCancelLiveScreen INTEGER, RemoteCallFWD INTEGER, DelMsgConfirm INTEGER, PersGreetCLID INTEGER,"
    " CallerIDScreen INTEGER, CallerIDCallback INTEGER, NotifyTransfer INTEGER, DirectoryList INTEGER,"
    " AutoReceipt INTEGER, AutoPlayMsg INTEGER, FPlaybackMsg INTEGER, AnnMsgTransfInfo INTEGER,"
    " CallerIdNoAnn INTEGER, AnnOptionMenu INTEGER, CallTransfOutside INTEGER, NewMsgLengthAnn INTEGER,"
    " MbxCapacityWarning INTEGER);";

}  // namespace reports
