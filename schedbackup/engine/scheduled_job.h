// What a due schedule backs up: the job of its unit model, built from its
// record, and the items a run asks the unit for, in the fixed walk order.
#pragma once

#include "schedbackup/engine/schedule_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tressavel {

inline constexpr int kModel50Unit = 1;
inline constexpr int kModel200Unit = 2;

struct ScheduledJob {
    int model = kModel200Unit;
    std::string folder;
    int32_t word1 = 0, word2 = 0;
    // Record bytes 1049 to 1078 (non-zero = selected); the 50 model's job
    // keeps none of bytes 1056 to 1062 (its installed prompts are three).
    std::array<uint8_t, 30> selection{};
    std::vector<std::string> listA, listB;
    // The schedule's name: the run name of its history records.
    std::string runName;
};

ScheduledJob MakeScheduledJob200(const ScheduleRecord& record);
ScheduledJob MakeScheduledJob50(const ScheduleRecord& record);

// "No item".
inline constexpr int32_t kNoItem = -1;

struct JobItem {
    int32_t kind = 0;
    int32_t item = kNoItem;
    std::string mailbox;  // empty for kinds 1 to 3
    int number = 0;       // 1 to 28: names the item's file and history texts
    bool operator==(const JobItem&) const = default;
};

// The selected items in walk order: programs, system parameters, the
// installed prompts (only when their group byte is set), the system prompts,
// for each mailbox of list A its selected prompts, and for each mailbox of
// list B its messages.
std::vector<JobItem> JobItems(const ScheduledJob& job);
// The item number of (kind, item); 0 when the pair is not a backup item.
int ItemNumber(int32_t kind, int32_t item);

}  // namespace tressavel
