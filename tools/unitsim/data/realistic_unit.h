// A full, realistic unit for the simulator: every table the console reads,
// built with the table codec's own record layouts and default encoders, so
// the console and the tests see data that decodes like a real unit's.
//
// Only this library links the core library; the simulator's protocol code
// (unitsim_core) stays independent of it.
//
// Tables (id, key) and what they hold:
//   (0, -)   administration table, adminTableSize(layout) bytes: model code 3,
//            the PBX default values below, PBX family and integration mode of
//            the model's first PBX, daily hours 8:00/12:00/18:00, no daylight
//            saving, the service groups (keys 3, 4, 5, see below), three
//            holidays (key 9: slots 0, 2 with 29 February, and 5); the
//            security records and the global and port line parameters of a
//            new unit (the console's default values; no administrator or
//            manager passwords, new mailboxes get the fixed password 5937),
//            the line parameters that the PBX default values set excepted.
//   (1, -)   the mailboxes set, one record after the other (1,536 bytes each in
//            layouts 1.0/1.1, 1,704 in 2.0), in number order; the unit has room
//            for kMailboxCapacity mailboxes. Every record is in the form the
//            codec writes (it decodes and encodes back unchanged): a personal
//            distribution list, notification devices, auto forwarding and a
//            personal custom service naming neighbouring mailboxes.
//   (1, k)   one mailbox; k is the number's 4-byte packed BCD as a little-endian
//            word, as a READ of one mailbox sends it (MailboxKey).
//   (2, -)   64 classes of service of 64 bytes.
//   (3, -)   mailbox groups (6,722 bytes in 1.x, 8,742 in 2.0).
//   (4, -)   extension groups (8,742 bytes).
//   (5, -)   custom services, 18,800 bytes: services 1-5 of every kind
//            (menu, day of week, time of day, date with 29 February,
//            password) linked to each other, and 10, a menu with a full
//            name; the other records free (0xFF).
//   (6..8,-) caller-ID, DID and PIN routing: two caller-ID entries, one DID
//            entry, one PIN entry, each sending calls to mailboxes,
//            extensions or a custom service menu; the other records free.
//   (9, -)   system caller-name announcements: 12,002 bytes (the codec's
//            6,002-byte record, count 0, then unused space).
//   (14, -)  64 trunk groups of 20 bytes.
//   (15, -)  outside numbers, 2,048 bytes: entries 0-3 used by services 1, 2, 4.
//
// Service groups live in the administration table as keys 3 (8 records of 192
// bytes), 4 (group of each of the 24 ports) and 5 (group of each of the 64
// trunks). Layouts 1.0/1.1 place them at 52, 1588 and 1612. Layout 2.0 has no
// room there; this unit places them after the port records, at 5640, 7176 and
// 7200 (kServiceGroupOffset20 and following).
//
// Keyed writes of table 0 (the key parameter of a WRITE) patch the whole
// table at the key's offset (KeyedAdminRecords), so a later READ of table 0
// returns what was written.
//
// LoadRealisticUnit also makes the unit keep its mailboxes as a real one does
// (the generic table write would replace the whole table 1 by one record):
//   WRITE {1, 0xFFFFFFFF, record size}: adds or replaces the mailbox whose
//     number the record holds;
//   WRITE {1, 0x0000FFFE, n}: deletes the mailbox whose packed BCD number the
//     n bytes hold;
//   WRITE_CHANGED {1, old mailbox word, record size}: replaces the mailbox of
//     the old number (its 4 BCD bytes in reverse order) by the record.
// Each keeps (1, number key) and the whole table (1, -) in step. A record of
// another size is refused with err::BadSize, a new mailbox beyond
// capacity with kErrMailboxFull, a deletion of an unknown number with
// kErrNoSuchMailbox. Writes of other tables go to the handler installed before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/unitsim/unit.h"

namespace unitsim {

constexpr int kMailboxCapacity = 1024;
constexpr int kRealisticMailboxCount = 20;  // mailboxes 101 to 120
constexpr int kFirstRealisticMailbox = 101;
constexpr uint16_t kRealisticModelCode = 3;

// Error words of refused mailbox writes.
constexpr uint32_t kErrMailboxFull = 20;
constexpr uint32_t kErrNoSuchMailbox = 21;

constexpr int kServiceGroups = 8;
constexpr std::size_t kServiceGroupStride = 192;
constexpr std::size_t kServiceGroupOffset1x = 52, kPortGroupsOffset1x = 1588, kTrunkGroupsOffset1x = 1612;
constexpr std::size_t kServiceGroupOffset20 = 5640, kPortGroupsOffset20 = 7176, kTrunkGroupsOffset20 = 7200;
// Holidays (key 9, 20 records of 68 bytes): at 1964 in layouts 1.0/1.1; after
// the trunk assignments, at 7264, in layout 2.0.
constexpr std::size_t kHolidayOffset1x = 1964, kHolidayOffset20 = 7264;

// Unit table ids.
namespace table {
constexpr uint32_t kAdmin = 0, kMailboxes = 1, kClassesOfService = 2, kMailboxGroups = 3, kExtensionGroups = 4,
                   kCustomServices = 5, kCallerIdRouting = 6, kDidRouting = 7, kPinRouting = 8, kCallerNames = 9,
                   kTrunkGroups = 14, kOutsideNumbers = 15;
}  // namespace table

struct UnitTable {
    uint32_t id = 0;
    uint32_t key = kNoKey;
    Bytes bytes;
};

// A keyed sub-record of a whole table: a write of (id, key) lands at offset.
struct KeyedRecord {
    uint32_t id = 0;
    uint32_t key = 0;
    std::size_t offset = 0;
};

struct RealisticUnit {
    int layout = 0;
    std::vector<UnitTable> tables;
    std::vector<KeyedRecord> keyed;

    // The table (id, key), or null.
    const Bytes* find(uint32_t id, uint32_t key = kNoKey) const;
};

// Size of one mailbox record in a layout (0 for an unknown layout).
std::size_t MailboxRecordSize(int layout);
// The key word of one mailbox: its number in 4 packed BCD bytes, little-endian.
uint32_t MailboxKey(const std::string& number);
// The mailbox table of a full unit: `count` mailboxes from 101 on, built as
// the realistic unit's (empty for an unknown layout).
Bytes BuildFullMailboxTable(int layout, int count);
// Name of the realistic mailbox with this number (first name, last name).
std::pair<std::string, std::string> RealisticMailboxName(int number);

// The offsets of the administration table's keyed records in a layout.
std::vector<KeyedRecord> KeyedAdminRecords(int layout);

// One PBX default value of a new unit: a text, or the index of the chosen
// entry of a choice row (the flash time, row 67, and the dial start mode, row 69).
struct PbxDefaultValue {
    std::string text;
    int choice = -1;
};
// The PBX default values of a new unit, rows 1 to 82 of the default parameters
// tree in the codec's order: operator extension 100 for the four operator
// services, extensions of 3 digits, VPS ports 201 to 224, call waiting "5", no
// paging codes or EFA sequences, flash time 300 ms, dial tone wait 2000 ms,
// dial start on dial tone, off-hook delay 500 ms, beep tones -10 dBm, DTMF
// -6 dBm, gains 0 dB, AGC -20/-30 dBm, noise suppression 1, N coefficients 1
// and 2, caller-ID wait 5 s.
std::vector<PbxDefaultValue> PbxDefaultValues();

// A mailbox record of a new unit: the number (also its own extension), the
// names, class of service 1 and the system's transfer settings. An empty number
// gives the template record of new mailboxes: the same settings, no number and
// no names. Empty for an unknown layout.
Bytes NewUnitMailbox(int layout, const std::string& number, const std::string& firstName, const std::string& lastName);
// The mailbox (or extension) group table of a new unit: no groups.
bool BuildEmptyGroupTable(int layout, bool mailbox, Bytes& out);

// Builds every table of the unit; an unknown layout gives no tables.
RealisticUnit BuildRealisticUnit(int layout);

// Replaces the unit's tables by the realistic unit of its layout (or of the
// given layout when not 0), maps the keyed records and installs the mailbox
// write handlers, which hold at most `mailboxCapacity` mailboxes. False for an
// unknown layout (the unit is left as it was). `extraMailboxes`: records the
// unit holds besides its own, as they are (for instance in the form a new
// unit stores, NewUnitMailbox).
bool LoadRealisticUnit(Unit& unit, int layout = 0, int mailboxCapacity = kMailboxCapacity,
                       const std::vector<Bytes>& extraMailboxes = {});

// Makes two of the loaded unit's mailboxes its manager mailboxes: classes of
// service 63 and 64 (stored 62 and 63) in the keyed records and in the whole
// table, and their numbers in the system record (message manager, system
// manager). False when a mailbox or the administration table is missing.
bool GiveManagerMailboxes(Unit& unit, int layout, const std::string& messageManager = "119",
                          const std::string& systemManager = "120");

}  // namespace unitsim
