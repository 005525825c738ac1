/*
 * Converts the unit's administration table between its byte image and the parameter trees. The
 * table version selects the offsets of the records, and one walk over the main tree hands each
 * section its record, either to an encoder or to a decoder. The PBX, VPS port and time sections
 * are coded here. For them the model code is first turned into an ORV type, which decides the PBXs
 * and integration modes on offer. Nodes are found by position, so the order of siblings in the
 * trees is part of the contract. An encode works on copies and reaches the caller's table after
 * the last section succeeds, while a decode writes the nodes as it goes.
 */
#include "core/codec/admin.h"

#include <ctime>
#include <memory>

#include "core/codec/cos_fields.h"
#include "core/codec/secret_fields.h"
#include "core/foundation/coretext.h"

using namespace codec_detail;
using namespace vpcodec::fields;

namespace vpcodec {

// Version 20 has an offset set of its own; every other version shares the second set, in which
// just the e-mail offset varies. Both lists are positional, so a member added to or moved within
// AdmiLayout must be changed in both.
AdmiLayout AdmiLayoutFor(unsigned char version) {
    if (version == 20)
        return AdmiLayout{140,  408,  428,  1792, 1812, 2228, 2524, 2684, 3006, 3032, 3068,
                          3096, 3396, 3416, 3424, 4100, 4124, 4102, 4854, 4856, 4968};
    AdmiLayout at{1676, 1939, 1959, 3324, 3344, 3760, 4056, 4216, 4538, 4564, 4600,
                  4628, 4928, 4948, 4956, 5632, 0,    6124, 6782, 6784, 6896};
    // Version 10 gives 5634 and version 11 gives 6146. Any other version reaching this point gets
    // 0, which means the table has no e-mail record.
    at.email = version == 10 ? 5634 : version == 11 ? 6146 : 0;
    return at;
}

// A result of 0 means no e-mail record, so callers must test it before adding it to an address:
// offset 0 is the start of the table itself.
std::size_t EmailRecordOffset(unsigned char version) {
    return version == 10 || version == 11 || version == 20 ? AdmiLayoutFor(version).email : 0;
}

// Starts from the security fields, whose offsets are used as they come, and adds the e-mail fields
// when the version has that record. EmailPasswordFields counts from the start of the e-mail
// record, so each offset is rebased: a field at 10 in version 10 becomes 5634 + 10 = 5644.
std::vector<ByteRange> AdmiPasswordFields(unsigned char version) {
    std::vector<ByteRange> fields = SecurityPasswordFields();
    if (const std::size_t email = EmailRecordOffset(version))
        for (const ByteRange& f : EmailPasswordFields(version)) fields.push_back({email + f.offset, f.size});
    return fields;
}

}  // namespace vpcodec

using vpcodec::AdmiLayout;

namespace {

// Each port takes 4 bytes, so the 24 ports fill bytes 4 to 99 of the PBX record and end just
// before the first sequence at 100.
constexpr int kVpsPorts = 24;
// Offsets within the PBX record, in the order of the tree nodes. The eight 16-byte sequences are
// adjacent and end at byte 227; the retry byte follows at 228.
constexpr int kPbxSequences[] = {100, 116, 132, 148, 164, 180, 196, 212};
constexpr int kSequenceSize = 16;

// Today's date and time in local time.
CVariant::DateParts Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    CVariant::DateParts p;
    // The C library counts years from 1900 and months from 0, so a tm_year of 125 and a tm_mon of
    // 0 become 2025 and 1.
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = 0;
    return p;
}

// Sets a date value; parts that do not make a date leave the node as it was.
void SetDate(CParametersNode* node, const CVariant::DateParts& parts) {
    double date = 0;
    if (CVariant::MakeDate(parts, date)) Desc(node)->SetValue(CVariant::Date(date));
}

}  // namespace

// ---------------------------------------------------------------------------
// Unit model, PBX and integration mode

bool CEncoderDecoder::IsKnownModelCode(unsigned long model) {
    // Code 8 lies between the two ranges and is not known. Code 9 is known but has no case in
    // GetSelectedORVFromAdmi, so it takes the default type there.
    return (model >= 3 && model <= 7) || (model >= 9 && model <= 13);
}

// Maps the model code to the ORV type whose PBX and integration tables apply. The record does not
// influence the result. Codes without a case, 9 among them, give ORV_TYPE_R6, so a caller always
// gets a type and no error.
ORV_TYPE CEncoderDecoder::GetSelectedORVFromAdmi(pbxinf*, unsigned long model) {
    switch (model) {
        case 3:
            return ORV_TYPE_R1;
        case 4:
            return ORV_TYPE_R5;
        case 5:
            return ORV_TYPE_R3;
        case 6:
            return ORV_TYPE_R4;
        case 7:
            return ORV_TYPE_R2;
        case 10: {
            // Model 10 stands for four types, R9 to R12, which the code alone cannot tell apart.
            // The type currently set is kept if it is one of them; otherwise R9 is taken. The
            // range test needs these enumerators to stay consecutive.
            const ORV_TYPE current = GetOrvType();
            return current >= ORV_TYPE_R9 && current <= ORV_TYPE_R12 ? current : ORV_TYPE_R9;
        }
        case 11:
            return ORV_TYPE_R7;
        case 12:
            return ORV_TYPE_R8;
        case 13:
            return ORV_TYPE_R13;
        default:
            return ORV_TYPE_R6;
    }
}

// Turns a choice index from 0 to 3 into the stored code. A null pointer is the one case that
// returns 0; an index outside the range still counts as success.
int CEncoderDecoder::EncodeIntegrationMode(unsigned char* code, int choice) {
    if (!code) return 0;
    // A choice without a code leaves the stored code as it is.
    if (choice >= 0 && choice <= 3) *code = vpcodec::kIntegrationCodes[choice];
    return 1;
}

// Reverses EncodeIntegrationMode by searching the same four codes. For a code that is not among
// them it returns 0 and leaves choice untouched, so the caller must check the result before using
// it.
int CEncoderDecoder::DecodeIntegrationMode(unsigned char code, int& choice) {
    for (int i = 0; i < 4; ++i) {
        if (vpcodec::kIntegrationCodes[i] == code) {
            choice = i;
            return 1;
        }
    }
    return 0;
}

// Writes the family code to byte 0 and the sub-PBX code to byte 1 for a PBX given by name. An
// unknown name returns 0 before anything is written. The name search runs through the whole table,
// so the last row of that name counts.
int CEncoderDecoder::GetPBX(pbxinf* record, const _VM::CString& name, unsigned long model) {
    const _PBX_TYPE_CELL* row = nullptr;
    for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable)
        if (cell.name && name.str() == cell.name) row = &cell;
    if (!row) return 0;  // not a PBX of the table: the record cannot hold it
    record->data[0] = static_cast<unsigned char>(row->family);
    COrvPbxIntegrationRelativeParams params(static_cast<unsigned char>(GetSelectedORVFromAdmi(record, model)));
    const unsigned char* pbx = params.GetPBXVector();
    const unsigned char* sub = params.GetSubPBXVector();
    if (pbx && sub) {
        // Both vectors carry their length in element 0 and run in parallel from element 1; the
        // smaller length keeps the index inside both. With pbx {3, 7, 9, 12}, sub {3, 0, 1, 2} and
        // a row id of 9, the match is at i = 2 and byte 1 becomes 1.
        const int count = std::min(pbx[0], sub[0]);
        for (int i = 1; i <= count; ++i) {
            if (pbx[i] == row->id) {
                record->data[1] = sub[i];
                break;
            }
        }
    }
    return 1;
}

// Compares with the row names and returns the code of the first match. Since 0 also stands for no
// match, EncodePBXEnvironment checks that the name is listed before it stores the result.
unsigned CEncoderDecoder::GetIntegration(const _VM::CString& name) {
    for (int row = 0; row < kIntegrationModeCount; ++row)
        if (GetIntegrationModeRowName(row).str() == name.str()) return g_IntegrationModeTable[row].code;
    return 0;
}

// Rebuilds the node's choices from the PBXs offered for the model and selects the one that the
// stored family and sub-PBX codes resolve to. It succeeds even when nothing can be selected; 0
// means that the node has no descriptor.
int CEncoderDecoder::SetPBX(pbxinf* record, CParametersNode* node, unsigned long model) {
    CParameterDescriptor* d = Desc(node);
    if (!d) return 0;
    COrvPbxIntegrationRelativeParams params(static_cast<unsigned char>(GetSelectedORVFromAdmi(record, model)));
    const unsigned selected = params.GetPBX(record->data[0], record->data[1]);
    // The choices depend on the model, so the old ones must go first; otherwise a second decode
    // would add to the list of the first.
    d->ClearEnum();
    int remembered = -1;
    if (const unsigned char* pbx = params.GetPBXVector()) {
        for (int k = 0; k < pbx[0]; ++k) {
            const _PBX_TYPE_CELL* row = FindPbx(static_cast<PBX_TYPE>(pbx[k + 1]));
            // An id without a table row is left out, so k can run ahead of the number of choices
            // inserted. The selection therefore uses the index that InsertEnum returned, not k.
            if (!row) continue;
            const int index = d->InsertEnum(CVariant(row->name ? row->name : ""), 0, k, 0);
            if (row->id == selected) remembered = index;
        }
    }
    // Stored codes of no PBX the unit model offers select nothing: the node
    // shows no PBX rather than one from an earlier decode.
    if (remembered >= 0)
        d->SetSelectedEnum(remembered, true);
    else
        SetText(node, std::string());
    return 1;
}

namespace {

// The text id of an integration-mode name: the first of the language's four
// integration-mode texts that equals it (136 to 139), 0 when none does. An id
// is given only where the parameter trees' text of it is that same name, so
// the item shows the name whether or not the trees know the id.
int32_t IntegrationModeTextId(const std::string& name) {
    static constexpr const char* kKeys[] = {"IDIntegrationMode_Enum1", "IDIntegrationMode_Enum2",
                                            "IDIntegrationMode_Enum3", "IDIntegrationMode_Enum4"};
    for (int32_t i = 0; i < 4; ++i) {
        if (GetCoreSectionText("PARAMETERS.ENUM", kKeys[i]).str() != name) continue;
        const int32_t id = 136 + i;
        // The search ends at the first language text that matches. If the trees hold another text
        // under that id, the result is 0 and no later key is tried. A match at i = 2 gives id 138.
        return CParametersTree::GetEnumTextByID(id).str() == name ? id : 0;
    }
    return 0;
}

}  // namespace

// Rebuilds the list of integration modes. The modes on offer depend on the PBX, which is resolved
// from the record's bytes 0 and 1 and not from the PBX node, so those bytes must already be in
// place.
int CEncoderDecoder::SetIntegration(pbxinf* record, CParametersNode* node, unsigned long model) {
    CParameterDescriptor* d = Desc(node);
    if (!d) return 0;
    COrvPbxIntegrationRelativeParams params(static_cast<unsigned char>(GetSelectedORVFromAdmi(record, model)));
    const unsigned selected = params.GetPBX(record->data[0], record->data[1]);
    d->ClearEnum();
    int remembered = -1;
    if (const unsigned char* modes = params.GetIntegrationVector(static_cast<unsigned char>(selected))) {
        for (int i = 1; i <= modes[0]; ++i) {
            for (int row = 0; row < kIntegrationModeCount; ++row) {
                // The vector holds row ids, while the record holds row codes: the id decides
                // whether a row is offered, the code in byte 2 whether it is selected. The inner
                // loop does not stop at a match, so every row with that id is inserted.
                if (g_IntegrationModeTable[row].id != modes[i]) continue;
                const std::string name = GetIntegrationModeRowName(row).str();
                const int index = d->InsertEnum(CVariant(name), IntegrationModeTextId(name), -1, 0);
                if (record->data[2] == g_IntegrationModeTable[row].code) remembered = index;
            }
        }
    }
    // A stored code of no offered mode selects nothing: the node shows no
    // mode rather than one from an earlier decode, which an encode would
    // then write over the unit's code.
    if (remembered >= 0)
        d->SetSelectedEnum(remembered, true);
    else
        SetText(node, std::string());
    return 1;
}

// ---------------------------------------------------------------------------
// PBX environment and VPS ports

int CEncoderDecoder::EncodeNoVPSPort(unsigned char* fields, CParametersTree* tree) {
    // Takes the first 24 children of the port tree in order and stores each as 4 BCD bytes. Port n
    // goes to 4 * n, so the last one (n = 23) fills bytes 92 to 95. A failure leaves the earlier
    // ports already written, which is why the caller passes staged bytes.
    if (!fields || !tree) return 0;
    ChildWalk walk(tree->GetRootItem());
    for (int n = 0; n < kVpsPorts; ++n) {
        CODEC_NEXT(walk, port);
        if (!EncodeBCD(fields + 4 * n, port, 4)) return 0;
    }
    return 1;
}

// Mirror of EncodeNoVPSPort with the same order and spacing. The caller passes record byte 4 as
// the start, so port index 5 is read from record bytes 24 to 27.
int CEncoderDecoder::DecodeNoVPSPort(unsigned char* fields, CParametersTree* tree) {
    if (!fields || !tree) return 0;
    ChildWalk walk(tree->GetRootItem());
    for (int n = 0; n < kVpsPorts; ++n) {
        CODEC_NEXT(walk, port);
        if (!DecodeBCD(fields + 4 * n, port, 4)) return 0;
    }
    return 1;
}

// Encodes the PBX record in the order of the node's children, which DecodePBXEnvironment must
// follow exactly. All writes go to staged bytes, so a refused value part of the way through leaves
// the record as it was.
int CEncoderDecoder::EncodePBXEnvironment(pbxinf* record, CParametersTree* tree, CParametersNode* node,
                                          CParametersTree* vpsTree, unsigned long model) {
    if (!record || !vpsTree || !Desc(node) || !node->GetFirstChild()) return 0;
    StagedBytes stage(record->data, pbxinf::kSize);
    unsigned char* r = stage.data();
    // GetPBX expects a record, so the staged bytes are viewed as one; its family and sub-PBX codes
    // then land in the stage and not in the real record.
    pbxinf* staged = reinterpret_cast<pbxinf*>(r);
    ChildWalk walk(node);
    CODEC_NEXT(walk, pbxType);
    // No PBX shown (the stored codes name none the unit model offers): the
    // family and sub-PBX codes stay as the unit holds them. Any other name
    // must be one of the PBX table.
    const std::string pbxName = Text(pbxType);
    if (!pbxName.empty() && !GetPBX(staged, pbxName, model)) return 0;
    CODEC_NEXT(walk, integration);
    // A name of no integration-mode row keeps the stored code. Such a name comes
    // from a table whose code is none of the rows' (its decode selects nothing):
    // writing GetIntegration's 0 would change a mode the user never touched, and
    // refusing would leave the rest of the table unwritable. An empty value names
    // no mode either (before the client starts, the row has no name yet).
    const std::string integrationName = Text(integration);
    bool listed = false;
    for (int row = 0; row < kIntegrationModeCount; ++row)
        listed = listed || GetIntegrationModeRowName(row).str() == integrationName;
    if (listed && !integrationName.empty()) r[2] = static_cast<unsigned char>(GetIntegration(integrationName));
    CODEC_NEXT(walk, maxLength);
    EncodeByte(r + 3, maxLength);
    // This node is taken to move the walk on to the sequences. The port values themselves are in
    // the separate port tree.
    CODEC_NEXT(walk, vpsPorts);
    (void)vpsPorts;
    if (!EncodeNoVPSPort(r + 4, vpsTree)) return 0;
    for (int offset : kPbxSequences) {
        CODEC_NEXT(walk, sequence);
        if (!EncodeSequence1(r + offset, sequence, kSequenceSize)) return 0;
    }
    CODEC_NEXT(walk, retry);
    EncodeByte(r + 228, retry);
    CODEC_NEXT(walk, interval);
    EncodeByte(r + 229, interval);
    // Two more sequences lie behind the retry and interval bytes. They fill 230 to 245 and 246 to
    // 261, so the caller-ID choice follows at 262.
    for (int offset : {230, 246}) {
        CODEC_NEXT(walk, sequence);
        if (!EncodeSequence1(r + offset, sequence, kSequenceSize)) return 0;
    }
    CODEC_NEXT(walk, callerId);
    const int callerIdIndex = SelectedOf(callerId, 2);
    // Without a valid choice of the two there is nothing to store, and returning here drops
    // everything staged so far.
    if (callerIdIndex < 0) return 0;
    StoreFirstOfTwo(r[262], callerIdIndex == 0);
    CODEC_NEXT(walk, wait);
    EncodeByte(r + 263, wait);
    return stage.Commit();
}

// Reads the record in the same order as the encoder. Codes that match no offered PBX or mode do
// not stop the decode: SetPBX and SetIntegration then show an empty value and the remaining fields
// are still filled.
int CEncoderDecoder::DecodePBXEnvironment(pbxinf* record, CParametersTree* tree, CParametersNode* node,
                                          CParametersTree* vpsTree, unsigned long model) {
    if (!record || !vpsTree || !Desc(node) || !node->GetFirstChild()) return 0;
    unsigned char* r = record->data;
    ChildWalk walk(node);
    CODEC_NEXT(walk, pbxType);
    SetPBX(record, pbxType, model);
    CODEC_NEXT(walk, integration);
    SetIntegration(record, integration, model);
    CODEC_NEXT(walk, maxLength);
    DecodeByte(r + 3, maxLength);
    CODEC_NEXT(walk, vpsPorts);
    (void)vpsPorts;
    if (!DecodeNoVPSPort(r + 4, vpsTree)) return 0;
    for (int offset : kPbxSequences) {
        CODEC_NEXT(walk, sequence);
        if (!DecodeSequence1(r + offset, sequence, kSequenceSize)) return 0;
    }
    CODEC_NEXT(walk, retry);
    DecodeByte(r + 228, retry);
    CODEC_NEXT(walk, interval);
    DecodeByte(r + 229, interval);
    for (int offset : {230, 246}) {
        CODEC_NEXT(walk, sequence);
        if (!DecodeSequence1(r + offset, sequence, kSequenceSize)) return 0;
    }
    CODEC_NEXT(walk, callerId);
    // Byte value 1 selects the first choice; any other value, 0 included, selects the second.
    SelectIfPresent(callerId, r[262] == 1 ? 0 : 1);
    CODEC_NEXT(walk, wait);
    DecodeByte(r + 263, wait);
    return 1;
}

// ---------------------------------------------------------------------------
// Time setting

int CEncoderDecoder::EncodeTimeDailyHours(daily_time* entries, CParametersTree*, CParametersNode* node) {
    // Stores the hour and minute of three start times. A node whose value is not a date leaves its
    // entry unchanged, and an entry's bytes after the first two are never touched.
    if (!entries || !Desc(node)) return 0;
    ChildWalk walk(node);
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(walk, start);
        CVariant::DateParts parts;
        if (ValueToDateParts(Desc(start), parts)) {
            entries[i].data[0] = static_cast<unsigned char>(parts.hour);
            entries[i].data[1] = static_cast<unsigned char>(parts.minute);
        }
    }
    return 1;
}

int CEncoderDecoder::DecodeTimeDailyHours(daily_time* entries, CParametersTree*, CParametersNode* node) {
    if (!entries || !Desc(node)) return 0;
    ChildWalk walk(node);
    for (int i = 0; i < 3; ++i) {
        CODEC_NEXT(walk, start);
        const unsigned char hour = entries[i].data[0], minute = entries[i].data[1];
        // A 255 in either byte marks an entry without a time, and its node keeps the value it has.
        // The node has already been taken from the walk, so the next entry still meets its own
        // node.
        if (hour == 255 || minute == 255) continue;
        // The node holds a full date value, so today's date fills the part the unit does not
        // store. The encoder reads back just the hour and minute, so the day chosen here never
        // reaches the record.
        CVariant::DateParts parts = Now();
        parts.hour = hour;
        parts.minute = minute;
        parts.second = 0;
        SetDate(start, parts);
    }
    return 1;
}

// Stores the clock format in byte 0, the synchronisation choice in byte 1, the daily start times
// from byte 2 and the daylight period in bytes 14 to 17 as start month, start day, end month, end
// day. The date and time node is stepped over and not stored.
int CEncoderDecoder::EncodeTimeSetting(tmset* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !tree || !Desc(node)) return 0;
    StagedBytes stage(record->data, tmset::kSize);
    unsigned char* r = stage.data();
    ChildWalk top(node);
    CODEC_NEXT(top, clock);
    ChildWalk clockWalk(clock);
    CODEC_NEXT(clockWalk, dateTime);
    (void)dateTime;
    CODEC_NEXT(clockWalk, format);
    const int formatIndex = Selected(format);
    if (formatIndex < 0) return 0;
    StoreFlag(r[0], formatIndex != 0);
    CODEC_NEXT(clockWalk, sync);
    const int syncIndex = Selected(sync);
    // The choice index is stored in a single byte, so an index above 255 is refused rather than
    // cut short.
    if (syncIndex < 0 || syncIndex > 255) return 0;
    r[1] = static_cast<unsigned char>(syncIndex);
    CODEC_NEXT(top, daily);
    if (!EncodeTimeDailyHours(reinterpret_cast<daily_time*>(r + 2), tree, daily)) return 0;
    CODEC_NEXT(top, daylight);
    int position = -1;
    CParametersNode* chosen = tree->GetRadioCheck(daylight->GetFirstChild(), &position);
    if (!Desc(chosen)) return 0;
    // The first radio item means no daylight period. DecodeTimeSetting recognises this state by
    // exactly these three bytes being 255, so byte 17 can keep its old value.
    if (position == 0) {
        r[14] = r[15] = r[16] = 255;
        return stage.Commit();
    }
    CParametersNode* start = chosen->GetFirstChild();
    if (!Desc(start)) return 0;
    CParametersNode* end = start->GetNextSibling();
    if (!Desc(end)) return 0;
    CVariant::DateParts parts;
    // Day and month are kept and the year is dropped: a start on 30 March gives byte 14 = 3 and
    // byte 15 = 30. A value that is not a date leaves its two bytes as they were.
    if (ValueToDateParts(Desc(start), parts)) {
        r[15] = static_cast<unsigned char>(parts.day);
        r[14] = static_cast<unsigned char>(parts.month);
    }
    if (ValueToDateParts(Desc(end), parts)) {
        r[17] = static_cast<unsigned char>(parts.day);
        r[16] = static_cast<unsigned char>(parts.month);
    }
    return stage.Commit();
}

// Fills the nodes from the layout that EncodeTimeSetting writes. Nodes are set directly, so a
// failure part of the way leaves the earlier ones changed.
int CEncoderDecoder::DecodeTimeSetting(tmset* record, CParametersTree* tree, CParametersNode* node) {
    if (!record || !tree || !Desc(node)) return 0;
    unsigned char* r = record->data;
    ChildWalk top(node);
    CODEC_NEXT(top, clock);
    ChildWalk clockWalk(clock);
    CODEC_NEXT(clockWalk, dateTime);
    (void)dateTime;
    CODEC_NEXT(clockWalk, format);
    SelectIfPresent(format, r[0] != 0 ? 1 : 0);
    CODEC_NEXT(clockWalk, sync);
    SelectIfPresent(sync, r[1]);
    CODEC_NEXT(top, daily);
    if (!DecodeTimeDailyHours(reinterpret_cast<daily_time*>(r + 2), tree, daily)) return 0;
    CODEC_NEXT(top, daylight);
    CParametersNode* first = daylight->GetFirstChild();
    if (!Desc(first)) return 0;
    // All three bytes must be 255 to select the first radio item. If just some are, the second
    // item is selected and only the date with both its bytes present is set.
    if (r[15] == 255 && r[14] == 255 && r[16] == 255) return tree->SetRadioCheck(first, 0) ? 1 : 0;
    CParametersNode* chosen = tree->SetRadioCheck(first, 1);
    if (!Desc(chosen)) return 0;
    CParametersNode* start = chosen->GetFirstChild();
    if (!Desc(start)) return 0;
    CParametersNode* end = start->GetNextSibling();
    if (!Desc(end)) return 0;
    // The record has no year, so the current one is used to make a complete date for the node.
    CVariant::DateParts parts = Now();
    if (r[14] != 255 && r[15] != 255) {
        parts.month = r[14];
        parts.day = r[15];
        SetDate(start, parts);
    }
    parts = Now();
    if (r[16] != 255 && r[17] != 255) {
        parts.month = r[16];
        parts.day = r[17];
        SetDate(end, parts);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The system-parameters walk

namespace {

template <class Record>
Record* At(_ADMIEX* admi, std::size_t offset) {
    return AdmiRecord<Record>(admi, offset);
}

}  // namespace

// Codes the whole table in either direction with one walk, so that encoder and decoder share the
// same node order and offsets. The first section that fails ends it with 0, leaving the earlier
// sections done; both callers therefore pass a copy of the table. The main tree is trees[0], while
// digit translation, VPS ports and prompts also use trees[1], trees[2] and trees[3].
int CEncoderDecoder::CodeSystemParameters(_ADMIEX* admi, _SystemParameters* params, bool encode) {
    if (!admi || !params) return 0;
    const AdmiLayout at = vpcodec::AdmiLayoutFor(admi->version);
    CParametersTree* tree = &params->trees[0];
    const unsigned long model = GetLE16(admi->image + vpcodec::kAdmiModelCode);
    // Calls one member of an encoder and decoder pair with the same arguments. Both members of a
    // pair must therefore accept the same parameter list; an extra argument for one side means
    // changing the other too.
    const auto step = [&](auto encodeMember, auto decodeMember, auto&&... args) {
        return encode ? (this->*encodeMember)(args...) : (this->*decodeMember)(args...);
    };

    ChildWalk top = ChildWalk::From(tree->GetRootItem());
    CODEC_NEXT(top, timeSetting);
    if (!step(&CEncoderDecoder::EncodeTimeSetting, &CEncoderDecoder::DecodeTimeSetting, At<tmset>(admi, at.timeSetting),
              tree, timeSetting))
        return 0;
    CODEC_NEXT(top, prompt);
    if (!step(&CEncoderDecoder::EncodePromptSetting, &CEncoderDecoder::DecodePromptSetting,
              At<prmptset>(admi, at.promptSetting), tree, prompt, &params->trees[3]))
        return 0;
    CODEC_NEXT(top, pbxParameters);
    // The three PBX sections are children of one top-level item. They get a walk of their own, so
    // that the outer walk goes on with the dialling item afterwards.
    ChildWalk pbxWalk(pbxParameters);
    CODEC_NEXT(pbxWalk, environment);
    if (!step(&CEncoderDecoder::EncodePBXEnvironment, &CEncoderDecoder::DecodePBXEnvironment, At<pbxinf>(admi, at.pbx),
              tree, environment, &params->trees[2], model))
        return 0;
    CODEC_NEXT(pbxWalk, inband);
    if (!step(&CEncoderDecoder::EncodeInbandSignaling, &CEncoderDecoder::DecodeInbandSignaling,
              At<inbandsig>(admi, at.inband), tree, inband))
        return 0;
    CODEC_NEXT(pbxWalk, translation);
    if (!step(&CEncoderDecoder::EncodeDigitTranslationTable, &CEncoderDecoder::DecodeDigitTranslationTable,
              At<dgttrntbl>(admi, at.digitTranslation), tree, translation, &params->trees[1]))
        return 0;
    CODEC_NEXT(top, dialling);
    if (!step(&CEncoderDecoder::EncodeDialingParameters, &CEncoderDecoder::DecodeDialingParameters,
              At<dilpara>(admi, at.dialling), tree, dialling))
        return 0;
    CODEC_NEXT(top, mwn);
    if (!step(&CEncoderDecoder::EncodeMessageWaitingNotification, &CEncoderDecoder::DecodeMessageWaitingNotification,
              At<mwn_info>(admi, at.mwn), tree, mwn))
        return 0;
    CODEC_NEXT(top, emd);
    if (!step(&CEncoderDecoder::EncodeExternalMessageDelivery, &CEncoderDecoder::DecodeExternalMessageDelivery,
              At<emd_info>(admi, at.emd), tree, emd))
        return 0;
    CODEC_NEXT(top, paging);
    if (!step(&CEncoderDecoder::EncodeIntercomPagingParameters, &CEncoderDecoder::DecodeIntercomPagingParameters,
              At<inpgpara>(admi, at.paging), tree, paging))
        return 0;
    CODEC_NEXT(top, fax);
    // The fax record is wrapped together with the table version, unlike its neighbours, which are
    // addressed by offset alone.
    if (!step(&CEncoderDecoder::EncodeFaxManagement, &CEncoderDecoder::DecodeFaxManagement,
              TFaxManagement(admi->image + at.fax, admi->version), tree, fax))
        return 0;
    CODEC_NEXT(top, disconnect);
    if (!step(&CEncoderDecoder::EncodeDisconnectParameters, &CEncoderDecoder::DecodeDisconnectParameters,
              At<dispara>(admi, at.disconnect), tree, disconnect))
        return 0;
    CODEC_NEXT(top, outside);
    ChildWalk outsideWalk(outside);
    CODEC_NEXT(outsideWalk, transferSequence);
    if (!step(&CEncoderDecoder::EncodeOutsideTransferSequence, &CEncoderDecoder::DecodeOutsideTransferSequence,
              At<cltroutl>(admi, at.outside), tree, transferSequence))
        return 0;
    CODEC_NEXT(outsideWalk, trunkGroup);
    (void)trunkGroup;
    CODEC_NEXT(outsideWalk, digits);
    // One record serves both the digit count in its first byte and the four modify tables, which
    // are told apart by the index i. Each table also has its own entry in params->codes.
    cmt_tbl* modify = At<cmt_tbl>(admi, at.callerIdModify);
    if (encode ? !EncodeByte(modify->data, digits) : !DecodeByte(modify->data, digits)) return 0;
    for (int i = 0; i < 4; ++i) {
        CODEC_NEXT(outsideWalk, table);
        if (!step(&CEncoderDecoder::EncodeCallerIDModifyTable, &CEncoderDecoder::DecodeCallerIDModifyTable, modify, i,
                  tree, table, &params->codes[i]))
            return 0;
    }
    CODEC_NEXT(top, vmMenu);
    CParametersNode* ports = vmMenu->GetFirstChild();
    if (!Desc(ports)) return 0;
    unsigned char* vmPorts = admi->image + at.vmMenuPorts;
    if (encode ? !EncodeByte(vmPorts, ports) : !DecodeByte(vmPorts, ports)) return 0;
    CODEC_NEXT(top, email);
    // Versions 10, 11 and 20 each have their own e-mail record type and coder. For the others the
    // walk ends successfully here; their e-mail offset is 0, so coding a record there would hit
    // the start of the table.
    switch (admi->version) {
        case 10:
            return step(&CEncoderDecoder::EncodeEMailIntegration_V10, &CEncoderDecoder::DecodeEMailIntegration_V10,
                        At<emailinf_v1>(admi, at.email), tree, email);
        case 11:
            return step(&CEncoderDecoder::EncodeEMailIntegration_V11, &CEncoderDecoder::DecodeEMailIntegration_V11,
                        At<emailinf_v1_1>(admi, at.email), tree, email);
        case 20:
            return step(&CEncoderDecoder::EncodeEMailIntegration_V20, &CEncoderDecoder::DecodeEMailIntegration_V20,
                        At<emailinf>(admi, at.email), tree, email);
        default:
            return 1;
    }
}

int CEncoderDecoder::EncodeSystemParametersTree(_ADMIEX* admi, _SystemParameters* params) {
    if (!admi || !params) return 0;
    // Encode into a copy so that a failure leaves the table as it was.
    auto copy = std::make_unique<_ADMIEX>(*admi);
    // Sections that were coded before a failure have changed the copy alone; the caller's table is
    // replaced as a whole after the last section succeeds.
    if (!CodeSystemParameters(copy.get(), params, true)) return 0;
    *admi = *copy;
    return 1;
}

// The copy protects the table, not the trees: when a section fails, the nodes decoded before it
// keep their new values, so after a 0 the trees can hold a mixture of old and new settings.
int CEncoderDecoder::DecodeSystemParametersTree(_ADMIEX* admi, _SystemParameters* params) {
    if (!admi || !params) return 0;
    // Decoders take the record by pointer but must not change it: work on a copy.
    auto copy = std::make_unique<_ADMIEX>(*admi);
    return CodeSystemParameters(copy.get(), params, false);
}
