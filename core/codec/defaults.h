// System caller-name announcements, the automatic-configuration record, the
// system trace settings, and the PBX default values that the client writes into
// the administration table from a flat list and reads back into its hardware tree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/codec/records.h"

// The unit's caller-name table (table 9, 12002 bytes): a u16 count, then 200
// entries of 60 bytes; an entry begins with the 10-byte BCD number and the
// 20-byte name (sys_cid_name), and its last 30 bytes are not coded.
VM_RECORD(sys_cid_name, 30);  // 10-byte BCD number, 20-byte name
VM_RECORD(sys_cid_name_inf, 2 + 200 * 60);
// One record of the unit's automatic-configuration list (records of 14 bytes
// one after another): a 4-byte BCD extension, then a 10-byte text field.
VM_RECORD(pc_admi_autoconf, 14);
VM_RECORD(pc_admi_autoconf_11, 14);
VM_RECORD(sys_trace_inf, 12);

struct _SysCallerNameAnnouncement {
    char number[21] = {};
    char name[21] = {};
    int32_t slot = -1;  // the entry of the table the item occupies, 0-199
    int32_t value = 0;
};
using CallerNameList = std::vector<std::unique_ptr<_SysCallerNameAnnouncement>>;

struct SystemTraceSettings {
    struct Trace {
        int32_t switches[7] = {};  // 1 = on
        int32_t reserved[2] = {};
        int32_t enabled = 0;
        std::vector<int> ports;  // 24 flags, 1 = traced
    };
    int32_t reserved = 0;
    Trace trace[2];
};

namespace vpcodec {
constexpr int kCallerNameEntries = 200;
constexpr std::size_t kCallerNameEntrySize = 60;
// The entry of a slot (0-199) of the caller-name table.
inline sys_cid_name* CallerNameEntry(sys_cid_name_inf* table, int slot) {
    return reinterpret_cast<sys_cid_name*>(table->data + 2 + kCallerNameEntrySize * static_cast<std::size_t>(slot));
}
constexpr int kDefaultRows = 82;
}  // namespace vpcodec
