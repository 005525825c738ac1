/*
 * Moves groups of settings between the unit, the document's byte images and the decoded models the
 * pages edit. Reading runs as a work item that fetches tables, copies them into images, decodes
 * them and marks the group read; for a parameter file the same models are decoded from the images.
 * Writing encodes a changed group's models back into the images and sends them, merging with the
 * unit's present bytes or, for tables whose entries shift, asking before replacing. Both rest on
 * base copies of what was last agreed with the unit, so these must follow each successful write.
 * Failures leave a work item as exceptions.
 */
#include "console/tables/cos_parameters.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"

#include "console/document/raduraddoc.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/document/core_raise.h"
#include "console/common/frame_messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/engines/lineoffline.h"
#include "core/foundation/bcd.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"

#include "console/tables/custom_service_refs.h"
#include "console/tables/service_settings.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace radurad {

// Each row holds a record's key, its byte offset in the administration table and its size. Record
// 3 starts at 52 and is 1536 bytes long, so record 4 starts at 1588; its 24 bytes lead to record 5
// at 1612.
const AdminRecord kPortTrunkRecords[3] = {{3, 52, 1536}, {4, 1588, 24}, {5, 1612, 64}};
const AdminRecord kServiceRecords[4] = {{6, 1676, 263}, {7, 1939, 20}, {8, 1959, 4}, {28, 6782, 2}};
const AdminRecord kHolidayRecord = {9, 1964, 1360};
// The order here is the order of sending, and WriteSystemParameterKeys pairs each row by index
// with its failure text, so a row added or moved here needs the same change there. The sizes add
// up to 2895 bytes.
const AdminRecord kSystemRecords[15] = {{10, 3324, 20},  {11, 3344, 416}, {12, 3760, 296}, {13, 4056, 160},
                                        {14, 4216, 322}, {15, 4538, 24},  {16, 4564, 36},  {17, 4600, 28},
                                        {18, 4628, 300}, {19, 4928, 18},  {20, 4948, 8},   {29, 6784, 100},
                                        {21, 4956, 676}, {22, 5632, 1},   {23, 5634, 490}};
// The second row is the block of port parameters: 672 bytes, or 24 ports of kPortRecordSize (28)
// bytes each.
const AdminRecord kHardwareRecords[2] = {{24, 6124, 22}, {25, 6896, 672}};
const AdminRecord kSecurityRecords[2] = {{1, 2, 36}, {2, 38, 14}};

namespace {

std::string GroupText(const char* key) {
    return text::GetTranslatedText(key);
}
[[noreturn]] void ThrowGroup(const char* key) {
    ThrowVMUserException(GroupText(key).c_str());
}

constexpr uint32_t kMailboxRecordSize = imagefile::kMailboxRecordSize;
constexpr uint32_t kRoutingSize = 13602;
constexpr uint32_t kCustomServiceSize = 18800;
constexpr uint32_t kOutsideNumbersSize = 2048;
constexpr unsigned char kLayout = 10;
constexpr uint32_t kPortRecordSize = 28;  // one port's line parameters

// Throws when the document has no transport, so callers use the result without testing it. The
// failure text is the caller's, which makes a lost link read like a failure of the step in hand.
SPtr<CTransportEngine> Link(CRaduradDoc& doc, const char* failureKey) {
    SPtr<CTransportEngine> t = doc.Transport();
    if (!t) ThrowGroup(failureKey);
    return t;
}

// The user's Cancel ended a table read: the work item ends as cancelled,
// with no failure to show.
struct ReadCancelled {};

// Reads a whole unit table; a refusal throws the failure text. Under the
// full progress window (whose Cancel the reading item shows, see
// InFullProgressRead) the user's Cancel ends the read at once, however long
// the unit stays silent, and a Cancel pressed between two tables ends the
// next read before it starts: ReadCancelled then ends the item.
void ReadUnitTable(CRaduradDoc& doc, uint32_t id, CDataBuffer& out, const char* failureKey) {
    // The cancel event is passed only while the progress window exists; without a window there is
    // nobody to press Cancel, and the read runs until it finishes or the receive timeout ends it.
    SPtr<CTransportEngine> t = Link(doc, failureKey);
    CVMCmdRead read;
    read.SetTableID(id);
    const bool underWindow = g_FullProgressDlg.Exists();
    const long rc = t->ReadTable(&read, out, COstrellConfig::GetReceiveTimeout(),
                                 underWindow ? &g_FullProgressDlg.CancelEvent() : nullptr);
    // Tested before the general failure check: a cancelled read is not an error, and
    // InFullProgress catches ReadCancelled without showing a failure text.
    if (rc == vmresult::kCancelled) throw ReadCancelled{};
    if (rc != 0) ThrowGroup(failureKey);
}

// Reads one mailbox's record; false when the unit has none of that number
// (or refuses). The user's Cancel ends it as ReadUnitTable's does.
bool ReadUnitMailbox(CRaduradDoc& doc, const std::string& number, CDataBuffer& out) {
    // Unlike ReadUnitTable this reports a missing link or a refusal as false instead of throwing.
    // WriteMailboxTable then sends the mailbox's record as it stands, without a merge.
    SPtr<CTransportEngine> t = doc.Transport();
    if (!t || number.empty()) return false;
    CVMCmdRead read;
    read.SetTableID(unit_table::kMailboxes);
    read.SetMailboxNumber(number.c_str());
    const bool underWindow = g_FullProgressDlg.Exists();
    const long rc = t->ReadTable(&read, out, COstrellConfig::GetReceiveTimeout(),
                                 underWindow ? &g_FullProgressDlg.CancelEvent() : nullptr);
    if (rc == vmresult::kCancelled) throw ReadCancelled{};
    return rc == 0;
}

// Copies a received table into its fixed image, never beyond either: a table
// shorter than the image would leave it partly filled and is refused.
void CopyIntoImage(const CDataBuffer& data, uint8_t* image, size_t size, const char* failureKey) {
    // A longer table is accepted and its surplus ignored, since only size bytes are copied.
    if (data.GetSize() < size) ThrowGroup(failureKey);
    std::memcpy(image, data.GetBytes(), size);
}

// Key selects one record of the administration table; the other tables are sent with 0xFFFFFFFF.
// With deleteMailbox set, the same write command removes the mailbox named in the bytes instead of
// storing one. Any result but 0 throws, so code after a call runs only when the unit accepted the
// data.
void WriteUnitTable(CRaduradDoc& doc, uint32_t id, uint32_t key, const uint8_t* bytes, uint32_t size,
                    const char* failureKey, bool deleteMailbox = false) {
    SPtr<CTransportEngine> t = Link(doc, failureKey);
    CVMCmdWrite write;
    write.SetTableID(id);
    write.SetKeyParameter(key);
    write.SetSizeOfData(size);
    write.SetDeleteMailboxMode(deleteMailbox ? 1 : 0);
    if (t->WriteTable(&write, bytes, COstrellConfig::GetReceiveTimeout()) != 0) ThrowGroup(failureKey);
    // The unit now holds these bytes: later writes compare with them.
    const uint8_t* admin = doc.AdminTable().data();
    // The offset in the base copy is worked out from the address, which is possible only for bytes
    // that lie inside the document's own administration image. Merged records are sent from a
    // separate vector, fail this test and have their base updated by WriteMergedAdminRecords.
    if (id == unit_table::kAdministration && bytes >= admin && bytes + size <= admin + CRaduradDoc::kAdminSize)
        std::memcpy(doc.UnitAdminTable().data() + (bytes - admin), bytes, size);
}

// One record (or table written whole) merged from its three copies: base as
// this console last agreed with the unit, ours as this console's image has it
// now, theirs as the unit holds it now. A byte this console changed takes its
// value; every other byte keeps the unit's, so what another console changed
// since stays. A byte both changed, to different values, is a conflict: it
// takes this console's value when oursOnConflict, else the unit's.
struct Merged {
    // Conflict tells that both sides changed a byte to different values. It is set whichever side
    // the byte was then taken from, so a second merge in the unit's favour still reports it.
    std::vector<uint8_t> bytes;
    bool conflict = false;
};
// With base 5, ours 7 and theirs 5 the byte becomes 7; with ours 5 and theirs 9 it stays 9. With
// ours 7 and theirs 9 it is a conflict and becomes 7, or 9 when oursOnConflict is false. If both
// changed it to 7 there is no conflict. All three arrays must hold at least size bytes.
Merged MergeRecord(const uint8_t* base, const uint8_t* ours, const uint8_t* theirs, size_t size,
                   bool oursOnConflict = true) {
    Merged m;
    m.bytes.assign(theirs, theirs + size);
    for (size_t i = 0; i < size; ++i) {
        if (ours[i] == base[i]) continue;
        const bool conflict = theirs[i] != base[i] && theirs[i] != ours[i];
        m.conflict = m.conflict || conflict;
        if (!conflict || oursOnConflict) m.bytes[i] = ours[i];
    }
    return m;
}

// Asked before this console's values replace those another console or program
// wrote to the same settings of the named records; true when they replace them.
bool ReplaceOthersChanges(CRaduradDoc& doc, const std::vector<std::string>& recordNames) {
    // Names are kept in the order given and each is listed once. Several records share one name,
    // for example keys 6, 7, 8 and 28, so conflicts in two of them would otherwise repeat it in
    // the question.
    std::string names;
    std::vector<std::string> seen;
    for (const std::string& name : recordNames) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        if (!names.empty()) names += ", ";
        names += name;
        seen.push_back(name);
    }
    const std::string question = text::FormatTranslatedText("IDS_RaduradDoc_cpp_OthersChanged", {names});
    // Anything but Yes counts as a refusal, and No is the default button, so closing the question
    // by habit keeps the other console's values.
    return doc.ShowWorkerMessage(question, mb::kYesNo | mb::kIconQuestion | mb::kDefButton2) == mb::kIdYes;
}

// The name (text key) of an administration-table record in that question.
const char* AdminRecordName(uint32_t key) {
    // Returns a text key, not the text; the caller translates it. Keys without a case of their own
    // share one general name, so a record added to the tables above still gets an entry in the
    // question.
    switch (key) {
        case 1:
        case 2:
            return "IDS_RaduradDoc_cpp_Rec_Security";
        case 3:
            return "IDS_RaduradDoc_cpp_Rec_PortServices";
        case 4:
            return "IDS_RaduradDoc_cpp_Rec_PortGroups";
        case 5:
            return "IDS_RaduradDoc_cpp_Rec_TrunkServiceGroups";
        case 6:
        case 7:
        case 8:
        case 28:
            return "IDS_RaduradDoc_cpp_Rec_Services";
        case 9:
            return "IDS_RaduradDoc_cpp_Rec_Holidays";
        case 10:
            return "IDS_RaduradDoc_cpp_Rec_Time";
        case 11:
            return "IDS_RaduradDoc_cpp_Rec_Prompts";
        case 12:
            return "IDS_RaduradDoc_cpp_Rec_Pbx";
        case 13:
            return "IDS_RaduradDoc_cpp_Rec_Inband";
        case 14:
            return "IDS_RaduradDoc_cpp_Rec_DigitTranslation";
        case 15:
            return "IDS_RaduradDoc_cpp_Rec_Dialling";
        case 16:
            return "IDS_RaduradDoc_cpp_Rec_Mwn";
        case 17:
            return "IDS_RaduradDoc_cpp_Rec_Emd";
        case 18:
            return "IDS_RaduradDoc_cpp_Rec_Paging";
        case 19:
            return "IDS_RaduradDoc_cpp_Rec_Fax";
        case 20:
            return "IDS_RaduradDoc_cpp_Rec_Disconnect";
        case 21:
            return "IDS_RaduradDoc_cpp_Rec_CallerId";
        case 22:
            return "IDS_RaduradDoc_cpp_Rec_MenuPorts";
        case 23:
            return "IDS_RaduradDoc_cpp_Rec_Email";
        case 24:
        case 25:
            return "IDS_RaduradDoc_cpp_Rec_Hardware";
        case 29:
            return "IDS_RaduradDoc_cpp_Rec_OutsideCalls";
        default:
            return "IDS_RaduradDoc_cpp_Rec_Other";
    }
}

// Writes records of the administration table so that no change another
// console or program made since this console read them is lost: the unit's
// table is read once, each record is merged with it (MergeRecord), and
// where both changed the same settings the administrator is asked first
// whether this console's values replace them. Each record this console wrote
// then counts as agreed with the unit as this console's image has it, so
// the next Apply finds in it only what is changed after.
void WriteMergedAdminRecords(CRaduradDoc& doc, const AdminRecord* const* records, size_t count,
                             const std::vector<const char*>& failureKeys, bool baseFromZero) {
    // This test has to come first: WriteSystemParameterKeys may pass no records and no failure
    // keys, and failure(0) would then index an empty vector.
    if (count == 0) return;
    // A list of failure keys shorter than the records uses its last key for the rest. With one key
    // and four records, index 3 gives min(3, 0) = 0. The list must hold at least one key.
    auto failure = [&](size_t i) { return failureKeys[std::min(i, failureKeys.size() - 1)]; };
    CDataBuffer now;
    // The unit's table is read once, before the first write. All merges thus work on the same
    // state, and the administrator is asked one question before anything has been sent.
    ReadUnitTable(doc, unit_table::kAdministration, now, failure(0));
    if (now.GetSize() < CRaduradDoc::kAdminSize) ThrowGroup(failure(0));
    const uint8_t* theirs = now.GetBytes();
    const uint8_t* ours = doc.AdminTable().data();
    uint8_t* base = doc.UnitAdminTable().data();
    std::vector<Merged> merged;
    std::vector<std::string> conflicts;
    for (size_t i = 0; i < count; ++i) {
        const AdminRecord& r = *records[i];
        merged.push_back(MergeRecord(base + r.offset, ours + r.offset, theirs + r.offset, r.size));
        if (merged.back().conflict) conflicts.push_back(GroupText(AdminRecordName(r.key)));
    }
    // A refusal merges only the conflicting records again, this time in the unit's favour. In
    // these records too the bytes that only this console changed are still sent; just the disputed
    // bytes keep the unit's values.
    if (!conflicts.empty() && !ReplaceOthersChanges(doc, conflicts))
        for (size_t i = 0; i < count; ++i) {
            const AdminRecord& r = *records[i];
            if (merged[i].conflict)
                merged[i] = MergeRecord(base + r.offset, ours + r.offset, theirs + r.offset, r.size, false);
        }
    uint32_t done = 0;
    for (size_t i = 0; i < count; ++i) {
        const AdminRecord& r = *records[i];
        WriteUnitTable(doc, unit_table::kAdministration, r.key, merged[i].bytes.data(), r.size, failure(i));
        // The base takes this console's bytes, not the merged ones. Say base and ours are 5 and
        // the unit holds 9: the unit keeps 9 and the base stays 5, so the next merge sees no
        // change of ours and leaves the 9 alone. A base of 9 would make our old 5 look like an
        // edit and overwrite it. Doing this after each record means that a later failure does not
        // undo what earlier records agreed.
        std::memcpy(base + r.offset, ours + r.offset, r.size);
        done += r.size;
        // With baseFromZero the progress is set to the bytes sent by this call. Otherwise it is
        // added to what the caller has already counted, which lets several calls share one
        // progress total.
        if (baseFromZero)
            g_FullProgressDlg.SetCountBase(done);
        else
            g_FullProgressDlg.AddCountBase(r.size);
    }
}

// A table the unit takes only whole, written so that no change another
// console or program made since this console read it is lost: read once,
// merged (MergeRecord) and, where both changed the same bytes, written over
// the other's values only once the administrator agreed. `base` is the table
// as this console last agreed with the unit (empty: not read in this
// connection, the table goes as it is); it becomes this console's image.
void WriteMergedTable(CRaduradDoc& doc, uint32_t id, const std::vector<uint8_t>& ours, std::vector<uint8_t>& base,
                      const char* nameKey, const char* failureKey) {
    const uint32_t size = static_cast<uint32_t>(ours.size());
    // An empty base means there is nothing to tell this console's edits from old values, so no
    // merge is possible and the table goes out whole. From then on it serves as the base.
    if (base.size() != ours.size()) {
        WriteUnitTable(doc, id, 0xFFFFFFFF, ours.data(), size, failureKey);
        base = ours;
        return;
    }
    CDataBuffer now;
    ReadUnitTable(doc, id, now, failureKey);
    // A unit that sends less than the table holds has nothing to merge with.
    std::vector<uint8_t> theirs = base;
    // When the answer is too short, theirs remains a copy of the base. The merge then finds no
    // change by others and no conflict, and its result is simply this console's table.
    if (now.GetSize() >= size) theirs.assign(now.GetBytes(), now.GetBytes() + size);
    Merged merged = MergeRecord(base.data(), ours.data(), theirs.data(), size);
    if (merged.conflict && !ReplaceOthersChanges(doc, {GroupText(nameKey)}))
        merged = MergeRecord(base.data(), ours.data(), theirs.data(), size, false);
    WriteUnitTable(doc, id, 0xFFFFFFFF, merged.bytes.data(), size, failureKey);
    // As with the administration records, the base becomes this console's table and not the merged
    // one, so that bytes kept from another console do not look like edits here next time.
    base = ours;
}

// A table the unit takes only whole and whose entries shift as they are added
// or removed, so that no byte-wise merge keeps both consoles' entries. It is
// read again before it is written; where the unit's copy is no longer the one
// this console last read or wrote (another console or program changed it),
// the administrator is asked first, naming the table, whether this console's
// table replaces the unit's. Yes replaces, so No is the default button.
// True when the table is to be written; false when the unit keeps its own
// (this console's edits stay unsent and marked, and the next Apply asks
// again). A table not read in this connection goes as it is.
bool UnitTablesUnchangedOrReplace(CRaduradDoc& doc, std::initializer_list<std::pair<uint32_t, uint32_t>> tables,
                                  const char* nameKey, const char* failureKey) {
    // Several tables can be passed when they belong together. They are all compared first and then
    // covered by one question, so the caller writes the whole set or none of it.
    std::map<uint32_t, std::vector<uint8_t>>& bases = doc.UnitWholeTables();
    bool changed = false;
    for (const auto& [id, size] : tables) {
        const auto base = bases.find(id);
        // Without a base of the right size there is nothing to compare with; the table is passed
        // over and does not by itself cause a question.
        if (base == bases.end() || base->second.size() != size) continue;
        CDataBuffer now;
        ReadUnitTable(doc, id, now, failureKey);
        // The length is tested before the contents. This order matters because std::equal walks
        // the full length of the base and would run past the end of a shorter answer.
        changed = changed || now.GetSize() < size ||
                  !std::equal(base->second.begin(), base->second.end(), now.GetBytes());
    }
    if (!changed) return true;
    const std::string question =
        text::FormatTranslatedText("IDS_RaduradDoc_cpp_OthersChangedTable", {GroupText(nameKey)});
    return doc.ShowWorkerMessage(question, mb::kYesNo | mb::kIconWarning | mb::kDefButton2) == mb::kIdYes;
}

// Writes a whole table and keeps it as this console's base of that table.
void WriteWholeTable(CRaduradDoc& doc, uint32_t id, const uint8_t* bytes, uint32_t size, const char* failureKey) {
    WriteUnitTable(doc, id, 0xFFFFFFFF, bytes, size, failureKey);
    // Reached only when the write succeeded, since WriteUnitTable throws otherwise. A failed write
    // therefore leaves the old base, and the next attempt compares with what was really agreed
    // before.
    doc.UnitWholeTables()[id].assign(bytes, bytes + size);
}

// The system parameters' group tables as the codec sees the section images.
int CodeGroupImage(int section, CSystemParameters& s, CEncoderDecoder& c, uint8_t* image, bool encode,
                   std::vector<int32_t>& cleared) {
    // Encoding changes the image in place, while decoding fills the system parameters from it.
    // Callers take 1 as success, so the 0 for a section not handled here counts as a failure.
    // Cleared is handed to three of the encoders; the trunk groups do not use it.
    switch (section) {
        case imagefile::kMailboxGroups: {
            const TMailboxGroupTable table(image, kLayout);
            return encode ? s.EncodeMailboxGroups(c, table, cleared) : s.DecodeMailboxGroups(c, table);
        }
        case imagefile::kExtensionGroups: {
            auto* table = reinterpret_cast<ext_grp_lst_inf*>(image);
            return encode ? s.EncodeExtensionGroups(c, table, cleared) : s.DecodeExtensionGroups(c, table);
        }
        case imagefile::kCallerNames: {
            auto* table = reinterpret_cast<sys_cid_name_inf*>(image);
            return encode ? s.EncodeCallerNameAnnouncements(c, table, cleared)
                          : s.DecodeCallerNameAnnouncements(c, table);
        }
        case imagefile::kTrunkGroups: {
            auto* table = reinterpret_cast<tgo_grp_tbl*>(image);
            return encode ? s.EncodeTrunkGroups(c, table) : s.DecodeTrunkGroups(c, table);
        }
        default:
            return 0;
    }
}

// Mailbox numbers in the order given, runs of consecutive numbers of one
// length joined: "200-259, 301".
std::string NumberRuns(const std::vector<std::string>& numbers) {
    // The numbers "200", "201", "202", "301" give "200-202, 301". "99" and "100" are not joined
    // because their lengths differ. The input is not sorted, so only neighbours in the given order
    // can form a run, and an empty list gives an empty text.
    std::string out;
    size_t i = 0;
    // Base 10 is given explicitly, so a number with a leading zero is not read as octal.
    auto value = [&](size_t k) { return std::strtoul(numbers[k].c_str(), nullptr, 10); };
    while (i < numbers.size()) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1].size() == numbers[i].size() && value(j + 1) == value(j) + 1)
            ++j;
        if (!out.empty()) out += ", ";
        out += numbers[i];
        if (j > i) out += "-" + numbers[j];
        i = j + 1;
    }
    return out;
}

// Runs a work item's body in the common frame under the full progress window.
template <class Body>
void InFullProgress(CRaduradDoc& doc, Body body) {
    // The body reports success by returning true, and only then is the scope dismissed. A false
    // result or a cancelled read leaves the scope undismissed. Other exceptions are not caught
    // here and reach whoever runs the work item.
    if (!CRaduradDoc::WaitForWindow(true)) return;
    CDocOperationScope scope(doc, true);
    try {
        if (body()) scope.Dismiss();
    } catch (const ReadCancelled&) {
        // Not dismissed: the window ends as cancelled.
    }
}

// As InFullProgress for an item that reads the unit: the window's Cancel
// shows for the whole item, once, rather than around each table it reads.
template <class Body>
void InFullProgressRead(CRaduradDoc& doc, Body body) {
    InFullProgress(doc, [&] {
        // Whether the window exists is noted once, on construction, so that switching Cancel on
        // and off stays paired. The object lives inside the inner lambda and is gone before the
        // outer operation scope ends; Cancel is therefore switched off on normal return and on an
        // exception alike.
        struct CancelShown {
            const bool window = g_FullProgressDlg.Exists();
            CancelShown() {
                if (window) g_FullProgressDlg.EnableCancel(true);
            }
            ~CancelShown() {
                if (window) g_FullProgressDlg.EnableCancel(false);
            }
        } shown;
        return body();
    });
}

}  // namespace

CTableGroups& CGroupOperations::Groups() {
    return m_doc.Groups();
}

// Posts the item and then runs the progress window until it ends. The item works on a
// CGroupOperations of its own, built from the document it is handed, so nothing of this object is
// captured. The result is true only for an outcome of 1; an item that could not be posted also
// gives false.
bool CGroupOperations::RunFull(void (CGroupOperations::*item)(), const char* textKey) {
    if (!m_doc.PostWork([item](CRaduradDoc& doc) { (CGroupOperations(doc).*item)(); })) return false;
    return m_doc.RunFullProgress(textKey ? GroupText(textKey) : std::string()) == 1;
}

// ---------------------------------------------------------------- reading

namespace {

// The wait cursor from here to the end of the scope.
class WaitCursorScope {
public:
    explicit WaitCursorScope(const std::function<void(bool)>& cursor) : m_cursor(cursor) {
        if (m_cursor) m_cursor(true);
    }
    ~WaitCursorScope() {
        if (m_cursor) m_cursor(false);
    }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    // Held by reference: the function must outlive the scope. An empty function is allowed and
    // makes the scope do nothing.
    const std::function<void(bool)>& m_cursor;
};

}  // namespace

// Makes a group's models ready for a page and returns 1, or 0 when the page cannot be shown with
// data. State 1 decodes from the parameter file's images, state 2 refuses with a message, and
// other states read from the unit. Groups that depend on others bring those in first, so a caller
// asks just for the group it needs.
int CGroupOperations::EnsureGroupRead(int group) {
    const int32_t state = m_doc.ConnectionState();
    if (state == 1) {
        // A parameter file holds every group: its models are decoded from
        // the document's images when first needed.
        auto decoded = [&](int g) { return m_doc.GroupRead(g) || DecodeGroupFromImages(g); };
        bool ok = true;
        // The service settings need the mailboxes and the system parameters decoded before their
        // own turn, and the mailboxes need the system parameters as well. Groups not named in
        // either test are left as they are and count as ready.
        if (group == group::kMailboxes || group == group::kServiceSettings)
            ok = decoded(group::kMailboxes) && decoded(group::kSystemParameters);
        if (ok && (group == group::kClassesOfService || group == group::kServiceSettings ||
                   group == group::kSystemParameters))
            ok = decoded(group);
        if (!ok && m_doc.Services().messageBox)
            m_doc.Services().messageBox->Show(GroupText("IDS_RaduradDoc_cpp_Err_FileGroup"), mb::kOk);
        return ok ? 1 : 0;
    }
    if (state == 2) {
        if (m_doc.Services().messageBox) m_doc.Services().messageBox->Show(GroupText("IDMsgRaduradDoc_cpp2"), mb::kOk);
        return 0;
    }
    const WaitCursorScope cursor(m_doc.Services().waitCursor);
    // A group already marked read is not read again, which keeps edits made since in the models.
    // RunFull returns only when the read has ended, so the next step can rely on its result.
    auto need = [&](int g, void (CGroupOperations::*item)(), const char* key) {
        return m_doc.GroupRead(g) || RunFull(item, key);
    };
    auto mailboxes = [&] {
        return need(group::kMailboxes, &CGroupOperations::ReadMailboxTableWork, "IDS_RaduradDoc_cpp_Read_Mbx");
    };
    auto system = [&] {
        return need(group::kSystemParameters, &CGroupOperations::ReadSystemParametersWork,
                    "IDS_RaduradDoc_cpp_Read_SysP");
    };
    switch (group) {
        // The conditions stop at the first failure: when the mailbox read fails or is cancelled,
        // no second progress window opens for the system parameters.
        case group::kMailboxes:
            return mailboxes() && system() ? 1 : 0;
        case group::kClassesOfService:
            return need(group::kClassesOfService, &CGroupOperations::ReadCosTable, "IDS_RaduradDoc_cpp_Read_COS") ? 1
                                                                                                                  : 0;
        // No table is read for these groups here. Port and trunk services, hardware and security
        // are written as records of the administration table, whose image the document holds, and
        // the unused group has no writer.
        case group::kPortTrunkServices:
        case group::kHardware:
        case group::kUnused:
        case group::kSecurity:
            return 1;
        case group::kServiceSettings:
            return mailboxes() && system() &&
                           need(group::kServiceSettings, &CGroupOperations::ReadServiceSettingsWork,
                                "IDS_RaduradDoc_cpp_Read_Serv")
                       ? 1
                       : 0;
        case group::kSystemParameters:
            return system() ? 1 : 0;
        default:
            return 0;
    }
}

void CGroupOperations::ReadMailboxTableWork() {
    InFullProgressRead(m_doc, [&] {
        ReadMailboxTable();
        return true;
    });
}

// Used for records from the unit as well as from a parameter file. The host, the default trees and
// the template are put in place before the records are loaded. Records must point to count whole
// records laid end to end. False means that no template could be set or that the list refused the
// records.
bool CGroupOperations::LoadMailboxes(const uint8_t* records, uint32_t count) {
    CTableGroups& groups = Groups();
    groups.InstallMailboxHost();
    if (!mailboxes::g_defaultMailboxTree.GetRootItem()) mailboxes::InitMailboxDefaultTrees();
    // New mailboxes start from the default image's template; a document
    // without one takes the first record.
    if (!mailboxes::GetTemplateMailbox()) {
        const std::vector<uint8_t>& stored = m_doc.TemplateRecord();
        // A stored template counts only when it has exactly the size of a record; otherwise the
        // first record of the table serves. With no stored template and a count of 0 there is
        // neither, and loading fails.
        const uint8_t* record = stored.size() == kMailboxRecordSize ? stored.data() : count > 0 ? records : nullptr;
        if (!record || !mailboxes::SetMailboxTemplateRecord(record)) return false;
    }
    const uint8_t* admin = m_doc.AdminTable().data();
    auto step = [](int done, int, void*) {
        g_FullProgressDlg.SetCount(static_cast<uint32_t>(done));
        g_FullProgressDlg.SetPosition(-1);
    };
    return groups.Mailboxes().LoadFromTable(records, static_cast<int>(count), admin + mailboxes::kGuidanceOffset, step,
                                            nullptr);
}

void CGroupOperations::ReadMailboxTable() {
    constexpr const char* kFailure = "IDExceptRaduradDoc2_cpp1";
    CDataBuffer data;
    ReadUnitTable(m_doc, unit_table::kMailboxes, data, kFailure);
    // Whole records only; a unit cannot hold more than the file has room for.
    const uint32_t count = data.GetSize() / kMailboxRecordSize;
    // Refused before loading, because a list larger than this could not be saved to a parameter
    // file later.
    if (count > static_cast<uint32_t>(imagefile::kMailboxRecords)) ThrowGroup(kFailure);

    // The records are counted, not bytes: the window shows a percentage.
    g_FullProgressDlg.SetTotal(count);
    g_FullProgressDlg.SetMode(1);
    g_FullProgressDlg.SetText(GroupText("IDMessagemailboxparametersCpp03"));
    if (!LoadMailboxes(data.GetBytes(), count)) ThrowGroup(kFailure);
    // The base for later merges is taken from the loaded list's own records and keyed by mailbox
    // number. WriteMailboxTable later compares records from that same list with it, so only bytes
    // changed after this point count as this console's edits. Old entries go first, or a mailbox
    // that has since left the unit would keep a stale base.
    std::map<std::string, std::vector<uint8_t>>& agreed = Groups().UnitMailboxes();
    agreed.clear();
    Groups().WrittenMailboxes().clear();
    CMailboxList& list = Groups().Mailboxes();
    for (int i = 0; i < list.GetCount(); ++i)
        if (const _MailboxParams* params = list.GetParamsAt(i))
            agreed[list.GetFieldText(i, CMailboxList::kNumber)].assign(params->record,
                                                                        params->record + kMailboxRecordSize);
    std::vector<std::vector<uint8_t>> records;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        records.emplace_back(data.GetBytes() + i * kMailboxRecordSize, data.GetBytes() + (i + 1) * kMailboxRecordSize);
    m_doc.MailboxRecords() = std::move(records);
    // Marked read only at the end. A read that throws before this leaves the group unread, and the
    // next EnsureGroupRead starts it again.
    m_doc.SetGroupRead(group::kMailboxes, true);
    m_doc.SetGroupDirty(group::kMailboxes, 0);
}

void CGroupOperations::ReadCosTable() {
    InFullProgressRead(m_doc, [&] {
        CDataBuffer data;
        ReadUnitTable(m_doc, unit_table::kClassesOfService, data, "IDExceptRaduradDoc2_cpp3");
        std::vector<uint8_t>& image = m_doc.Section(imagefile::kClassesOfService);
        CopyIntoImage(data, image.data(), image.size(), "IDExceptRaduradDoc2_cpp3");
        // The base is taken from the bytes as received, before anything is encoded. WriteCosTable
        // encodes into this same image, so without a separate copy the unit's version would be
        // lost at the first Apply.
        m_doc.UnitClassesOfService().assign(image.begin(), image.begin() + costable::kTableSize);
        const uint8_t* admin = m_doc.AdminTable().data();
        // Decoding also needs parts of the administration table, namely the guidance and telephone
        // system areas and the country code, so the document must already hold that table.
        if (!Groups().ClassesOfService().Decode(&Groups().Codec(), image.data(), admin + costable::kGuidanceOffset,
                                                admin + costable::kPbxOffset, CRaduradDoc::CountryCodeOf(admin)))
            ThrowGroup("IDExceptRaduradDoc2_cpp4");
        m_doc.SetGroupRead(group::kClassesOfService, true);
        m_doc.SetGroupDirty(group::kClassesOfService, 0);
        return true;
    });
}

void CGroupOperations::ReadSystemParametersWork() {
    InFullProgressRead(m_doc, [&] {
        // This item brings in the mailboxes itself when they are missing, within the same progress
        // window, so it can also run on its own and not only after EnsureGroupRead has read them.
        if (!m_doc.GroupRead(group::kMailboxes)) {
            g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Read_Mbx"));
            ReadMailboxTable();
            // ReadMailboxTable leaves the window counting records. The tables below count bytes,
            // so the mode and the count start afresh.
            g_FullProgressDlg.SetMode(0);
            g_FullProgressDlg.SetCount(0);
        }
        g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Read_SysP"));
        g_FullProgressDlg.SetTotal(28746);
        g_FullProgressDlg.SetCountBase(0);
        struct Table {
            uint32_t id;
            int section;
            const char* readFailure;
            const char* decodeFailure;
        };
        static constexpr Table kTables[] = {
            {unit_table::kCallerNames, imagefile::kCallerNames, "IDExceptRaduradDoc_cpp9", "IDExceptRaduradDoc_cpp10"},
            {unit_table::kMailboxGroups, imagefile::kMailboxGroups, "IDExceptRaduradDoc_cpp11",
             "IDExceptRaduradDoc_cpp12"},
            {unit_table::kExtensionGroups, imagefile::kExtensionGroups, "IDExceptRaduradDoc_cpp13",
             "IDExceptRaduradDoc_cpp14"},
            {unit_table::kTrunkGroups, imagefile::kTrunkGroups, "IDExceptRaduradDoc_cpp13", "IDExceptRaduradDoc_cpp16"},
        };
        // Stays null while the settings are not decoded. The loop then stops at its first table
        // with the decode failure, and the group is not marked read.
        CSystemParameters* system = m_doc.Sets().Decoded() ? m_doc.Sets().System() : nullptr;
        for (const Table& table : kTables) {
            CDataBuffer data;
            ReadUnitTable(m_doc, table.id, data, table.readFailure);
            std::vector<uint8_t>& image = m_doc.Section(table.section);
            CopyIntoImage(data, image.data(), image.size(), table.readFailure);
            // The trunk groups are merged byte by byte when written and have a base of their own.
            // The other three are compared as whole tables by UnitTablesUnchangedOrReplace, which
            // looks for its bases in UnitWholeTables.
            if (table.id == unit_table::kTrunkGroups)
                m_doc.UnitTrunkGroups() = image;
            else
                m_doc.UnitWholeTables()[table.id] = image;
            // The decoders only read; a copy keeps the image as the unit sent it.
            std::vector<uint8_t> copy = image;
            std::vector<int32_t> none;
            if (!system || CodeGroupImage(table.section, *system, Groups().Codec(), copy.data(), false, none) != 1)
                ThrowGroup(table.decodeFailure);
            g_FullProgressDlg.AddCountBase(static_cast<uint32_t>(image.size()));
        }
        m_doc.SetSystemGroupsDecoded(true);
        // Set after the last table. If the second table fails, the first one's image and base are
        // already replaced, but the group stays unread and the next attempt reads all four again.
        m_doc.SetGroupRead(group::kSystemParameters, true);
        return true;
    });
}

void CGroupOperations::ReadServiceSettingsWork() {
    InFullProgressRead(m_doc, [&] {
        CServiceSettings& settings = Groups().ServiceSettings();
        CEncoderDecoder& codec = Groups().Codec();
        // The service tree and the holidays come from the administration table.
        if (settings.DecodeTree(&codec, Groups().RefreshAdmin()) != 1) ThrowGroup("IDS_RaduradDoc_cpp_Err_RAdmi3");
        CCallRouting& routing = settings.GetCallRouting();
        g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Read_CID"));
        // The total is 3 * 13602 + 18800 + 2048 = 61654 bytes. The tree and the holidays are not
        // part of it, as they need no read of their own.
        g_FullProgressDlg.SetTotal(3 * kRoutingSize + kCustomServiceSize + kOutsideNumbersSize);
        g_FullProgressDlg.SetCountBase(0);
        struct Table {
            uint32_t id;
            int section;
            const char* text;
            const char* readFailure;
            const char* decodeFailure;
        };
        // The position in this table is the kind number passed to SelectKind, so the rows must
        // stay in that order.
        static constexpr Table kRouting[] = {
            {unit_table::kCallerIdRouting, imagefile::kCallerIdRouting, "IDS_RaduradDoc_cpp_Read_CID",
             "IDExceptRaduradDoc_cpp1", "IDExceptRaduradDoc_cpp2"},
            {unit_table::kDidRouting, imagefile::kDidRouting, "IDS_RaduradDoc_cpp_Read_DID", "IDExceptRaduradDoc_cpp3",
             "IDExceptRaduradDoc_cpp4"},
            {unit_table::kPinRouting, imagefile::kPinRouting, "IDS_RaduradDoc_cpp_Read_PIN", "IDExceptRaduradDoc_cpp5",
             "IDExceptRaduradDoc_cpp6"},
        };
        for (int kind = 0; kind < routing::kKinds; ++kind) {
            const Table& table = kRouting[kind];
            g_FullProgressDlg.SetText(GroupText(table.text));
            CDataBuffer data;
            ReadUnitTable(m_doc, table.id, data, table.readFailure);
            std::vector<uint8_t>& image = m_doc.Section(table.section);
            CopyIntoImage(data, image.data(), kRoutingSize, table.readFailure);
            m_doc.UnitWholeTables()[table.id].assign(image.begin(), image.begin() + kRoutingSize);
            // Selects which of the routing lists Decode fills, so it has to come before the call.
            routing.SelectKind(kind);
            // The image begins with a two-byte count, low byte first, and the entries follow at
            // byte 2: bytes 44 and 1 mean 300 entries. The count comes from the unit and is
            // checked against the number of slots before the decoder may walk that many.
            const uint32_t count = GetLE16(image.data());
            if (count > static_cast<uint32_t>(routing::kSlots) || routing.Decode(&codec, image.data() + 2, count) != 1)
                ThrowGroup(table.decodeFailure);
            g_FullProgressDlg.AddCountBase(kRoutingSize);
        }

        g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Read_CS"));
        unsigned char* outside = nullptr;
        // Returns the settings' own working buffers, one directly and one through the pointer
        // argument. These are what WriteCustomServiceTables sends later; the document's section
        // images are separate copies.
        unsigned char* custom = GetCustomServiceTableBuffers(settings, &outside);
        CDataBuffer data;
        ReadUnitTable(m_doc, unit_table::kCustomServices, data, "IDExceptRaduradDoc_cpp7");
        // Going through the section image first means that a table that is too short throws before
        // the working buffer has been touched.
        CopyIntoImage(data, m_doc.Section(imagefile::kCustomServices).data(), kCustomServiceSize,
                      "IDExceptRaduradDoc_cpp7");
        std::memcpy(custom, m_doc.Section(imagefile::kCustomServices).data(), kCustomServiceSize);
        m_doc.UnitWholeTables()[unit_table::kCustomServices].assign(custom, custom + kCustomServiceSize);
        g_FullProgressDlg.AddCountBase(kCustomServiceSize);
        CDataBuffer numbers;
        ReadUnitTable(m_doc, unit_table::kOutsideNumbers, numbers, "IDExceptRaduradDoc_cpp7");
        CopyIntoImage(numbers, m_doc.Section(imagefile::kOutsideNumbers).data(), kOutsideNumbersSize,
                      "IDExceptRaduradDoc_cpp7");
        std::memcpy(outside, m_doc.Section(imagefile::kOutsideNumbers).data(), kOutsideNumbersSize);
        m_doc.UnitWholeTables()[unit_table::kOutsideNumbers].assign(outside, outside + kOutsideNumbersSize);

        // Both tables and their bases are in place at this point. The dirty mask is cleared as a
        // whole because the models now equal what the unit sent.
        m_doc.SetGroupRead(group::kServiceSettings, true);
        m_doc.SetGroupDirty(group::kServiceSettings, 0);
        return true;
    });
}

// ---------------------------------------------------------------- parameter files

bool CGroupOperations::DecodeGroupFromImages(int group) {
    CEncoderDecoder& codec = Groups().Codec();
    const uint8_t* admin = m_doc.AdminTable().data();
    switch (group) {
        case group::kMailboxes: {
            std::vector<uint8_t> records;
            for (const std::vector<uint8_t>& r : m_doc.MailboxRecords()) {
                // The records are joined into one block that is then cut at fixed steps, so a
                // single record of another size would shift all those after it.
                if (r.size() != kMailboxRecordSize) return false;
                records.insert(records.end(), r.begin(), r.end());
            }
            if (!LoadMailboxes(records.data(), static_cast<uint32_t>(m_doc.MailboxRecords().size()))) return false;
            break;
        }
        case group::kClassesOfService:
            if (!Groups().ClassesOfService().Decode(&codec, m_doc.Section(imagefile::kClassesOfService).data(),
                                                    admin + costable::kGuidanceOffset, admin + costable::kPbxOffset,
                                                    CRaduradDoc::CountryCodeOf(admin)))
                return false;
            break;
        case group::kServiceSettings: {
            CServiceSettings& settings = Groups().ServiceSettings();
            if (settings.DecodeTree(&codec, Groups().RefreshAdmin()) != 1) return false;
            static constexpr int kSections[] = {imagefile::kCallerIdRouting, imagefile::kDidRouting,
                                                imagefile::kPinRouting};
            for (int kind = 0; kind < routing::kKinds; ++kind) {
                const std::vector<uint8_t>& image = m_doc.Section(kSections[kind]);
                const uint32_t count = GetLE16(image.data());
                settings.GetCallRouting().SelectKind(kind);
                if (count > static_cast<uint32_t>(routing::kSlots) ||
                    settings.GetCallRouting().Decode(&codec, image.data() + 2, count) != 1)
                    return false;
            }
            unsigned char* outside = nullptr;
            // The custom service tables need no decoding; the buffers hold the same bytes as the
            // images.
            unsigned char* custom = GetCustomServiceTableBuffers(settings, &outside);
            std::memcpy(custom, m_doc.Section(imagefile::kCustomServices).data(), kCustomServiceSize);
            std::memcpy(outside, m_doc.Section(imagefile::kOutsideNumbers).data(), kOutsideNumbersSize);
            break;
        }
        case group::kSystemParameters:
            // Decoded with the parameter file itself.
            if (!m_doc.SystemGroupsDecoded()) return false;
            break;
        default:
            return true;
    }
    m_doc.SetGroupRead(group, true);
    return true;
}

// Brings the images up to date with the models so that they can be saved. Groups that were not
// read have no edits and keep their images. On false, groups handled earlier have already been
// encoded, so the images may be a mixture of new and old.
bool CGroupOperations::EncodeGroupsIntoImages() {
    CEncoderDecoder& codec = Groups().Codec();
    if (m_doc.GroupRead(group::kMailboxes)) {
        CMailboxList& list = Groups().Mailboxes();
        // Collected in a vector of its own and moved over at the end: when a mailbox has no
        // record, the document's records remain untouched.
        std::vector<std::vector<uint8_t>> records;
        for (int i = 0; i < list.GetCount(); ++i) {
            const _MailboxParams* params = list.GetParamsAt(i);
            if (!params) return false;
            records.emplace_back(params->record, params->record + kMailboxRecordSize);
        }
        m_doc.MailboxRecords() = std::move(records);
    }
    // With fewer classes decoded than the table holds, encoding is left out and the image keeps
    // its bytes; this does not count as a failure.
    if (m_doc.GroupRead(group::kClassesOfService) && Groups().ClassesOfService().GetCount() == costable::kClasses &&
        !Groups().ClassesOfService().Encode(&codec, m_doc.Section(imagefile::kClassesOfService).data()))
        return false;
    // Encodes straight into the administration table. It must run before the service settings
    // below, which take their working copy with RefreshAdmin and later copy it back over the whole
    // table.
    if (Groups().encodePortTrunkServices && !Groups().encodePortTrunkServices(m_doc.AdminTable().data())) return false;
    if (m_doc.GroupRead(group::kServiceSettings)) {
        CServiceSettings& settings = Groups().ServiceSettings();
        _ADMIEX* admi = Groups().RefreshAdmin();
        if (settings.EncodeTree(&codec, admi) != 1 ||
            settings.GetHolidays().Encode(&codec, admi->image + kHolidayRecord.offset, kLayout) != 1)
            return false;
        std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
        static constexpr int kSections[] = {imagefile::kCallerIdRouting, imagefile::kDidRouting,
                                            imagefile::kPinRouting};
        CCallRouting& routing = settings.GetCallRouting();
        for (int kind = 0; kind < routing::kKinds; ++kind) {
            std::vector<uint8_t>& image = m_doc.Section(kSections[kind]);
            routing.SelectKind(kind);
            const int count = routing.GetCurrentCount();
            // The count goes low byte first, as the readers expect it: 300 becomes 44 and 1. The
            // entries start right behind it at byte 2.
            image[0] = static_cast<uint8_t>(count);
            image[1] = static_cast<uint8_t>(count >> 8);
            if (routing.Encode(&codec, image.data() + 2) != 1) return false;
        }
        unsigned char* outside = nullptr;
        unsigned char* custom = GetCustomServiceTableBuffers(settings, &outside);
        std::memcpy(m_doc.Section(imagefile::kCustomServices).data(), custom, kCustomServiceSize);
        std::memcpy(m_doc.Section(imagefile::kOutsideNumbers).data(), outside, kOutsideNumbersSize);
    }
    return true;
}

// ---------------------------------------------------------------- writing

bool CGroupOperations::ApplyActivePage(int group, bool pageApplied) {
    // A page that refused its input stops the apply at once. A document without changes counts as
    // applied, with no write and no save. State 0 writes the page's group to the unit, state 1
    // saves the parameter file and state 2 refuses with a message.
    if (!pageApplied) return false;
    if (!m_doc.modified()) return true;
    switch (m_doc.ConnectionState()) {
        case 0:
            return WriteChangedGroup(group) == 1;
        case 1:
            // A document without a file yet keeps its changes until the user
            // saves it under a name.
            return m_doc.PathName().empty() || m_doc.OnSaveDocument(m_doc.PathName());
        case 2:
            if (m_doc.Services().messageBox)
                m_doc.Services().messageBox->Show(GroupText("IDMsgRaduradDoc_cpp1"), mb::kOk);
            return false;
        default:
            return true;
    }
}

// Replaces the unit's settings with the off-line data the document holds. It first reads the
// unit's mailbox list to learn which mailboxes have to go, then restores the data into the models,
// marks everything as changed and writes group by group. The off-line data is dropped only after
// the last group, so a failed load can be started again.
CGroupOperations::LoadResult CGroupOperations::LoadOfflineDataIntoUnit(
    const std::function<bool(size_t)>& confirmDeletions) {
    if (!m_doc.HasOfflineData()) return kLoadFailed;
    // The unit's mailboxes first: those the data does not hold go.
    m_doc.SetGroupRead(group::kMailboxes, false);
    if (!RunFull(&CGroupOperations::ReadMailboxTableWork, "IDS_RaduradDoc_cpp_Read_Mbx")) return kLoadFailed;
    // The numbers are copied out as texts because the restore below puts the off-line data's
    // mailboxes into the same list.
    std::vector<std::string> onUnit;
    {
        CMailboxList& unit = Groups().Mailboxes();
        // The class-of-service 63 and 64 mailboxes stay, as Apply keeps them.
        std::string cos63, cos64;
        for (int i = 0; i < unit.GetCount(); ++i) {
            const std::string cos = unit.GetFieldText(i, CMailboxList::kClassOfService);
            // Only the first mailbox found in each of the two classes is remembered. Further
            // mailboxes of class 63 or 64 are treated like the others and may be deleted.
            if (cos == "63" && cos63.empty()) cos63 = unit.GetFieldText(i, CMailboxList::kNumber);
            if (cos == "64" && cos64.empty()) cos64 = unit.GetFieldText(i, CMailboxList::kNumber);
        }
        for (int i = 0; i < unit.GetCount(); ++i) {
            const std::string number = unit.GetFieldText(i, CMailboxList::kNumber);
            if (!number.empty() && number != cos63 && number != cos64) onUnit.push_back(number);
        }
    }
    if (!m_doc.RestoreOfflineData()) {
        if (m_doc.Services().messageBox)
            m_doc.Services().messageBox->Show(GroupText("IDS_RaduradDoc_cpp_Err_FileGroup"), mb::kOk | mb::kIconError);
        return kLoadFailed;
    }
    CTableGroups& groups = Groups();
    groups.InstallMailboxHost();
    CMailboxList& list = groups.Mailboxes();
    std::vector<uint32_t> deletions;
    for (const std::string& number : onUnit)
        if (list.FindByNumber(number) < 0)
            deletions.push_back(static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10)));
    // Asked before this method has sent any write to the unit, so declining leaves the unit's
    // settings as they were. Without deletions there is no question and the load goes straight on.
    if (!deletions.empty() && !confirmDeletions(deletions.size())) return kLoadDeclined;

    // Everything is to be written: every mailbox, every part of every group.
    groups.TakePendingMailboxes();
    groups.DeletedMailboxes() = std::move(deletions);
    // WriteMailboxTable sends just the records flagged as new or changed, so the flags have to be
    // set for the whole list to go.
    list.SetAllFlags(0, 1);
    m_doc.SetAllGroupFlags(true);
    m_doc.SetGroupDirty(group::kUnused, 0);  // no table of its own
    m_doc.SetUnitWriteNote({});
    // The first failure ends the load. Groups written before it are no longer marked as changed,
    // while the failed one and those after it still are.
    for (int g : {group::kMailboxes, group::kClassesOfService, group::kPortTrunkServices, group::kServiceSettings,
                  group::kSystemParameters, group::kHardware, group::kSecurity})
        if (WriteChangedGroup(g) != 1) return kLoadFailed;
    m_doc.DropOfflineData();
    // The mailbox page reads the unit's list again: it shows what the unit
    // holds (the mailboxes it keeps among them), not what was sent.
    m_doc.SetGroupRead(group::kMailboxes, false);
    return kLoaded;
}

// Returns 1 when the group is on the unit, which includes a group without changes, and 0 for a
// failure or a number out of range. The note about what reached the unit is cleared first, so a
// message from an earlier attempt cannot be shown for this one.
int CGroupOperations::WriteChangedGroup(int group) {
    if (group < 0 || group >= group::kCount) return 0;
    if (group == group::kUnused || m_doc.GroupDirty(group) == 0) return 1;
    struct Writer {
        void (CGroupOperations::*item)();
        const char* text;
    };
    // Indexed by the group number, so the rows must follow the order of the group constants. The
    // empty row belongs to the unused group, which the test above has already sent back.
    static constexpr Writer kWriters[group::kCount] = {
        {&CGroupOperations::WriteMailboxTable, nullptr},
        {&CGroupOperations::WriteCosTable, "IDS_RaduradDoc_cpp_Write_COS"},
        {&CGroupOperations::WritePortTrunkServicesWork, "IDS_RaduradDoc_cpp_Write_PT"},
        {&CGroupOperations::WriteServiceSettingsWork, "IDS_RaduradDoc_cpp_Write_Serv"},
        {&CGroupOperations::WriteSystemParametersWork, "IDS_RaduradDoc_cpp_Write_SysP"},
        {&CGroupOperations::WriteHardwareSettings, "IDS_RaduradDoc_cpp_Write_HW"},
        {nullptr, nullptr},
        {&CGroupOperations::WriteSystemSecurity, "IDS_RaduradDoc_cpp_Write_SysSec"},
    };
    m_doc.SetUnitWriteNote({});
    const WaitCursorScope cursor(m_doc.Services().waitCursor);
    if (RunFull(kWriters[group].item, kWriters[group].text)) return 1;
    // A writer that knows what reached the unit said it; the others may
    // have left part of their group there.
    if (m_doc.UnitWriteNote().empty()) m_doc.SetUnitWriteNote(GroupText("IDS_RaduradDoc_cpp_PartlyWritten"));
    return 0;
}

// Turns a run of neighbouring records into the list of pointers that WriteMergedAdminRecords
// takes; that form also lets WriteSystemParameterKeys pass a selection.
void CGroupOperations::WriteAdminRecords(const AdminRecord* records, size_t count,
                                         const std::vector<const char*>& failureKeys, bool baseFromZero) {
    std::vector<const AdminRecord*> list;
    for (size_t i = 0; i < count; ++i) list.push_back(&records[i]);
    WriteMergedAdminRecords(m_doc, list.data(), list.size(), failureKeys, baseFromZero);
}

// Sends deletions first, then new and changed mailboxes one record at a time, and finally makes
// the document's list match what was sent. Pending numbers and change flags are cleared one by one
// as the unit accepts them, so a retry after a failure carries on with the rest.
void CGroupOperations::WriteMailboxTable() {
    InFullProgress(m_doc, [&] {
        CTableGroups& groups = Groups();
        groups.InstallMailboxHost();
        // Every way out but success drops the list the editor handed over;
        // the editor keeps its own.
        struct PendingGuard {
            CTableGroups& groups;
            bool keep = false;
            ~PendingGuard() {
                if (!keep) groups.TakePendingMailboxes();
            }
        } pending{groups};
        // An editor that is still open hands over its own list, which is then the one to be
        // written. Otherwise the document's list is the source.
        CMailboxList& source = groups.PendingMailboxes() ? *groups.PendingMailboxes() : groups.Mailboxes();
        // Checked before the lines are touched: without a connection the item ends here, and no
        // line goes off line for nothing.
        SPtr<CTransportEngine> t = Link(m_doc, "IDMessageraduraddoc2Cpp06");

        // The lines go off line for the write and back on line on every way
        // out: the guard puts them back when it is destroyed.
        std::unique_ptr<CLineOFLNAndRestore> lines;
        if (!m_doc.Services().keepLinesOnline) {
            lines = std::make_unique<CLineOFLNAndRestore>(0, m_doc.Services().mainWindow, frame_msg::kGetCoreObject);
            // The lines are put back explicitly before the failure is thrown, and nothing has been
            // written at this point.
            if (lines->OfflineFailed()) {
                lines->Restore();
                ThrowGroup("IDMessageraduraddoc2Cpp00");
            }
        }
        CTempEnableKeepAlive keepAlive(t.get());

        // What reached the unit, said when the write stops half way.
        int deletedOnUnit = 0;
        std::vector<std::string> written;
        size_t toWrite = 0;
        // Builds its text when the item is left before done is set, whether by an exception or a
        // return. After 3 of 10 records, numbers 200, 201 and 205, it passes on 3, 10 and
        // "200-201, 205". When nothing reached the unit it stays silent. WriteChangedGroup keeps
        // this note instead of its general one.
        struct WriteNote {
            CRaduradDoc& doc;
            const int& deleted;
            const std::vector<std::string>& written;
            const size_t& total;
            bool done = false;
            ~WriteNote() {
                if (done || (deleted == 0 && written.empty())) return;
                std::string note;
                if (deleted > 0) note = text::FormatTranslatedText("IDS_RaduradDoc_cpp_MbxDeletedBefore", {deleted});
                if (!written.empty()) {
                    if (!note.empty()) note += "\n";
                    note += text::FormatTranslatedText(
                        "IDS_RaduradDoc_cpp_MbxWrittenBefore",
                        {static_cast<int>(written.size()), static_cast<int>(total), NumberRuns(written)});
                }
                doc.SetUnitWriteNote(note);
            }
        } note{m_doc, deletedOnUnit, written, toWrite};

        // Deletions: each number leaves the list once the unit took it, so a
        // retry sends only those still pending.
        std::vector<uint32_t>& deleted = groups.DeletedMailboxes();
        if (!deleted.empty()) {
            g_FullProgressDlg.SetText(GroupText("IDMessageraduraddoc2Cpp01"));
            CDeleteMailboxVector vector;
            if (!vector.SetNumberOfMailboxes(static_cast<unsigned>(deleted.size()))) ThrowVMMemoryException();
            g_FullProgressDlg.SetTotal(vector.GetSize());
            g_FullProgressDlg.SetMode(1);
            g_FullProgressDlg.SetCountBase(0);
            for (unsigned i = 0; i < deleted.size(); ++i) vector.SetMailbox(i, deleted[i]);
            // The count is taken from the vector because the list of deletions shrinks inside the
            // loop. The vector was filled in list order and keeps its numbers, so element i is the
            // entry at the front of the list at that moment.
            const unsigned total = vector.GetNumberOfMailboxes();
            for (unsigned i = 0; i < total; ++i) {
                WriteUnitTable(m_doc, unit_table::kMailboxes, 0xFFFFFFFF, vector.GetMailbox(i), vector.GetElementSize(),
                               "IDMessageraduraddoc2Cpp02", true);
                deleted.erase(deleted.begin());
                ++deletedOnUnit;
                g_FullProgressDlg.AddCountBase(vector.GetElementSize());
            }
        }

        // New and changed mailboxes. The list keeps every record encoded
        // while nobody holds its mailbox, so the records go as they stand.
        g_FullProgressDlg.SetText(GroupText("IDMessageraduraddoc2Cpp03"));
        g_FullProgressDlg.SetTotal(static_cast<uint32_t>(source.GetCount()));
        g_FullProgressDlg.SetMode(1);
        // The two vectors run in parallel: numbers[k] belongs to changed[k]. The pointers lead
        // into the source list, so no mailbox may be added to it or removed from it until the loop
        // below has finished.
        std::vector<_MailboxParams*> changed;
        std::vector<std::string> numbers;
        for (int i = 0; i < source.GetCount(); ++i) {
            _MailboxParams* params = source.GetParamsAt(i);
            if (params && (params->isNew || params->changed)) {
                changed.push_back(params);
                numbers.push_back(source.GetFieldText(i, CMailboxList::kNumber));
            }
            g_FullProgressDlg.SetCount(static_cast<uint32_t>(i + 1));
        }
        toWrite = changed.size();
        if (!changed.empty()) {
            g_FullProgressDlg.SetText(GroupText("IDMessageraduraddoc2Cpp05"));
            g_FullProgressDlg.SetTotal(static_cast<uint32_t>(changed.size()) * kMailboxRecordSize);
            g_FullProgressDlg.SetCountBase(0);
            std::map<std::string, std::vector<uint8_t>>& agreed = groups.UnitMailboxes();
            for (size_t k = 0; k < changed.size(); ++k) {
                _MailboxParams* params = changed[k];
                // A mailbox this console read goes merged with the unit's
                // record of it as it is now (one read), so that what another
                // console changed in it since stays.
                std::vector<uint8_t> bytes(params->record, params->record + kMailboxRecordSize);
                // A new mailbox is not merged even if a base with its number exists, as can happen
                // when a mailbox is deleted and its number used again: the old record has nothing
                // to do with it.
                const auto base = params->isNew ? agreed.end() : agreed.find(numbers[k]);
                if (base != agreed.end() && base->second.size() == kMailboxRecordSize) {
                    CDataBuffer now;
                    if (ReadUnitMailbox(m_doc, numbers[k], now) && now.GetSize() == kMailboxRecordSize) {
                        Merged merged =
                            MergeRecord(base->second.data(), params->record, now.GetBytes(), kMailboxRecordSize);
                        // The question is asked mailbox by mailbox, with the number in the name,
                        // so the administrator can keep one mailbox as the unit has it and replace
                        // another.
                        if (merged.conflict && !ReplaceOthersChanges(
                                                 m_doc, {text::FormatTranslatedText("IDS_RaduradDoc_cpp_Rec_Mailbox",
                                                                                    {numbers[k]})}))
                            merged = MergeRecord(base->second.data(), params->record, now.GetBytes(),
                                                 kMailboxRecordSize, false);
                        bytes = std::move(merged.bytes);
                    }
                }
                WriteUnitTable(m_doc, unit_table::kMailboxes, 0xFFFFFFFF, bytes.data(), kMailboxRecordSize,
                               "IDMessageraduraddoc2Cpp06");
                // The base takes this console's record and not the merged bytes, for the reason
                // given in WriteMergedAdminRecords: values kept from another console must not look
                // like edits here next time.
                agreed[numbers[k]].assign(params->record, params->record + kMailboxRecordSize);
                groups.WrittenMailboxes()[numbers[k]] = agreed[numbers[k]];
                // Only a record the unit acknowledged counts as written.
                params->isNew = 0;
                params->changed = 0;
                written.push_back(numbers[k]);
                g_FullProgressDlg.AddCountBase(kMailboxRecordSize);
            }
        }
        // From here on the writes are complete, and the note about a write that stopped half way
        // no longer applies.
        note.done = true;
        m_doc.SetGroupDirty(group::kMailboxes, 0);

        if (lines) {
            const int back = lines->Restore();
            // Restore was called by hand because its result is needed. The guard must not do it a
            // second time when it is destroyed.
            lines->DontRestoreOnDestroy();
            if (!back) {
                // The unit has the records and the group is no longer marked as changed, so this
                // failure concerns only the lines. The handed-over list stays pending because the
                // document's list has not taken it yet.
                pending.keep = true;
                ThrowGroup("IDExceptLinesNotBackOnLine");
            }
        }
        // Copied only now, after the writes: the flags cleared above are in the list that is
        // copied, so the document's list does not show the sent mailboxes as changed.
        if (std::unique_ptr<CMailboxList> list = groups.TakePendingMailboxes()) groups.Mailboxes().CopyFrom(*list);
        // The document's records follow the list (parameter files save them).
        std::vector<std::vector<uint8_t>> records;
        for (int i = 0; i < groups.Mailboxes().GetCount(); ++i) {
            const _MailboxParams* params = groups.Mailboxes().GetParamsAt(i);
            records.emplace_back(params->record, params->record + kMailboxRecordSize);
        }
        m_doc.MailboxRecords() = std::move(records);
        return true;
    });
}

void CGroupOperations::WriteCosTable() {
    InFullProgress(m_doc, [&] {
        std::vector<uint8_t>& image = m_doc.Section(imagefile::kClassesOfService);
        CCOSParameters& classes = Groups().ClassesOfService();
        // Classes without a tree keep the bytes last read.
        if (classes.GetCount() == costable::kClasses && !classes.Encode(&Groups().Codec(), image.data()))
            ThrowGroup("IDExceptRaduradDoc2_cpp8");
        g_FullProgressDlg.SetTotal(costable::kTableSize);
        // The unit takes the classes only as one table: it goes merged with
        // the unit's table as it is now.
        const std::vector<uint8_t> ours(image.begin(), image.begin() + costable::kTableSize);
        WriteMergedTable(m_doc, unit_table::kClassesOfService, ours, m_doc.UnitClassesOfService(),
                         "IDS_RaduradDoc_cpp_Rec_Classes", "IDExceptRaduradDoc2_cpp8");
        // Also cleared when the administrator kept the other console's values: the bytes without
        // conflict were sent, and the disputed ones are settled by the answer.
        m_doc.SetGroupDirty(group::kClassesOfService, 0);
        return true;
    });
}

void CGroupOperations::WritePortTrunkServicesWork() {
    InFullProgress(m_doc, [&] {
        g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Write_PT"));
        g_FullProgressDlg.SetTotal(1536 + 24 + 64);
        g_FullProgressDlg.SetCountBase(0);
        // The hook is optional. Without it the administration table goes out as it stands; when it
        // reports a failure nothing has been sent.
        if (Groups().encodePortTrunkServices && !Groups().encodePortTrunkServices(m_doc.AdminTable().data()))
            ThrowGroup("IDS_RaduradDoc_cpp_Err_WPT");
        static constexpr const char* kTexts[] = {"IDS_RaduradDoc_cpp_Write_PT", "IDS_RaduradDoc_cpp_Write_PAss",
                                                 "IDS_RaduradDoc_cpp_Write_TAss"};
        static constexpr const char* kFailures[] = {"IDS_RaduradDoc_cpp_Err_WPT", "IDS_RaduradDoc_cpp_Err_WPAss",
                                                    "IDS_RaduradDoc_cpp_Err_WTAss"};
        // Each record is a call of its own, so the unit's table is read again before each and a
        // conflict is asked about record by record. The calls add to the progress instead of
        // restarting it: 1536, then 1560, then 1624.
        for (int i = 0; i < 3; ++i) {
            g_FullProgressDlg.SetText(GroupText(kTexts[i]));
            WriteAdminRecords(&kPortTrunkRecords[i], 1, {kFailures[i]}, false);
        }
        m_doc.SetGroupDirty(group::kPortTrunkServices, 0);
        return true;
    });
}

// ---- group 3

void CGroupOperations::WriteServiceSettingsWork() {
    InFullProgress(m_doc, [&] {
        // The tree goes before the holidays: it copies a whole administration image over the
        // document's table, into which WriteHolidays then encodes directly. Each part clears its
        // own bit when it is done, so after a failure the next Apply sends just the parts still
        // marked.
        if (m_doc.GroupDirty(group::kServiceSettings) & dirty3::kServiceTree) WriteServiceSettingsKeys();
        if (m_doc.GroupDirty(group::kServiceSettings) & dirty3::kHolidays) WriteHolidays();
        WriteCallRoutingTables();
        if (m_doc.GroupDirty(group::kServiceSettings) & dirty3::kCustomServices) WriteCustomServiceTables();
        return true;
    });
}

void CGroupOperations::WriteServiceSettingsKeys() {
    g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Write_Serv"));
    _ADMIEX* admi = Groups().RefreshAdmin();
    if (Groups().ServiceSettings().EncodeTree(&Groups().Codec(), admi) != 1) ThrowGroup("IDExceptRaduradDoc_cpp25");
    // The encoder works on a separate copy, so a failed encode leaves the document's table
    // unchanged. The copy replaces the whole table, not only the service records.
    std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
    g_FullProgressDlg.SetTotal(263 + 20 + 4 + 2);
    g_FullProgressDlg.SetCountBase(0);
    // One failure text serves all four records. Progress counts from zero and reaches 263, 283,
    // 287 and 289, the total set above.
    WriteAdminRecords(kServiceRecords, 4, {"IDExceptRaduradDoc_cpp26"}, true);
    m_doc.ClearGroupDirty(group::kServiceSettings, dirty3::kServiceTree);
}

void CGroupOperations::WriteHolidays() {
    std::array<uint8_t, CRaduradDoc::kAdminSize>& admin = m_doc.AdminTable();
    // Encodes straight into the document's table at offset 1964, the holiday record's place,
    // without the detour over a working copy that the service tree takes.
    if (Groups().ServiceSettings().GetHolidays().Encode(&Groups().Codec(), admin.data() + kHolidayRecord.offset,
                                                        kLayout) != 1)
        ThrowGroup("IDExceptRaduradDoc_cpp23");
    g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Write_Hol"));
    g_FullProgressDlg.SetTotal(kHolidayRecord.size);
    g_FullProgressDlg.SetCountBase(0);
    WriteAdminRecords(&kHolidayRecord, 1, {"IDExceptRaduradDoc_cpp24"}, true);
    m_doc.ClearGroupDirty(group::kServiceSettings, dirty3::kHolidays);
}

void CGroupOperations::WriteCallRoutingTables() {
    struct Kind {
        const char* text;
        uint32_t table;
        int section;
        const char* encodeFailure;
        const char* writeFailure;
        const char* name;
    };
    // The position is the kind number here too. It selects the routing list, the dirty bit and
    // this row, so the order must be the same as in ReadServiceSettingsWork.
    static constexpr Kind kKinds[] = {
        {"IDS_RaduradDoc_cpp_Write_CID", unit_table::kCallerIdRouting, imagefile::kCallerIdRouting,
         "IDExceptRaduradDoc_cpp17", "IDExceptRaduradDoc_cpp18", "IDS_RaduradDoc_cpp_Rec_CidRouting"},
        {"IDS_RaduradDoc_cpp_Write_DID", unit_table::kDidRouting, imagefile::kDidRouting, "IDExceptRaduradDoc_cpp19",
         "IDExceptRaduradDoc_cpp20", "IDS_RaduradDoc_cpp_Rec_DidRouting"},
        {"IDS_RaduradDoc_cpp_Write_PIN", unit_table::kPinRouting, imagefile::kPinRouting, "IDExceptRaduradDoc_cpp21",
         "IDExceptRaduradDoc_cpp22", "IDS_RaduradDoc_cpp_Rec_PinRouting"},
    };
    CCallRouting& routing = Groups().ServiceSettings().GetCallRouting();
    for (int kind = 0; kind < routing::kKinds; ++kind) {
        // Kinds 0, 1 and 2 use bits 1, 2 and 4 of the group's dirty mask.
        const uint32_t bit = 1u << kind;
        if (!(m_doc.GroupDirty(group::kServiceSettings) & bit)) continue;
        const Kind& k = kKinds[kind];
        g_FullProgressDlg.SetText(GroupText(k.text));
        g_FullProgressDlg.SetTotal(kRoutingSize);
        g_FullProgressDlg.SetCountBase(0);
        routing.SelectKind(kind);
        // The entries take their slots in the image as they are encoded, so
        // the image is the document's own: a retry encodes the same again.
        std::vector<uint8_t>& image = m_doc.Section(k.section);
        const int count = routing.GetCurrentCount();
        image[0] = static_cast<uint8_t>(count);
        image[1] = static_cast<uint8_t>(count >> 8);
        if (routing.Encode(&Groups().Codec(), image.data() + 2) != 1) ThrowGroup(k.encodeFailure);
        // When the administrator keeps the unit's table, the loop goes on with the next kind. The
        // bit stays set and the image keeps this console's entries.
        if (!UnitTablesUnchangedOrReplace(m_doc, {{k.table, kRoutingSize}}, k.name, k.writeFailure)) continue;
        WriteWholeTable(m_doc, k.table, image.data(), kRoutingSize, k.writeFailure);
        m_doc.ClearGroupDirty(group::kServiceSettings, bit);
    }
}

void CGroupOperations::WriteCustomServiceTables() {
    g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Write_CS"));
    unsigned char* outside = nullptr;
    unsigned char* custom = GetCustomServiceTableBuffers(Groups().ServiceSettings(), &outside);
    g_FullProgressDlg.SetTotal(kCustomServiceSize + kOutsideNumbersSize);
    g_FullProgressDlg.SetCountBase(0);
    // The outside numbers belong to the custom services: both go, or neither.
    if (!UnitTablesUnchangedOrReplace(m_doc,
                                      {{unit_table::kCustomServices, kCustomServiceSize},
                                       {unit_table::kOutsideNumbers, kOutsideNumbersSize}},
                                      "IDS_RaduradDoc_cpp_Rec_CustomServices", "IDS_RaduradDoc_cpp_Err_WCSI"))
        return;
    // The section image follows the buffer only after the write succeeded, so until then it holds
    // the bytes last agreed with the unit or loaded from the file.
    WriteWholeTable(m_doc, unit_table::kCustomServices, custom, kCustomServiceSize, "IDS_RaduradDoc_cpp_Err_WCSI");
    std::memcpy(m_doc.Section(imagefile::kCustomServices).data(), custom, kCustomServiceSize);
    g_FullProgressDlg.SetCountBase(kCustomServiceSize);
    // If this second write fails the dirty bit stays set and the next Apply sends both tables. The
    // first table's base already holds what was sent, so the comparison then does not mistake this
    // console's own write for someone else's change.
    WriteWholeTable(m_doc, unit_table::kOutsideNumbers, outside, kOutsideNumbersSize, "IDS_RaduradDoc_cpp_Err_WCSO");
    std::memcpy(m_doc.Section(imagefile::kOutsideNumbers).data(), outside, kOutsideNumbersSize);
    m_doc.ClearGroupDirty(group::kServiceSettings, dirty3::kCustomServices);
}

// ---- group 4

void CGroupOperations::WriteSystemParametersWork() {
    InFullProgress(m_doc, [&] {
        // Lines taken off line come back on line when the guard goes, on
        // every way out of this item.
        std::unique_ptr<CLineOFLNAndRestore> lines;
        if (m_doc.SystemParametersNeedLinesOffline()) {
            lines = std::make_unique<CLineOFLNAndRestore>(m_doc.Services().mainWindow, frame_msg::kGetCoreObject, 0);
            // Without the lines off line nothing is written: the user is told, the dirty bits stay
            // and false leaves the operation scope undismissed. The request for taking them off
            // line is withdrawn, so unless it is made again the next Apply writes with the lines
            // as they are.
            if (lines->OfflineFailed()) {
                m_doc.ShowWorkerMessage(GroupText("IDS_RaduradDoc_cpp_Err_Line1"), kMbInformation);
                m_doc.SetSystemParametersNeedLinesOffline(false);
                return false;
            }
        }
        // Taken once, before the first writer. Each writer clears its own bit in the document when
        // it is done, which does not disturb this copy.
        const uint32_t mask = m_doc.GroupDirty(group::kSystemParameters);
        if (mask & dirty4::kCallerNames) WriteCallerNameAnnouncements();
        if (mask & dirty4::kMailboxGroups) WriteMailboxGroups();
        if (mask & dirty4::kExtensionGroups) WriteExtensionGroups();
        if (mask & dirty4::kSystemKeys) WriteSystemParameterKeys();
        // The lines come back before the document is told that the parameters are written, and not
        // first at the end of the item.
        lines.reset();
        m_doc.SystemParametersWritten();
        Groups().integrationMode.GroupWritten();
        return true;
    });
}

// The common path of the three tables with numbered groups: encode into the image, note the
// prompts that have to go, ask if the unit's table has changed, write, delete the prompts and
// clear the bit. The bit, table, section and prompt kind passed in must all belong to the same
// table.
void CGroupOperations::WriteGroupTable(int bit, uint32_t table, int section, const char* textKey,
                                       const char* encodeFailure, const char* writeFailure, int promptKind,
                                       const char* nameKey) {
    g_FullProgressDlg.SetText(GroupText(textKey));
    CSystemParameters* system = m_doc.Sets().Decoded() ? m_doc.Sets().System() : nullptr;
    std::vector<uint8_t>& image = m_doc.Section(section);
    std::vector<int32_t> cleared;
    if (!system || CodeGroupImage(section, *system, Groups().Codec(), image.data(), true, cleared) != 1)
        ThrowGroup(encodeFailure);
    // Numbers whose prompts must go stay listed until they are gone.
    std::vector<int32_t>& prompts = Groups().PendingPrompts(promptKind);
    // A number is added once, even when an earlier attempt already listed it: with 3 pending and 3
    // and 5 cleared now, the list becomes 3, 5.
    for (int32_t n : cleared)
        if (std::find(prompts.begin(), prompts.end(), n) == prompts.end()) prompts.push_back(n);
    g_FullProgressDlg.SetTotal(static_cast<uint32_t>(image.size()));
    g_FullProgressDlg.SetCountBase(0);
    // Where the unit keeps its own table, the prompts of the groups this
    // console removed stay listed for the write that takes this table.
    if (!UnitTablesUnchangedOrReplace(m_doc, {{table, static_cast<uint32_t>(image.size())}}, nameKey, writeFailure))
        return;
    WriteWholeTable(m_doc, table, image.data(), static_cast<uint32_t>(image.size()), writeFailure);
    // The prompts are deleted after the table is on the unit, so a failed write cannot leave a
    // group there without its prompts. If the deletion fails the dirty bit is still set, and the
    // next Apply writes the table and tries the prompts again.
    if (!prompts.empty() && Groups().deletePrompts && !Groups().deletePrompts(promptKind, prompts))
        ThrowGroup("IDExceptRaduradDoc_cpp32");
    m_doc.ClearGroupDirty(group::kSystemParameters, static_cast<uint32_t>(bit));
}

void CGroupOperations::WriteCallerNameAnnouncements() {
    WriteGroupTable(dirty4::kCallerNames, unit_table::kCallerNames, imagefile::kCallerNames,
                    "IDS_RaduradDoc_cpp_Write_Serv", "IDExceptRaduradDoc_cpp39", "IDExceptRaduradDoc_cpp40", 7,
                    "IDS_RaduradDoc_cpp_Rec_CallerNames");
}

void CGroupOperations::WriteMailboxGroups() {
    WriteGroupTable(dirty4::kMailboxGroups, unit_table::kMailboxGroups, imagefile::kMailboxGroups,
                    "IDS_RaduradDoc_cpp_Write_MbxG", "IDExceptRaduradDoc_cpp30", "IDExceptRaduradDoc_cpp31", 5,
                    "IDS_RaduradDoc_cpp_Rec_MailboxGroups");
}

void CGroupOperations::WriteExtensionGroups() {
    WriteGroupTable(dirty4::kExtensionGroups, unit_table::kExtensionGroups, imagefile::kExtensionGroups,
                    "IDS_RaduradDoc_cpp_Write_ExtG", "IDExceptRaduradDoc_cpp33", "IDExceptRaduradDoc_cpp34", 6,
                    "IDS_RaduradDoc_cpp_Rec_ExtensionGroups");
}

// Encodes the parameter trees and the trunk groups, then sends just what differs from the base
// copy. Both encodings come before the first write, so an encoding failure leaves the unit as it
// was.
void CGroupOperations::WriteSystemParameterKeys() {
    g_FullProgressDlg.SetText(GroupText("IDS_RaduradDoc_cpp_Write_SysP"));
    CSystemParameters* system = m_doc.Sets().Decoded() ? m_doc.Sets().System() : nullptr;
    if (!system) ThrowGroup("IDExceptRaduradDoc_cpp36");
    _ADMIEX* admi = Groups().RefreshAdmin();
    if (system->EncodeTrees(Groups().Codec(), admi) != 1) ThrowGroup("IDExceptRaduradDoc_cpp36");
    std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
    // Must run before the comparison below, which decides by bytes alone whether a record has been
    // changed and is to be sent.
    for (const AdminRecord& r : kSystemRecords)
        m_doc.Sets().KeepUntouched(m_doc.AdminTable().data(), m_doc.UnitAdminTable().data(), r.offset, r.size);
    std::vector<uint8_t>& trunks = m_doc.Section(imagefile::kTrunkGroups);
    std::vector<int32_t> none;
    if (CodeGroupImage(imagefile::kTrunkGroups, *system, Groups().Codec(), trunks.data(), true, none) != 1)
        ThrowGroup("IDExceptRaduradDoc_cpp37");
    g_FullProgressDlg.SetTotal(4175);
    g_FullProgressDlg.SetCountBase(0);
    // One text for each row of kSystemRecords, in the same order; the 14th belongs to record 22.
    static const std::vector<const char*> kFailures = {
        "IDS_RaduradDoc_cpp_Err_WSysP1",  "IDS_RaduradDoc_cpp_Err_WSysP2",  "IDS_RaduradDoc_cpp_Err_WSysP3",
        "IDS_RaduradDoc_cpp_Err_WSysP4",  "IDS_RaduradDoc_cpp_Err_WSysP5",  "IDS_RaduradDoc_cpp_Err_WSysP6",
        "IDS_RaduradDoc_cpp_Err_WSysP7",  "IDS_RaduradDoc_cpp_Err_WSysP8",  "IDS_RaduradDoc_cpp_Err_WSysP9",
        "IDS_RaduradDoc_cpp_Err_WSysP10", "IDS_RaduradDoc_cpp_Err_WSysP11", "IDS_RaduradDoc_cpp_Err_WSysP12",
        "IDS_RaduradDoc_cpp_Err_WSysP13", "IDExceptRaduradDoc_cpp38",       "IDS_RaduradDoc_cpp_Err_WSysP14"};
    // Only the records whose bytes this console changed go, each merged with
    // the unit's record as it is now: what another console changed in it
    // since this console read it stays. The records stand on their own on
    // the unit.
    const uint8_t* unit = m_doc.UnitAdminTable().data();
    std::vector<const AdminRecord*> changed;
    std::vector<const char*> failures;
    // A record equal to the base is counted as progress but not sent, so the bar still reaches its
    // total. The failure texts are collected along with the changed records, which keeps both
    // lists in step for WriteMergedAdminRecords. If none has changed, both are empty and that call
    // returns at once.
    for (size_t i = 0; i < std::size(kSystemRecords); ++i) {
        const AdminRecord& r = kSystemRecords[i];
        if (std::memcmp(m_doc.AdminTable().data() + r.offset, unit + r.offset, r.size) == 0) {
            g_FullProgressDlg.AddCountBase(r.size);
        } else {
            changed.push_back(&r);
            failures.push_back(kFailures[i]);
        }
    }
    WriteMergedAdminRecords(m_doc, changed.data(), changed.size(), failures, false);
    WriteTrunkGroups(trunks);
    g_FullProgressDlg.AddCountBase(static_cast<uint32_t>(trunks.size()));
    m_doc.ClearGroupDirty(group::kSystemParameters, dirty4::kSystemKeys);
}

void CGroupOperations::WriteTrunkGroups(const std::vector<uint8_t>& trunks) {
    // Trunk groups equal to the base are not sent, which also saves the read for the merge. An
    // empty base, left when the table was not read in this connection, differs from the image and
    // leads to a write.
    if (m_doc.UnitTrunkGroups() == trunks) return;
    // The unit takes the trunk groups only as one table: it goes merged with
    // the unit's table as it is now.
    WriteMergedTable(m_doc, unit_table::kTrunkGroups, trunks, m_doc.UnitTrunkGroups(),
                     "IDS_RaduradDoc_cpp_Rec_TrunkGroups", "IDS_RaduradDoc_cpp_Err_WSysP15");
}

// ---- single records of the system parameters and service settings

bool CGroupOperations::WriteSystemParameterRecords(int32_t kind, int32_t key) {
    if (!m_doc.PostWork([kind, key](CRaduradDoc& doc) { CGroupOperations(doc).WriteSystemParameters(kind, key); }))
        return false;
    return m_doc.RunFullProgress(GroupText("IDMessageraduraddoc2Cpp07")) == 1;
}

// Finds the record in a fixed table, encodes its node into the document's administration table and
// sends it merged like the others. The group's dirty bits are not changed here, so other edits in
// the group stay marked.
void CGroupOperations::WriteSystemParameters(int32_t kind, int32_t key) {
    InFullProgress(m_doc, [&] {
        struct Record {
            int32_t kind, key;
            uint32_t offset, size;
            const char* node;  // in the main system-parameter tree; null: the service tree's root
            const char* writeFailure;
        };
        // Offsets and sizes repeat those of kServiceRecords and kSystemRecords for the same keys,
        // for example 3760 and 296 for key 12, and must be changed together with them.
        static constexpr Record kRecords[] = {
            {3, 6, 1676, 263, nullptr, "IDExceptRaduradDoc2_cpp21"},
            {4, 12, 3760, 296, "IDPBXParams|IDPBXEnv", "IDExceptRaduradDoc2_cpp10"},
            {4, 15, 4538, 24, "IDDialParams", "IDExceptRaduradDoc2_cpp10"},
            {4, 16, 4564, 36, "IDMsgWaitNotif", "IDExceptRaduradDoc2_cpp10"},
            {4, 17, 4600, 28, "IDExtMsgDelivery", "IDExceptRaduradDoc2_cpp10"},
            {4, 18, 4628, 300, "IDIntercomPagParams", "IDExceptRaduradDoc2_cpp10"},
        };
        const Record* record = nullptr;
        for (const Record& r : kRecords)
            if (r.kind == kind && r.key == key) record = &r;
        // Nothing is written for a record that is not known: that is said,
        // not passed off as a write.
        if (!record) ThrowGroup("IDS_RaduradDoc_cpp_Err_NoRecord");
        g_FullProgressDlg.SetTotal(record->size);
        g_FullProgressDlg.SetCountBase(0);
        CEncoderDecoder& codec = Groups().Codec();
        uint8_t* at = m_doc.AdminTable().data() + record->offset;
        int encoded = 0;
        // Kind 3 encodes from the root of the service tree. The other rows are of kind 4 and look
        // their node up in the main tree, where a missing node or undecoded settings end the item
        // before anything is sent.
        if (kind == 3) {
            CParametersTree& tree = Groups().ServiceSettings().GetTree();
            CParametersNode* root = tree.GetRootItem();
            if (!root) ThrowGroup("IDS_RaduradDoc_cpp_Err_NoRecord");
            encoded = codec.EncodeAutomatedAttendant(TAutomatedAttendant(at, kLayout), &tree, root);
        } else {
            CSystemParameters* system = m_doc.Sets().Decoded() ? m_doc.Sets().System() : nullptr;
            CParametersNode* node = system ? system->GetMainTree().GetParameterNodeByID(record->node) : nullptr;
            if (!node) ThrowGroup("IDS_RaduradDoc_cpp_Err_NoRecord");
            CParametersTree* tree = &system->GetMainTree();
            switch (key) {
                case 12:
                    encoded = codec.EncodePBXEnvironment(reinterpret_cast<pbxinf*>(at), tree, node,
                                                         &system->GetVpsPortExtensionTree(),
                                                         CRaduradDoc::CountryCodeOf(m_doc.AdminTable().data()));
                    break;
                case 15:
                    encoded = codec.EncodeDialingParameters(reinterpret_cast<dilpara*>(at), tree, node);
                    break;
                case 16:
                    encoded = codec.EncodeMessageWaitingNotification(reinterpret_cast<mwn_info*>(at), tree, node);
                    break;
                case 17:
                    encoded = codec.EncodeExternalMessageDelivery(reinterpret_cast<emd_info*>(at), tree, node);
                    break;
                // Stands for key 18: the lookup above lets no other keys than 12, 15, 16, 17 and
                // 18 of this kind come this far.
                default:
                    encoded = codec.EncodeIntercomPagingParameters(reinterpret_cast<inpgpara*>(at), tree, node);
                    break;
            }
        }
        if (encoded != 1) ThrowGroup("IDExceptRaduradDoc2_cpp10");
        const AdminRecord one{static_cast<uint32_t>(key), record->offset, record->size};
        const AdminRecord* list[] = {&one};
        WriteMergedAdminRecords(m_doc, list, 1, {record->writeFailure}, true);
        return true;
    });
}

// ---- groups 5 and 7

void CGroupOperations::WriteHardwareSettings() {
    InFullProgress(m_doc, [&] {
        _ADMIEX* admi = Groups().RefreshAdmin();
        // The order of the test matters: the hardware settings are used only once the sets are
        // known to be decoded. The encoder writes into the working copy, so a failure leaves the
        // document's table unchanged.
        if (!m_doc.Sets().Decoded() || Groups().Codec().EncodeHardwareSettings(admi, m_doc.Sets().Hardware()) != 1)
            ThrowGroup("IDExceptRaduradDoc2_cpp22");
        std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
        // The global block and each port on its own.
        const AdminRecord& global = kHardwareRecords[0];
        const AdminRecord& ports = kHardwareRecords[1];
        m_doc.Sets().KeepUntouched(m_doc.AdminTable().data(), m_doc.UnitAdminTable().data(), global.offset, global.size);
        // Goes from 6896 in steps of 28 up to 7540, which makes 24 ports. Treating each port on
        // its own keeps an edit to one of them from deciding for the whole block of 672 bytes.
        for (uint32_t at = ports.offset; at < ports.offset + ports.size; at += kPortRecordSize)
            m_doc.Sets().KeepUntouched(m_doc.AdminTable().data(), m_doc.UnitAdminTable().data(), at, kPortRecordSize);
        g_FullProgressDlg.SetTotal(22 + 672);
        g_FullProgressDlg.SetCountBase(0);
        // Both records share one failure text and one name, so a conflict in the global block as
        // well as in the ports names the hardware once in the question.
        WriteAdminRecords(kHardwareRecords, 2, {"IDExceptRaduradDoc2_cpp22"}, false);
        m_doc.SetGroupDirty(group::kHardware, 0);
        return true;
    });
}

void CGroupOperations::WriteSystemSecurity() {
    InFullProgress(m_doc, [&] {
        _ADMIEX* admi = Groups().RefreshAdmin();
        if (!m_doc.Sets().Decoded() || m_doc.Sets().Security()->Encode(Groups().Codec(), admi) != 1)
            ThrowGroup("IDExceptRaduradDoc2_cpp26");
        std::memcpy(m_doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
        // As for the other groups, this comes after the whole working copy has replaced the
        // document's table and before the merge compares that table with the base; in the other
        // order the copy would overwrite its result.
        for (const AdminRecord& r : kSecurityRecords)
            m_doc.Sets().KeepUntouched(m_doc.AdminTable().data(), m_doc.UnitAdminTable().data(), r.offset, r.size);
        g_FullProgressDlg.SetTotal(36 + 14);
        g_FullProgressDlg.SetCountBase(0);
        WriteAdminRecords(kSecurityRecords, 2, {"IDExceptRaduradDoc2_cpp26"}, false);
        // Reached only when both records are on the unit. If the second fails, the group stays
        // marked, but the first record's base is already up to date and the next merge finds
        // nothing new in it.
        m_doc.SetGroupDirty(group::kSecurity, 0);
        return true;
    });
}

}  // namespace radurad
