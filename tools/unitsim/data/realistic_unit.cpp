#include "tools/unitsim/data/realistic_unit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "core/codec/admin.h"
#include "core/codec/cos.h"
#include "core/codec/defaults.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/codec/mailbox.h"
#include "core/codec/orvtables.h"
#include "core/codec/records.h"
#include "core/codec/servicegroup.h"
#include "core/codec/timeframe.h"
#include "core/foundation/bcd.h"
#include "outside/templates/templates.h"

namespace unitsim {

namespace {

constexpr std::size_t kMailboxGroupTable1x = mbx_grp_lst_inf_v1_1::kSize;
constexpr std::size_t kCustomServiceTable = 18800;
constexpr std::size_t kOutsideNumberTable = 2048;
constexpr std::size_t kCallerNameTable = 12002;
constexpr uint16_t kTextType = 8;

bool KnownLayout(int layout) {
    return layout == 10 || layout == 11 || layout == 20;
}

// ------------------------------------------------------------ PBX default values

CParametersNode* AddRow(CParametersTree& tree, const PbxDefaultValue& row) {
    auto* node = new CParametersNode();
    auto* d = new CParameterDescriptor();
    d->SetParameterType(kTextType);
    node->SetParameterDescriptor(d);
    CParametersNode* inserted = tree.InsertItem(node, nullptr);
    if (row.choice >= 0) {
        for (int i = 0; i <= std::max(row.choice, 2); ++i) d->InsertEnum(CVariant(std::to_string(i).c_str()));
        d->SetSelectedEnum(row.choice, true);
    } else {
        d->SetValue(row.text.c_str());
    }
    return inserted;
}

bool WritePbxDefaults(CEncoderDecoder& codec, _ADMIEX& admi) {
    CParametersTree list;
    for (const PbxDefaultValue& row : PbxDefaultValues())
        if (!AddRow(list, row)) return false;
    return codec.EncodeDefaultParameters(&admi, &list) == 1;
}

// ------------------------------------------------------------ security and hardware

// The codec encodes these records from trees that hold the console's default
// values (its security and hardware-settings node tables), walked by position:
// a node is a value text, a choice (index of `choices` entries) or a group.
CParametersNode* AddValue(CParametersTree& tree, CParametersNode* parent, const std::string& text) {
    auto* node = new CParametersNode();
    auto* d = new CParameterDescriptor();
    d->SetParameterType(kTextType);
    d->SetValue(text.c_str());
    node->SetParameterDescriptor(d);
    return tree.InsertItem(node, parent, nullptr);
}

CParametersNode* AddChoice(CParametersTree& tree, CParametersNode* parent, int index, int choices = 2) {
    CParametersNode* node = AddValue(tree, parent, "");
    CParameterDescriptor* d = node->GetParameterDescriptor();
    for (int i = 0; i < choices; ++i) d->InsertEnum(CVariant(std::to_string(i).c_str()));
    d->SetSelectedEnum(index, true);
    return node;
}

CParametersNode* AddGroup(CParametersTree& tree, CParametersNode* parent) {
    auto* node = new CParametersNode();
    node->SetParameterDescriptor(new CParameterDescriptor());
    return tree.InsertItem(node, parent, nullptr);
}

constexpr int kEnabled = 0, kDisabled = 1;  // choice indexes of the on/off lists

// Administrator: no passwords (16 bytes of 0xFF each: the connect password of
// a new unit is empty), 3 login failures, no telephone access for the system
// and the message manager. Subscribers: minimum password length 4, disconnect
// after 3 login failures, new mailboxes get the fixed default password 5937.
bool WriteSecurityDefaults(CEncoderDecoder& codec, _ADMIEX& admi) {
    CParametersTree tree;
    CParametersNode* admin = AddGroup(tree, nullptr);
    AddValue(tree, admin, "");  // administrator password: no user stream, so empty
    AddValue(tree, admin, "3");
    AddChoice(tree, admin, kDisabled);
    AddValue(tree, admin, "");  // system manager password
    AddChoice(tree, admin, kDisabled);
    AddValue(tree, admin, "");  // message manager password
    CParametersNode* subscriber = AddGroup(tree, nullptr);
    AddValue(tree, subscriber, "4");
    AddChoice(tree, subscriber, kEnabled);
    AddValue(tree, subscriber, "3");
    AddChoice(tree, subscriber, kEnabled);
    CParametersNode* defaultPassword = AddGroup(tree, subscriber);
    CParametersNode* fixed = AddValue(tree, defaultPassword, "5937");
    CParametersNode* prefix = AddValue(tree, defaultPassword, "83");
    if (!admin || !subscriber || !fixed || !prefix) return false;
    fixed->GetParameterDescriptor()->SetGenericAttributes(ParamAttr::kOption | ParamAttr::kOptionGroupStart);
    fixed->GetParameterDescriptor()->SetState(ParamState::kOn);
    prefix->GetParameterDescriptor()->SetGenericAttributes(ParamAttr::kOption);
    return codec.EncodeSystemSecurity(&admi, &tree) == 1;
}

// One beep tone group: frequency choice, amplitude (dBm), duration (ms).
CParametersNode* AddBeepTone(CParametersTree& tree, CParametersNode* global, int frequency) {
    CParametersNode* group = AddGroup(tree, global);
    AddChoice(tree, group, frequency, 6);
    AddValue(tree, group, "0");
    AddValue(tree, group, "600");
    return group;
}

// The global line parameters and the 24 port records.
bool WriteHardwareDefaults(CEncoderDecoder& codec, _ADMIEX& admi) {
    CParametersTree tree;
    CParametersNode* global = AddGroup(tree, nullptr);
    AddChoice(tree, global, 2, 4);                       // flash time 600 ms of 100/300/600/900
    AddChoice(tree, global, 0, 7);                       // CPC signal
    AddValue(tree, global, "1");                         // disconnect time (s)
    AddValue(tree, global, "0");                         // delay after dialling before analysis (ms)
    AddValue(tree, global, "5000");                      // maximum time to wait for dial tone (ms)
    AddChoice(tree, global, 0);                          // dial start mode
    AddValue(tree, global, "3000");                      // off hook delay (ms)
    AddValue(tree, global, "60");                        // delay after dialling before on hook (s)
    AddBeepTone(tree, global, 3);                        // record start beep tone
    AddBeepTone(tree, global, 3);                        // 2-way record start beep tone
    AddValue(tree, AddBeepTone(tree, global, 3), "16");  // 2-way beep tone and its interval (s)
    AddValue(tree, global, "110");                       // DTMF cut length (ms)
    AddValue(tree, global, "2");                         // minimum message length (s)
    AddChoice(tree, global, kEnabled);                   // call progress tone detection for inbound calls

    const std::string busyReorderNone = CParametersTree::GetEnumTextByID(CodecEnum::kBusyReorderNone).str();
    CParametersNode* ports = AddGroup(tree, nullptr);
    for (int port = 0; port < 24; ++port) {
        CParametersNode* p = AddGroup(tree, ports);
        AddChoice(tree, p, 0);               // compression mode
        AddValue(tree, p, "-3");             // gain for input signal (dB)
        AddValue(tree, p, "-2");             // gain for output signal (dB)
        AddValue(tree, p, "-38");            // DTMF detection sensitivity (dBm)
        AddValue(tree, p, "6.0");            // DTMF standard twist (dB)
        AddValue(tree, p, "7.0");            // DTMF reverse twist (dB)
        AddValue(tree, p, "40");             // DTMF guard time (ms)
        AddValue(tree, p, "40");             // DTMF interdigit pause (ms)
        AddValue(tree, p, "-35");            // call progress tone detection sensitivity (dBm)
        AddChoice(tree, p, kDisabled);       // first tone for ringback tone detection
        AddValue(tree, p, "1000");           // dial tone detection time (ms)
        AddValue(tree, p, busyReorderNone);  // busy/reorder threshold time: none
        AddValue(tree, p, "3");              // number of glitches
        AddValue(tree, p, "56");             // glitch time (ms)
        AddChoice(tree, p, kDisabled);       // unique cyclic tone detection
        AddChoice(tree, p, kEnabled);        // silence detection for off hook detection
        AddValue(tree, p, "-48");            // CNG detection sensitivity (dBm)
        AddValue(tree, p, "-45");            // VOX detection sensitivity (dBm)
        AddValue(tree, p, "10000");          // VOX undetected length (ms)
        AddChoice(tree, p, kEnabled);        // AGC
        AddValue(tree, p, "-6");             // AGC optimum level
        AddValue(tree, p, "-17");            // AGC minimum level
        AddValue(tree, p, "2");              // AGC noise suppression gain
        AddValue(tree, p, "1");              // AGC N coefficient for gain down
        AddValue(tree, p, "2");              // AGC N coefficient for gain up
        AddChoice(tree, p, kEnabled);        // echo canceller
        AddValue(tree, p, "-4");             // DTMF output amplitude (dBm)
        AddValue(tree, p, "2.0");            // DTMF output twist (dB)
    }
    return codec.EncodeHardwareSettings(&admi, &tree) == 1;
}

// ------------------------------------------------------------ administration table

std::size_t HolidayOffset(int layout) {
    return layout == 20 ? kHolidayOffset20 : kHolidayOffset1x;
}
std::size_t ServiceGroupOffset(int layout) {
    return layout == 20 ? kServiceGroupOffset20 : kServiceGroupOffset1x;
}
std::size_t PortGroupsOffset(int layout) {
    return layout == 20 ? kPortGroupsOffset20 : kPortGroupsOffset1x;
}
std::size_t TrunkGroupsOffset(int layout) {
    return layout == 20 ? kTrunkGroupsOffset20 : kTrunkGroupsOffset1x;
}

// The automated attendant, rotary telephone, name entry and toll saver
// records in the form the codec writes them: the attendant waits 6 s for the
// first digit and repeats its menu 3 times; each time service has its
// operator service on with operator 1 at extension 200 (mailbox 101) and
// operators 2 and 3 at the defaults; call hold on, alternate extensions 2001
// and 2002; rotary callers go to the general delivery mailbox by day and to
// mailbox 101 at night.
void WriteServiceRecords(_ADMIEX& admi, int layout) {
    const vpcodec::AdmiLayout at = vpcodec::AdmiLayoutFor(admi.version);
    const bool is20 = layout == 20;
    unsigned char* aa = admi.image + at.automatedAttendant;
    aa[0] = 6;
    aa[1] = 3;
    aa[2] = 0;  // the owner's name is not played
    aa[3] = 1;  // hold recall mode 1
    const int block = is20 ? 32 : 31;
    const int mailboxWidth = is20 ? 4 : 3;
    for (int t = 0; t < 4; ++t) {
        unsigned char* b = aa + 4 + block * t;
        b[0] = 1;
        for (int n = 0; n < 3; ++n) {
            StringToBCD(b + 1 + 4 * n, n == 0 ? "200" : "0", 4);
            StringToBCD(b + 13 + mailboxWidth * n, n == 0 ? "101" : "998", mailboxWidth);
        }
        b[is20 ? 25 : 22] = 30;
        std::memset(b + (is20 ? 26 : 23), 0, 6);  // coverage modes: the first of each
    }
    unsigned char* hold = aa + (is20 ? 132 : 128);
    hold[0] = 1;
    hold[1] = 1;
    hold[2] = 2;
    hold[3] = 1;  // redial cancel after 30 s
    unsigned char* alternates = aa + (is20 ? 136 : 132);
    alternates[0] = 2;
    StringToBCD(alternates + 1, "2001", 4);
    StringToBCD(alternates + 5, "2002", 4);
    aa[is20 ? 265 : 261] = 0;

    unsigned char* rotary = admi.image + at.rotary;
    rotary[0] = 0;  // day: general delivery mailbox
    rotary[1] = 2;  // night: a mailbox
    rotary[2] = 1;  // lunch: the operator
    rotary[3] = 0;
    StringToBCD(rotary + 4 + 4, "101", 4);

    unsigned char* names = admi.image + at.nameEntry;
    names[0] = 4;
    names[1] = 6;
    names[2] = 0;
    names[3] = 0;
    unsigned char* toll = admi.image + at.tollSaver;
    toll[0] = 12;
    toll[1] = 24;
}

// One service group as a new unit holds it: no company greeting, the
// automated attendant by day and voice mail in the other time modes, the
// first prompt mode, the default weekly time frame, no caller-ID/DID routing.
void WriteServiceGroup(unsigned char* r, int layout) {
    const unsigned char version = static_cast<unsigned char>(layout);
    const vpcodec::ServiceGroupLayout& at = vpcodec::ServiceGroupLayoutFor(version);
    const std::size_t size = layout == 20 ? cllsrv::kSize : cllsrv_v1_1::kSize;
    std::memset(r, 0xFF, size);
    r[at.mode] = 0;
    for (int t = 0; t < vpcodec::srvgrp::kTimeModes; ++t) {
        r[at.greeting + t] = vpcodec::srvgrp::kGreetingNone;
        r[at.option + t] = t == 0 ? 1 : 0;  // automated attendant by day, voice mail otherwise
        r[at.prompt + t] = 254;
        r[at.rotary + t] = 254;
        r[at.delay + t] = 0;
    }
    vpcodec::EncodeDefaultTimeFrameDLB(reinterpret_cast<tmfrm_inf*>(r + at.timeFrame));
    r[at.routing] = 0;
}

// Holidays (key 9, 20 records of 68 bytes): New Year in slot 0 (every port
// and trunk, the automated attendant), 29 February in slot 2 (interview
// mailbox 105, ports 1-4, no trunk) and an inventory in slot 5 (custom
// service 1, trunks 1-8); the other slots in the free form.
void WriteHolidays(unsigned char* records, int layout) {
    CEncoderDecoder codec;
    const unsigned char version = static_cast<unsigned char>(layout);
    const int bcdWidth = layout == 20 ? 4 : 3;
    for (int s = 0; s < 20; ++s) codec.EncodeDefaultHolidayService(THolidaySet(records + 68 * s, version));
    struct Holiday {
        int slot;
        const char* name;
        unsigned char start[4], end[4];  // month, day, hour, minute
        unsigned char retain, greeting, option;
        const char* interview;
        int menu;
        uint32_t ports;
        uint32_t trunks[2];
    };
    const Holiday holidays[] = {
        {0, "New Year", {1, 1, 0, 0}, {1, 1, 23, 59}, 1, 254, 1, "", 0, 0x00FFFFFF, {0xFFFFFFFF, 0xFFFFFFFF}},
        {2, "Leap day", {2, 29, 8, 0}, {2, 29, 18, 0}, 0, 2, 2, "105", 0, 0x0000000F, {0, 0}},
        {5, "Inventory", {12, 27, 9, 0}, {12, 28, 17, 0}, 0, 255, 3, "", 1, 0x00FFFFFF, {0x000000FF, 0}},
    };
    for (const Holiday& h : holidays) {
        unsigned char* r = records + 68 * h.slot;
        StringToMB(r, h.name, 32);
        std::memcpy(r + 32, h.start, 4);
        std::memcpy(r + 36, h.end, 4);
        r[40] = h.retain;
        r[41] = h.greeting;
        r[42] = h.option;
        std::memset(r + 43, 0xFF, static_cast<std::size_t>(bcdWidth));
        if (h.option == 2) StringToBCD(r + 43, h.interview, bcdWidth);
        if (h.option == 3) r[43] = static_cast<unsigned char>(h.menu - 1);
        PutLE32(r + 48, (GetLE32(r + 48) & 0xFF000000u) | h.ports);
        PutLE32(r + 52, h.trunks[0]);
        PutLE32(r + 56, h.trunks[1]);
    }
}

bool BuildAdminTable(int layout, Bytes& out) {
    const std::size_t size = adminTableSize(layout);
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0xFF, sizeof *admi);
    admi->version = static_cast<unsigned char>(layout);
    std::memset(admi->reserved, 0, sizeof admi->reserved);
    const vpcodec::AdmiLayout at = vpcodec::AdmiLayoutFor(admi->version);

    PutLE16(admi->image + vpcodec::kAdmiModelCode, kRealisticModelCode);

    // PBX environment: the model's first PBX, the first integration mode.
    CEncoderDecoder codec;
    unsigned char* pbx = admi->image + at.pbx;
    const ORV_TYPE orv = codec.GetSelectedORVFromAdmi(reinterpret_cast<pbxinf*>(pbx), kRealisticModelCode);
    COrvPbxIntegrationRelativeParams relation(static_cast<unsigned char>(orv));
    const unsigned char* pbxVector = relation.GetPBXVector();
    const unsigned char* subVector = relation.GetSubPBXVector();
    if (pbxVector && pbxVector[0] > 0) {
        if (const _PBX_TYPE_CELL* cell = FindPbx(static_cast<PBX_TYPE>(pbxVector[1])))
            pbx[0] = static_cast<unsigned char>(cell->family);
        pbx[1] = subVector && subVector[0] > 0 ? subVector[1] : 0xFF;
    }
    pbx[2] = static_cast<unsigned char>(g_IntegrationModeTable[0].code);
    pbx[228] = 3;   // message waiting lamp retry time
    pbx[229] = 10;  // message waiting lamp interval (min)
    pbx[262] = 1;   // receiving caller ID

    // Security and hardware settings of a new unit; the PBX default values then
    // set the line parameters that depend on the PBX.
    if (!WriteSecurityDefaults(codec, *admi) || !WriteHardwareDefaults(codec, *admi)) return false;
    if (!WritePbxDefaults(codec, *admi)) return false;

    // Time setting: 24-hour clock, no PBX synchronisation, daily hours, no
    // daylight saving.
    unsigned char* time = admi->image + at.timeSetting;
    time[0] = 0;
    time[1] = 0;
    const unsigned char hours[3] = {8, 12, 18};
    for (int i = 0; i < 3; ++i) {
        time[2 + 4 * i] = hours[i];
        time[3 + 4 * i] = 0;
    }

    // Prompt setting: the first language as primary, no further languages;
    // ten guidance slots, the first with language code 0 (the unit's only
    // installed language), each with 12-hour announcements in the first
    // clock form.
    unsigned char* prompt = admi->image + at.promptSetting;
    prompt[0] = 0;
    for (int i = 12; i < 16; ++i) prompt[i] = 3;
    for (int s = 0; s < 10; ++s) {
        unsigned char* slot = prompt + 16 + 32 + 40 * s;
        slot[0] = s == 0 ? 0 : 0xFF;
        slot[1] = 0;
        slot[2] = 0;
        slot[3] = 1;
        slot[4] = 1;
    }

    // Fax management: not automatic, no coverage, no notification.
    unsigned char* fax = admi->image + at.fax;
    fax[0] = 0;
    fax[9] = 30;
    fax[layout == 20 ? 14 : 13] = 0;
    fax[layout == 20 ? 15 : 14] = 0;

    // Transfer to outside: no sequences, the first answer mode.
    unsigned char* outside = admi->image + at.outside;
    outside[48] = 0;
    outside[98] = 0;

    // Caller-ID modify tables: 10 digits, no local area or call codes, no
    // long-distance digits.
    unsigned char* cmt = admi->image + at.callerIdModify;
    cmt[0] = 10;
    for (int index = 0; index < 4; ++index) {
        for (int i = 0; i < 10; ++i) {
            unsigned char* code = cmt + 1 + 160 * index + 16 * i;
            code[6] = 0;
            code[7] = 0;
            code[12] = 0;
        }
        cmt[641 + 8 * index] = 1;
        cmt[647 + 8 * index] = 0;
    }
    admi->image[at.vmMenuPorts] = 4;

    // E-mail integration: off, no server, 10 MB largest message, the usual
    // SMTP and POP3 ports, no authentication.
    unsigned char* email = admi->image + at.email;
    const std::size_t maxLength = layout == 10 ? 225 : 321;
    email[0] = 0;
    email[maxLength] = 10;
    PutLE16(email + maxLength + 1, 25);
    PutLE16(email + maxLength + 3, 110);
    email[maxLength + 5] = 0;    // POP before SMTP
    email[maxLength + 134] = 0;  // SMTP authentication
    email[maxLength + 263] = 0;  // SMTP over SSL
    email[maxLength + 264] = 0;  // POP over SSL
    if (layout == 20) {
        email[193] = 0;  // SMTP server: an empty name
        email[586] = 0;  // POP3 server: an empty name
    }

    // Message waiting notification: the lamp is lit once, not on every
    // message; intercom paging without announcement.
    admi->image[at.mwn + 8] = 0;
    admi->image[at.paging + 35] = 0;

    // The system's numbers within their ranges, at the values of a new unit:
    // message waiting callback numbers of up to 20 digits, 5 s between
    // digits; external delivery 3 retries, 3 and 60 min delays, 3 min
    // messages, 3 messages, 3 min; intercom paging 5 s, one announcement, 2
    // retries; inter-digit time-out 1 s; dialling one digit for an outside
    // line, 20 and 30 s no answer times, pauses of 1 and 3 s; a silence of
    // 10 s, tones of 6 s and calls of 10 min end a call.
    unsigned char* image = admi->image;
    image[at.mwn + 9] = 20;
    image[at.mwn + 34] = 5;
    const unsigned char delivery[6][2] = {{0, 3}, {1, 3}, {2, 60}, {8, 3}, {9, 3}, {10, 3}};
    for (const auto& [offset, value] : delivery) image[at.emd + offset] = value;
    image[at.paging + 32] = 5;
    image[at.paging + 33] = 1;
    image[at.paging + 34] = 2;
    image[at.digitTranslation] = 1;
    unsigned char* dialling = image + at.dialling;
    dialling[0] = 1;
    dialling[1] = 20;
    dialling[2] = 30;
    PutLE16(dialling + 4, 10);  // units of 100 ms
    PutLE16(dialling + 6, 30);
    unsigned char* disconnect = image + at.disconnect;
    PutLE32(disconnect, 10);
    disconnect[4] = 6;
    disconnect[5] = 6;
    disconnect[6] = 10;

    WriteServiceRecords(*admi, layout);

    // Mailbox numbers have three digits.
    if (layout != 20) admi->image[6770] = 3;

    // Service groups: eight groups, every port in the first, no trunk assigned.
    for (int g = 0; g < kServiceGroups; ++g)
        WriteServiceGroup(admi->image + ServiceGroupOffset(layout) + kServiceGroupStride * static_cast<std::size_t>(g),
                          layout);
    std::memset(admi->image + PortGroupsOffset(layout), 0, vpcodec::srvgrp::kPorts);
    std::memset(admi->image + TrunkGroupsOffset(layout), vpcodec::srvgrp::kNone, vpcodec::srvgrp::kTrunks);

    WriteHolidays(admi->image + HolidayOffset(layout), layout);

    out.assign(admi->image, admi->image + size);
    return true;
}

// ------------------------------------------------------------ mailboxes

const char* const kFirstNames[] = {"Anna", "Ben",  "Clara", "David", "Eva",   "Frank", "Greta",
                                   "Hans", "Ines", "Jonas", "Karin", "Lukas", "Maria", "Nils",
                                   "Olga", "Paul", "Rosa",  "Simon", "Tanja", "Uwe"};
const char* const kLastNames[] = {"Adler", "Brandt", "Conrad",  "Dietz",  "Engel",  "Fuchs", "Graf",
                                  "Hahn",  "Imhof",  "Jansen",  "Keller", "Lorenz", "Meyer", "Naumann",
                                  "Otto",  "Peters", "Richter", "Schulz", "Thiel",  "Ulrich"};

// The other mailboxes one mailbox names: its neighbours in the numbering.
std::string NeighbourNumber(int number, int step) {
    const int span = kRealisticMailboxCount;
    return std::to_string(kFirstRealisticMailbox + (number - kFirstRealisticMailbox + step + span) % span);
}

// Incomplete call handling bits: leave a message (0x01), transfer to the
// operator (0x10), return to the top menu (0x20).
constexpr unsigned char kNewMailboxHandling = 0x31;

// A mailbox as the unit holds it after the console wrote it: every field in
// the form the codec gives it, so the record decodes and encodes back to the
// same bytes. Each mailbox has a personal distribution list, notification
// devices and a personal custom service that name its neighbours.
Bytes BuildMailbox(int layout, int number, unsigned char keyLayout) {
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout));
    const bool is20 = layout == 20;
    Bytes r(static_cast<std::size_t>(at.size), 0xFF);
    unsigned char* b = r.data();
    const std::string digits = std::to_string(number);
    const auto [first, last] = RealisticMailboxName(number);
    StringToBCD(b + at.number, digits.c_str(), at.numberWidth);
    StringToBCD(b + at.extension, digits.c_str(), 4);  // the mailbox's own extension
    StringToMB(b + at.firstName, first.c_str(), 20);
    StringToMB(b + at.lastName, last.c_str(), 20);
    b[at.cos] = 0;                  // class of service 1
    b[at.allCalls] = 0;             // all calls transfer off
    b[at.transferSequence] = 0xFE;  // the system's sequence
    b[at.noAnswerTime] = 0;         // the system's no answer time
    b[at.transferStatus] = 0;       // call transfer on
    // Incomplete calls as a new unit's mailbox handles them: nothing that
    // needs a covering extension or a custom service, which it does not name.
    b[at.handlingNoAnswer] = kNewMailboxHandling;
    b[at.handlingBusy] = kNewMailboxHandling;

    // Message waiting notification: the lamp on, beeper entry mode 1, no
    // device notification for unreceived messages; no delays; three devices
    // without numbers, the first used continuously, the others not used.
    unsigned char* mwn = b + at.mwn;
    mwn[0] = 0x03;
    mwn[1] = 0;
    for (int d = 0; d < 3; ++d) {
        unsigned char* dev = mwn + 2 + 94 * d;
        dev[0] = 0;                // notification type 1
        dev[33] = 0;               // device type 1
        dev[34] = d == 0 ? 1 : 0;  // use mode
        dev[35] = 0;               // retries
        dev[36] = 3;               // busy delay (min)
        dev[37] = 60;              // no-answer delay (min)
    }
    std::memset(mwn + 284, 0, 4);

    // External message delivery off, first prompt mode.
    b[at.emd] = 0;
    b[at.emd + 1] = 254;

    // Auto forwarding off, to the next mailbox after 30 seconds, first mode.
    unsigned char* fwd = b + at.autoForward;
    fwd[0] = 0;
    StringToBCD(fwd + (is20 ? 2 : 1), NeighbourNumber(number, 1).c_str(), is20 ? 4 : 3);
    PutLE16(fwd + (is20 ? 6 : 4), 30);
    fwd[is20 ? 1 : 6] = 0;

    // Personal custom service: key 3 to the previous mailbox, key 4 to the
    // next mailbox's extension, the other keys without operation.
    unsigned char* pcs = b + at.customService;
    std::memset(pcs, 0, 8);
    pcs[0] = 1;
    StringToBCD(pcs + 8, NeighbourNumber(number, -1).c_str(), 4);
    pcs[1] = 2;
    StringToBCD(pcs + 12, NeighbourNumber(number, 1).c_str(), 4);
    pcs[104] = 0;

    // Automatic login by extension off, toll saver 1.
    b[at.autoLogin] = 0;
    b[at.autoLogin + 32] = 0;

    // The names' keys for dialling by name.
    CEncoderDecoder codec;
    CParametersNode name;
    name.SetParameterDescriptor(new CParameterDescriptor());
    name.GetParameterDescriptor()->SetValue(first.c_str());
    codec.EncodeDTMFName(b + at.dtmfFirst, &name, 0, keyLayout);
    name.GetParameterDescriptor()->SetValue(last.c_str());
    codec.EncodeDTMFName(b + at.dtmfLast, &name, 0, keyLayout);

    // Personal distribution lists: list 1 holds the two next mailboxes, the
    // others are empty.
    const int stride = is20 ? 194 : 154;
    const int memberWidth = is20 ? 4 : 3;
    unsigned char* lists = b + at.distribution;
    PutLE16(lists, 2);
    for (int n = 0; n < vpcodec::kDistributionLists; ++n) lists[2 + n * stride + 32] = 0;
    StringToMB(lists + 2, "Team", 32);
    lists[2 + 32] = 2;
    StringToBCD(lists + 2 + 33, NeighbourNumber(number, 1).c_str(), memberWidth);
    StringToBCD(lists + 2 + 33 + memberWidth, NeighbourNumber(number, 2).c_str(), memberWidth);
    return r;
}

// ------------------------------------------------------------ classes of service

Bytes BuildClassesOfService() {
    Bytes t(64 * cls_srv_inf::kSize, 0xFF);
    for (int c = 0; c < 64; ++c) {
        unsigned char* r = t.data() + c * cls_srv_inf::kSize;
        namespace cos = vpcodec::cos;
        if (c < 62) StringToMB(r + cos::kName, ("Class of Service " + std::to_string(c + 1)).c_str(), cos::kNameSize);
        PutLE16(r + cos::kGreetingLength, 60);  // personal greeting length (s)
        PutLE16(r + cos::kMaxMessageTime, 60);  // mailbox capacity (min)
        r[cos::kMessageLength] = 3;             // message length (min)
        r[cos::kNewRetention] = 30;             // days
        r[cos::kSavedRetention] = 30;
        r[cos::kRetrievalOrder] = 0;
        r[cos::kPagingGroup] = cos::kAllGroups;
        r[cos::kPromptMode] = cos::kFirstPromptMode;
        r[cos::kCidsForAnnouncement] = 0;
        r[cos::kEnvelope] = 0;
        r[cos::kNewAnnouncement] = 1;
        r[cos::kTotalAnnouncement] = 1;
        r[cos::kOptions] = 0xFF;  // the twenty personal options allowed
        r[cos::kOptions + 1] = 0xFF;
        r[cos::kOptions + 2] = 0x0F;
        r[cos::kCapacityWarning] = 0;
    }
    return t;
}

// ------------------------------------------------------------ groups

std::unique_ptr<_Group> MakeGroup(const char* name, const char* number, int firstMailbox, int count) {
    auto g = std::make_unique<_Group>();
    std::snprintf(g->name, sizeof g->name, "%s", name);
    std::snprintf(g->number, sizeof g->number, "%s", number);
    for (int i = 0; i < count; ++i) {
        CMemberRecord* m = g->members.Add();
        m->mailboxNumber = std::to_string(firstMailbox + i);
        m->extension = m->mailboxNumber;
        const auto [first, last] = RealisticMailboxName(firstMailbox + i);
        m->firstName = first;
        m->lastName = last;
    }
    return g;
}

bool EncodeGroups(int layout, bool mailbox, const GroupList& groups, Bytes& out) {
    const vpcodec::GroupLayout gl =
        mailbox ? vpcodec::MailboxGroupLayout(static_cast<unsigned char>(layout)) : vpcodec::ExtensionGroupLayout();
    const std::size_t size = mailbox && layout != 20 ? kMailboxGroupTable1x : ext_grp_lst_inf::kSize;
    out.assign(size, 0xFF);
    return vpcodec::EncodeGroupTable(out.data(), gl, groups, mailbox, true) == 1;
}

// Mailbox groups of the mailboxes 101-110; extension groups of desks
// 201-210, which no mailbox has (a mailbox's own extension may not be a
// member of an extension group).
bool BuildGroupTable(int layout, bool mailbox, Bytes& out) {
    GroupList groups;
    if (mailbox) {
        groups.push_back(MakeGroup("Sales", "801", 101, 5));
        groups.push_back(MakeGroup("Service", "802", 106, 5));
    } else {
        groups.push_back(MakeGroup("Reception", "811", 201, 5));
        groups.push_back(MakeGroup("Warehouse", "812", 206, 5));
    }
    return EncodeGroups(layout, mailbox, groups, out);
}

// ------------------------------------------------------------ routing, trunks

// One routing entry as the codec walks it: the number, the description and
// the day, night, lunch and break transfer groups, each with the options none,
// custom service menu, extension and mailbox.
struct RouteTarget {
    int option;  // 0 none, 1 menu, 2 extension, 3 mailbox
    const char* value;
};
std::unique_ptr<CParametersTree> RouteEntryTree(const char* number, const char* description,
                                                const RouteTarget (&targets)[4]) {
    auto tree = std::make_unique<CParametersTree>();
    CParametersNode* root = AddGroup(*tree, nullptr);
    AddValue(*tree, root, number);
    AddValue(*tree, root, description);
    for (const RouteTarget& t : targets) {
        CParametersNode* group = AddGroup(*tree, root);
        CParametersNode* first = nullptr;
        for (int o = 0; o < 4; ++o) {
            CParametersNode* option = AddValue(*tree, group, o == t.option ? t.value : "");
            option->GetParameterDescriptor()->SetGenericAttributes(o == 0 ? 0xC : 0x5);
            if (!first) first = option;
        }
        tree->SetRadioCheck(first, t.option);
    }
    return tree;
}

// Caller ID: two callers sent to mailboxes and extensions by time service;
// DID: one number to a custom service menu; PIN: one code to a mailbox.
bool BuildRoutingTables(RealisticUnit& unit) {
    CEncoderDecoder codec;
    CidDidPinList callers, dids, pins;
    auto add = [](CidDidPinList& list, std::unique_ptr<CParametersTree> tree) {
        auto entry = std::make_unique<_CID_DID_PIN>();
        entry->tree = std::move(tree);
        list.push_back(std::move(entry));
    };
    add(callers, RouteEntryTree("0301234567", "Head office", {{3, "101"}, {3, "102"}, {2, "2001"}, {0, ""}}));
    add(callers, RouteEntryTree("0409876543", "Supplier", {{2, "2002"}, {0, ""}, {0, ""}, {3, "103"}}));
    add(dids, RouteEntryTree("5551000", "Sales line", {{1, "3"}, {1, "3"}, {3, "104"}, {3, "104"}}));
    add(pins, RouteEntryTree("4321", "Field staff", {{3, "105"}, {3, "105"}, {3, "105"}, {3, "105"}}));
    Bytes cid(cid_rout_inf::kSize, 0xFF), did(did_rout_inf::kSize, 0xFF), pin(pin_rout_inf::kSize, 0xFF);
    if (codec.EncodeCallerIDRoutingMode(reinterpret_cast<cid_rout_inf*>(cid.data()), callers) != 1 ||
        codec.EncodeDIDRoutingMode(reinterpret_cast<did_rout_inf*>(did.data()), dids) != 1 ||
        codec.EncodePINRoutingMode(reinterpret_cast<pin_rout_inf*>(pin.data()), pins) != 1)
        return false;
    unit.tables.push_back({table::kCallerIdRouting, kNoKey, std::move(cid)});
    unit.tables.push_back({table::kDidRouting, kNoKey, std::move(did)});
    unit.tables.push_back({table::kPinRouting, kNoKey, std::move(pin)});
    return true;
}

// ------------------------------------------------------------ custom services

// One operation slot: a code and its parameter (BCD digits, or for codes 6
// and 14 the index in byte 0; bytes 1-3 then hold what the unit left there).
void PutOperation(unsigned char* slot, unsigned char code, const char* digits = "", int index = -1) {
    slot[0] = code;
    if (index >= 0) {
        slot[1] = static_cast<unsigned char>(index);
        std::memset(slot + 2, 0, 3);
    } else {
        StringToBCD(slot + 1, digits, 4);
    }
}

void PutPosition(unsigned char* record, int32_t x, int32_t y) {
    PutLE32(record + 180, static_cast<uint32_t>(x));
    PutLE32(record + 184, static_cast<uint32_t>(y));
}

// Custom services of every kind, linked to each other, with transfers to
// mailboxes 101-104, extensions and four outside numbers (table 15 entries
// 0-3); bytes the console does not interpret hold values of their own.
void BuildCustomServices(Bytes& services, Bytes& outside) {
    services.assign(kCustomServiceTable, 0xFF);
    outside.assign(kOutsideNumberTable, 0xFF);
    CEncoderDecoder codec;
    const char* numbers[] = {"0049301234567", "9,5551234", "*72#1234", "T0800123456"};
    for (int i = 0; i < 4; ++i) codec.EncodeBCDOutsideNo(outside.data() + 16 * i, numbers[i], 16);
    auto record = [&](int number) { return services.data() + 188 * (number - 1); };

    // 1: the main menu.
    unsigned char* r = record(1);
    r[0] = 0;
    r[1] = 0x01;
    StringToMB(r + 2, "Main menu", 32);
    r[34] = 254;  // the second special prompt mode
    r[35] = 3;
    r[36] = 1;
    r[37] = 6;
    r[38] = 2;
    PutOperation(r + 39, 3);
    const struct {
        unsigned char code;
        const char* digits;
        int index;
    } keys[12] = {{3, "", -1}, {1, "101", -1}, {2, "2001", -1}, {6, "", 1},  {6, "", 2},   {14, "", 0},
                  {6, "", 4},  {7, "", -1},    {14, "", 1},     {0, "", -1}, {19, "", -1}, {0, "", -1}};
    for (int k = 0; k < 12; ++k) {
        unsigned char slot[5];
        PutOperation(slot, keys[k].code, keys[k].digits, keys[k].index);
        r[44 + k] = slot[0];
        std::memcpy(r + 56 + 4 * k, slot + 1, 4);
    }
    std::memset(r + 104, 0x00, 76);
    PutPosition(r, 40, 40);

    // 2: by day of the week.
    r = record(2);
    r[0] = 1;
    r[1] = 0;
    StringToMB(r + 2, "Weekdays", 32);
    for (int d = 0; d < 7; ++d) {
        unsigned char slot[5];
        if (d == 0)
            PutOperation(slot, 6, "", 2);
        else if (d == 6)
            PutOperation(slot, 5);
        else
            PutOperation(slot, 1, "102");
        r[34 + d] = slot[0];
        std::memcpy(r + 41 + 4 * d, slot + 1, 4);
    }
    PutOperation(r + 69, 14, "", 2);
    std::memset(r + 74, 0x5A, 106);
    PutPosition(r, 400, 40);

    // 3: by time of day (periods 3-5 not set).
    r = record(3);
    r[0] = 2;
    StringToMB(r + 2, "Office hours", 32);
    const struct {
        const char* name;
        unsigned char from[2], to[2];
        unsigned char code;
        const char* digits;
        int index;
    } times[2] = {{"Morning", {8, 0}, {12, 0}, 6, "", 0}, {"Afternoon", {13, 0}, {17, 30}, 2, "2002", -1}};
    for (int p = 0; p < 2; ++p) {
        unsigned char* period = r + 34 + 25 * p;
        StringToMB(period, times[p].name, 16);
        std::memcpy(period + 16, times[p].from, 2);
        std::memcpy(period + 18, times[p].to, 2);
        PutOperation(period + 20, times[p].code, times[p].digits, times[p].index);
    }
    for (int p = 2; p < 5; ++p) PutOperation(r + 34 + 25 * p + 20, 0);
    StringToMB(r + 159, "Closed", 16);
    PutOperation(r + 175, 5);
    PutPosition(r, 400, 300);

    // 4: by date, with 29 February.
    r = record(4);
    r[0] = 3;
    StringToMB(r + 2, "Holidays", 32);
    const struct {
        const char* name;
        unsigned char from[2], to[2];
        unsigned char code;
        const char* digits;
        int index;
    } dates[3] = {{"New Year", {1, 1}, {1, 1}, 7, "", -1},
                  {"Leap day", {2, 29}, {2, 29}, 1, "103", -1},
                  {"Christmas", {12, 24}, {12, 26}, 14, "", 3}};
    for (int p = 0; p < 3; ++p) {
        unsigned char* period = r + 34 + 25 * p;
        StringToMB(period, dates[p].name, 16);
        std::memcpy(period + 16, dates[p].from, 2);
        std::memcpy(period + 18, dates[p].to, 2);
        PutOperation(period + 20, dates[p].code, dates[p].digits, dates[p].index);
    }
    for (int p = 3; p < 5; ++p) PutOperation(r + 34 + 25 * p + 20, 0);
    PutOperation(r + 175, 6, "", 1);
    PutPosition(r, 700, 40);

    // 5: a password check.
    r = record(5);
    r[0] = 4;
    StringToMB(r + 2, "Staff line", 32);
    const struct {
        const char* password;
        unsigned char code;
        const char* digits;
    } passwords[5] = {{"1234", 1, "104"}, {"987654321012", 2, "2003"}, {"", 0, ""}, {"", 0, ""}, {"", 0, ""}};
    for (int p = 0; p < 5; ++p) {
        StringToBCD(r + 34 + 17 * p, passwords[p].password, 6);
        std::memset(r + 40 + 17 * p, 0x00, 6);
        PutOperation(r + 46 + 17 * p, passwords[p].code, passwords[p].digits);
    }
    PutOperation(r + 119, 12);
    r[124] = 5;
    PutOperation(r + 125, 3);
    r[130] = 3;
    PutOperation(r + 131, 7);
    r[136] = 2;
    PutPosition(r, 700, 300);

    // 10: a menu with a full 32-character name and everything else unset.
    r = record(10);
    r[0] = 0;
    StringToMB(r + 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
    r[34] = 255;
    r[35] = 1;
    r[36] = 0;
    r[37] = 0;
    r[38] = 5;
    PutOperation(r + 39, 0);
    for (int k = 0; k < 12; ++k) {
        r[44 + k] = 0;
        std::memset(r + 56 + 4 * k, 0xFF, 4);
    }
    PutPosition(r, 40, 600);
}

Bytes BuildTrunkGroups() {
    Bytes t(tgo_grp_tbl::kSize, 0xFF);
    for (int g = 0; g < kTrunkGroupCount; ++g) {
        unsigned char* r = t.data() + g * tgo_inf::kSize;
        r[0] = 0;   // EFA transfer: first choice
        r[1] = 0;   // caller ID callback: first choice
        r[18] = 0;  // caller-ID modify table 1
    }
    return t;
}

Bytes BuildCallerNames() {
    Bytes t(kCallerNameTable, 0xFF);
    PutLE16(t.data(), 0);
    return t;
}

// ------------------------------------------------------------ mailbox writes

std::string NumberOf(const unsigned char* bcd, int width) {
    std::string digits(static_cast<std::size_t>(2 * width + 1), '\0');
    BCDToString(digits.data(), bcd, width);
    return digits.c_str();
}

// The numbers of the manager mailboxes that the system record names: the
// message manager's, then the system manager's (empty without the record).
std::array<std::string, 2> ManagerNumbers(const Unit& unit) {
    const std::optional<Bytes> admin = unit.table(table::kAdmin);
    if (!admin || admin->size() <= 6777) return {};
    return {NumberOf(admin->data() + 6771, 3), NumberOf(admin->data() + 6774, 3)};
}

// The unit keeps its manager mailboxes as the first two records of its whole
// mailbox table, the message manager's first: moves their records there,
// leaving the others in their order.
void PutManagersFirst(Bytes& all, int layout, const std::array<std::string, 2>& managers) {
    const auto& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout));
    const std::size_t size = MailboxRecordSize(layout);
    if (size == 0 || all.size() % size != 0) return;
    Bytes front, rest;
    for (const std::string& manager : managers) {
        if (manager.empty() || (&manager != &managers[0] && manager == managers[0])) continue;
        for (std::size_t off = 0; off < all.size(); off += size)
            if (NumberOf(all.data() + off + at.number, at.numberWidth) == manager) {
                front.insert(front.end(), all.begin() + static_cast<long>(off),
                             all.begin() + static_cast<long>(off + size));
                break;
            }
    }
    if (front.empty()) return;
    for (std::size_t off = 0; off < all.size(); off += size) {
        const std::string number = NumberOf(all.data() + off + at.number, at.numberWidth);
        if (number == managers[0] || number == managers[1]) continue;
        rest.insert(rest.end(), all.begin() + static_cast<long>(off), all.begin() + static_cast<long>(off + size));
    }
    front.insert(front.end(), rest.begin(), rest.end());
    all = std::move(front);
}

// The unit's mailboxes by number, in numeric order (shorter numbers first);
// its whole table holds the manager mailboxes first.
class MailboxStore {
public:
    MailboxStore(int layout, int capacity)
        : m_layout(layout), m_capacity(static_cast<std::size_t>(std::max(capacity, 0))) {}

    void add(const std::string& number, Bytes record) {
        std::lock_guard lk(m_mu);
        m_boxes[Order(number)] = std::move(record);
    }

    // Adds or replaces the mailbox the record holds; with an old number, that
    // mailbox is replaced (renumbered).
    std::optional<uint32_t> store(Unit& unit, const Bytes& record, const std::optional<std::string>& oldNumber) {
        const auto& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(m_layout));
        const std::string number = NumberOf(record.data() + at.number, at.numberWidth);
        if (number.empty()) return err::BadRequest;
        std::lock_guard lk(m_mu);
        std::vector<std::string> gone;
        Bytes restore;
        if (oldNumber && *oldNumber != number) {
            auto old = m_boxes.find(Order(*oldNumber));
            if (old == m_boxes.end()) return kErrNoSuchMailbox;
            restore = std::move(old->second);
            m_boxes.erase(old);
            gone.push_back(*oldNumber);
        }
        if (!m_boxes.count(Order(number)) && m_boxes.size() >= m_capacity) {
            if (!gone.empty()) m_boxes[Order(*oldNumber)] = std::move(restore);
            return kErrMailboxFull;
        }
        m_boxes[Order(number)] = record;
        publish(unit, gone, number);
        return std::nullopt;
    }

    // Publishes every mailbox held (after adds).
    void publishAll(Unit& unit) {
        std::lock_guard lk(m_mu);
        for (const auto& entry : m_boxes) unit.setTable(table::kMailboxes, MailboxKey(entry.first.second), entry.second);
        publish(unit, {}, {});
    }

    // Takes the mailboxes from the unit's tables again (after a restore put
    // other tables in place): one per keyed record of the mailbox table.
    void reload(const Unit& unit) {
        const auto& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(m_layout));
        const std::size_t size = MailboxRecordSize(m_layout);
        std::lock_guard lk(m_mu);
        m_boxes.clear();
        for (const auto& [id, bytes] : unit.tables()) {
            if (id.first != table::kMailboxes || id.second == kNoKey || bytes.size() != size) continue;
            const std::string number = NumberOf(bytes.data() + at.number, at.numberWidth);
            if (!number.empty()) m_boxes[Order(number)] = bytes;
        }
    }

    std::optional<uint32_t> remove(Unit& unit, const std::string& number) {
        std::lock_guard lk(m_mu);
        if (number.empty() || m_boxes.erase(Order(number)) == 0) return kErrNoSuchMailbox;
        publish(unit, {number}, {});
        return std::nullopt;
    }

private:
    using Key = std::pair<std::size_t, std::string>;
    static Key Order(const std::string& number) { return {number.size(), number}; }

    // Keeps the unit's tables in step: the mailboxes removed and the one
    // written, and the whole table.
    void publish(Unit& unit, const std::vector<std::string>& gone, const std::string& written) {
        for (const std::string& n : gone) unit.eraseTable(table::kMailboxes, MailboxKey(n));
        if (!written.empty()) unit.setTable(table::kMailboxes, MailboxKey(written), m_boxes[Order(written)]);
        Bytes all;
        all.reserve(m_boxes.size() * MailboxRecordSize(m_layout));
        for (const auto& entry : m_boxes) all.insert(all.end(), entry.second.begin(), entry.second.end());
        PutManagersFirst(all, m_layout, ManagerNumbers(unit));
        unit.setTable(table::kMailboxes, kNoKey, std::move(all));
    }

    std::mutex m_mu;
    int m_layout;
    std::size_t m_capacity;
    std::map<Key, Bytes> m_boxes;
};

constexpr uint32_t kDeleteMailboxWord = 0x0000FFFE;

void InstallMailboxHandlers(Unit& unit, int layout, std::shared_ptr<MailboxStore> store) {
    const std::size_t recordSize = MailboxRecordSize(layout);
    Handler previousWrite = unit.handler(pa::Write);
    Handler previousChanged = unit.handler(pa::WriteChanged);
    auto passOn = [](const Handler& previous, Session& s, const Packet& p) {
        if (previous)
            previous(s, p);
        else
            s.reply(ap::ReturnNg, {err::UnknownCommand});
    };

    unit.setHandler(pa::Write, [=](Session& s, const Packet& p) {
        auto id = p.word(1), key = p.word(2), size = p.word(3);
        if (!id || *id != table::kMailboxes) return passOn(previousWrite, s, p);
        if (!key || !size) return s.reply(ap::ReturnNg, {err::BadRequest});
        if (*key == kDeleteMailboxWord) {
            if (*size == 0 || *size > 4) return s.reply(ap::ReturnNg, {err::BadSize});
            s.acceptBlock(*size, true, [store](Session& s, const Bytes& b) {
                return store->remove(s.unit(), NumberOf(b.data(), static_cast<int>(b.size())));
            });
            return;
        }
        if (*size != recordSize) return s.reply(ap::ReturnNg, {err::BadSize});
        s.acceptBlock(*size, true,
                      [store](Session& s, const Bytes& b) { return store->store(s.unit(), b, std::nullopt); });
    });

    unit.setHandler(pa::WriteChanged, [=](Session& s, const Packet& p) {
        auto id = p.word(1), old = p.word(2), size = p.word(3);
        if (!id || *id != table::kMailboxes) return passOn(previousChanged, s, p);
        if (!old || !size) return s.reply(ap::ReturnNg, {err::BadRequest});
        if (*size != recordSize) return s.reply(ap::ReturnNg, {err::BadSize});
        // The old number's four BCD bytes come in reverse order.
        const unsigned char bcd[4] = {static_cast<unsigned char>(*old >> 24), static_cast<unsigned char>(*old >> 16),
                                      static_cast<unsigned char>(*old >> 8), static_cast<unsigned char>(*old)};
        const std::string oldNumber = NumberOf(bcd, 4);
        s.acceptBlock(*size, true, [store, oldNumber](Session& s, const Bytes& b) {
            return store->store(s.unit(), b, oldNumber.empty() ? std::nullopt : std::optional<std::string>(oldNumber));
        });
    });
}

}  // namespace

// ------------------------------------------------------------ public


Bytes NewUnitMailbox(int layout, const std::string& number, const std::string& firstName, const std::string& lastName) {
    if (!KnownLayout(layout)) return {};
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout));
    Bytes r(static_cast<std::size_t>(at.size), 0xFF);
    if (!number.empty()) {
        StringToBCD(r.data() + at.number, number.c_str(), at.numberWidth);
        StringToBCD(r.data() + at.extension, number.c_str(), 4);  // the mailbox's own extension
        StringToMB(r.data() + at.firstName, firstName.c_str(), 20);
        StringToMB(r.data() + at.lastName, lastName.c_str(), 20);
    }
    r[static_cast<std::size_t>(at.cos)] = 0;                  // class of service 1
    r[static_cast<std::size_t>(at.allCalls)] = 0;             // all calls transfer off
    r[static_cast<std::size_t>(at.transferSequence)] = 0xFE;  // the system's sequence
    r[static_cast<std::size_t>(at.noAnswerTime)] = 0;         // the system's no answer time
    r[static_cast<std::size_t>(at.transferStatus)] = 0;       // call transfer on
    // An incomplete call (no answer, busy) lets the caller leave a message,
    // transfer to the operator or return to the top menu; a covering
    // extension and a custom service stay off until the mailbox names one.
    r[static_cast<std::size_t>(at.handlingNoAnswer)] = kNewMailboxHandling;
    r[static_cast<std::size_t>(at.handlingBusy)] = kNewMailboxHandling;
    return r;
}

bool BuildEmptyGroupTable(int layout, bool mailbox, Bytes& out) {
    if (!KnownLayout(layout)) return false;
    return EncodeGroups(layout, mailbox, GroupList{}, out);
}

std::vector<PbxDefaultValue> PbxDefaultValues() {
    std::vector<PbxDefaultValue> rows;
    auto text = [&rows](std::string v) { rows.push_back({std::move(v), -1}); };
    for (int i = 0; i < 4; ++i) text("100");                      // operator extension, day/night/lunch/break
    text("3");                                                    // maximum extension number length
    for (int n = 1; n <= 24; ++n) text(std::to_string(200 + n));  // VPS ports 201-224
    text("5");                                                    // call waiting sequence
    for (int n = 1; n <= 33; ++n) text("");                       // paging codes of groups 1-32 and of all groups
    for (int n = 0; n < 3; ++n) text("");                         // EFA transfer and its reconnect sequences
    rows.push_back({"", 1});                                      // flash time: second choice
    text("2000");                                                 // maximum time to wait for dial tone (ms)
    rows.push_back({"", 0});                                      // dial start mode: first choice
    text("500");                                                  // off hook delay (ms)
    for (int n = 0; n < 3; ++n) text("-10");                      // beep tone amplitudes (dBm)
    text("-6");                                                   // DTMF output amplitude (dBm)
    text("0");                                                    // gain for input signal (dB)
    text("0");                                                    // gain for output signal (dB)
    text("-20");                                                  // AGC optimum level
    text("-30");                                                  // AGC minimum level
    text("1");                                                    // AGC noise suppression
    text("1");                                                    // AGC N coefficient for gain down (1-3)
    text("2");                                                    // AGC N coefficient for gain up
    text("5");                                                    // waiting time for receiving caller ID (s)
    return rows;
}

const Bytes* RealisticUnit::find(uint32_t id, uint32_t key) const {
    for (const UnitTable& t : tables)
        if (t.id == id && t.key == key) return &t.bytes;
    return nullptr;
}

std::size_t MailboxRecordSize(int layout) {
    if (!KnownLayout(layout)) return 0;
    return static_cast<std::size_t>(vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout)).size);
}

uint32_t MailboxKey(const std::string& number) {
    unsigned char bytes[4];
    StringToBCD(bytes, number.c_str(), 4);
    return GetLE32(bytes);
}

Bytes BuildFullMailboxTable(int layout, int count) {
    Bytes all;
    if (!KnownLayout(layout) || count < 0) return all;
    Bytes admin;
    if (!BuildAdminTable(layout, admin)) return all;
    const unsigned char keyLayout = admin[vpcodec::KeyLayoutOffset(static_cast<unsigned char>(layout))];
    for (int n = kFirstRealisticMailbox; n < kFirstRealisticMailbox + count; ++n) {
        const Bytes record = BuildMailbox(layout, n, keyLayout);
        all.insert(all.end(), record.begin(), record.end());
    }
    return all;
}

std::pair<std::string, std::string> RealisticMailboxName(int number) {
    const int i = ((number - kFirstRealisticMailbox) % 20 + 20) % 20;
    return {kFirstNames[i], kLastNames[i]};
}

std::vector<KeyedRecord> KeyedAdminRecords(int layout) {
    if (!KnownLayout(layout)) return {};
    const vpcodec::AdmiLayout at = vpcodec::AdmiLayoutFor(static_cast<unsigned char>(layout));
    std::vector<KeyedRecord> keys = {
        {table::kAdmin, 1, 2},
        {table::kAdmin, 2, 38},
        {table::kAdmin, 3, ServiceGroupOffset(layout)},
        {table::kAdmin, 4, PortGroupsOffset(layout)},
        {table::kAdmin, 5, TrunkGroupsOffset(layout)},
        {table::kAdmin, 6, at.automatedAttendant},
        {table::kAdmin, 7, at.rotary},
        {table::kAdmin, 8, at.nameEntry},
        {table::kAdmin, 9, HolidayOffset(layout)},
        {table::kAdmin, 10, at.timeSetting},
        {table::kAdmin, 11, at.promptSetting},
        {table::kAdmin, 12, at.pbx},
        {table::kAdmin, 13, at.inband},
        {table::kAdmin, 14, at.digitTranslation},
        {table::kAdmin, 15, at.dialling},
        {table::kAdmin, 16, at.mwn},
        {table::kAdmin, 17, at.emd},
        {table::kAdmin, 18, at.paging},
        {table::kAdmin, 19, at.fax},
        {table::kAdmin, 20, at.disconnect},
        {table::kAdmin, 21, at.callerIdModify},
        {table::kAdmin, 22, at.vmMenuPorts},
        {table::kAdmin, 23, at.email},
        {table::kAdmin, 24, at.global},
        {table::kAdmin, 25, at.ports},
        {table::kAdmin, 29, at.outside},
    };
    if (layout != 20) {
        keys.push_back({table::kAdmin, 26, 6770});  // system initialisation record
        keys.push_back({table::kAdmin, 27, 6778});  // maintenance record
    }
    return keys;
}

RealisticUnit BuildRealisticUnit(int layout) {
    RealisticUnit unit;
    if (!KnownLayout(layout)) return unit;
    unit.layout = layout;

    Bytes admin;
    if (!BuildAdminTable(layout, admin)) return RealisticUnit{};
    unit.tables.push_back({table::kAdmin, kNoKey, std::move(admin)});

    const unsigned char keyLayout =
        unit.tables.front().bytes[vpcodec::KeyLayoutOffset(static_cast<unsigned char>(layout))];
    Bytes all;
    for (int n = kFirstRealisticMailbox; n < kFirstRealisticMailbox + kRealisticMailboxCount; ++n) {
        Bytes record = BuildMailbox(layout, n, keyLayout);
        all.insert(all.end(), record.begin(), record.end());
        unit.tables.push_back({table::kMailboxes, MailboxKey(std::to_string(n)), std::move(record)});
    }
    unit.tables.push_back({table::kMailboxes, kNoKey, std::move(all)});

    unit.tables.push_back({table::kClassesOfService, kNoKey, BuildClassesOfService()});

    Bytes mailboxGroups, extensionGroups;
    if (!BuildGroupTable(layout, true, mailboxGroups) || !BuildGroupTable(layout, false, extensionGroups))
        return RealisticUnit{};
    unit.tables.push_back({table::kMailboxGroups, kNoKey, std::move(mailboxGroups)});
    unit.tables.push_back({table::kExtensionGroups, kNoKey, std::move(extensionGroups)});

    Bytes customServices, outsideNumbers;
    BuildCustomServices(customServices, outsideNumbers);
    unit.tables.push_back({table::kCustomServices, kNoKey, std::move(customServices)});
    if (!BuildRoutingTables(unit)) return RealisticUnit{};
    unit.tables.push_back({table::kCallerNames, kNoKey, BuildCallerNames()});
    unit.tables.push_back({table::kTrunkGroups, kNoKey, BuildTrunkGroups()});
    unit.tables.push_back({table::kOutsideNumbers, kNoKey, std::move(outsideNumbers)});

    unit.keyed = KeyedAdminRecords(layout);
    return unit;
}

bool GiveManagerMailboxes(Unit& unit, int layout, const std::string& messageManager, const std::string& systemManager) {
    const auto& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout));
    const size_t size = MailboxRecordSize(layout);
    Unit::TableMap mailboxes = unit.tablesOf(table::kMailboxes);
    Bytes& all = mailboxes[{table::kMailboxes, kNoKey}];
    const std::pair<const std::string*, uint8_t> managers[] = {{&messageManager, 62}, {&systemManager, 63}};
    for (const auto& [number, cos] : managers) {
        const auto found = mailboxes.find({table::kMailboxes, MailboxKey(*number)});
        if (found == mailboxes.end() || found->second.size() != size) return false;
        Bytes& one = found->second;
        one[static_cast<size_t>(at.cos)] = cos;
        for (size_t off = 0; off + size <= all.size(); off += size)
            if (std::equal(one.begin() + at.number, one.begin() + at.number + at.numberWidth,
                           all.begin() + static_cast<long>(off) + at.number))
                std::copy(one.begin(), one.end(), all.begin() + static_cast<long>(off));
    }
    Bytes admin = unit.table(table::kAdmin).value_or(Bytes{});
    if (admin.size() <= 6777) return false;
    PutManagersFirst(all, layout, {messageManager, systemManager});
    // Put in place as a restore is, so the unit's own view of its mailboxes
    // (which rebuilds the whole table at each mailbox write) holds them too.
    unit.replaceTables(std::move(mailboxes), [](uint32_t id) { return id == table::kMailboxes; });
    StringToBCD(admin.data() + 6771, messageManager.c_str(), 3);
    StringToBCD(admin.data() + 6774, systemManager.c_str(), 3);
    unit.setTable(table::kAdmin, kNoKey, admin);
    return true;
}

bool LoadRealisticUnit(Unit& unit, int layout, int mailboxCapacity, const std::vector<Bytes>& extraMailboxes) {
    if (layout == 0) layout = unit.config().layout;
    RealisticUnit built = BuildRealisticUnit(layout);
    if (built.tables.empty()) return false;
    for (const UnitTable& t : built.tables) unit.eraseTable(t.id, t.key);
    for (const KeyedRecord& k : built.keyed) unit.mapKeyedRecord(k.id, k.key, k.offset);
    auto store = std::make_shared<MailboxStore>(layout, mailboxCapacity);
    for (UnitTable& t : built.tables) {
        if (t.id == table::kMailboxes && t.key != kNoKey) {
            const auto& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout));
            store->add(NumberOf(t.bytes.data() + at.number, at.numberWidth), t.bytes);
        }
        unit.setTable(t.id, t.key, std::move(t.bytes));
    }
    if (!extraMailboxes.empty()) {
        const auto& at = vpcodec::MailboxLayoutFor(static_cast<unsigned char>(layout));
        for (const Bytes& record : extraMailboxes) {
            if (record.size() != MailboxRecordSize(layout)) return false;
            store->add(NumberOf(record.data() + at.number, at.numberWidth), record);
        }
        store->publishAll(unit);
    }
    unit.onTablesReplaced([store](Unit& u) { store->reload(u); });
    InstallMailboxHandlers(unit, layout, std::move(store));
    return true;
}

}  // namespace unitsim
