// System caller-name announcements, the automatic-configuration record, the
// system trace settings, and the PBX default values that the client writes into
// the administration table from a flat list and reads back into its hardware tree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/codec/records.h"

VM_RECORD(sys_cid_name, 30);  // 10-byte BCD number, 20-byte name
VM_RECORD(sys_cid_name_inf, 2 + 200 * 30);
VM_RECORD(pc_admi_autoconf, 24);  // 4-byte BCD extension, then a text field
VM_RECORD(pc_admi_autoconf_11, 24);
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
constexpr int kDefaultRows = 82;
}  // namespace vpcodec
