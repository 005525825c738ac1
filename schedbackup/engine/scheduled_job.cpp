/*
 * Turns a schedule record into a job and the job into the ordered list of items a run asks the
 * unit for. The two public makers differ in the model they pass to MakeJob, which copies the
 * record and drops selections the smaller model lacks. JobItems then walks the selection bytes and
 * both mailbox lists, and ItemNumber gives each item its number.
 */
#include "schedbackup/engine/scheduled_job.h"

namespace tressavel {

namespace {

// Selection bytes, as offsets from record byte 1049.
constexpr size_t kPrograms1 = 0, kPrograms2 = 1, kSystemParameters = 2, kInstalledGate = 3, kInstalledFirst = 4,
                 kSystemPromptsFirst = 14, kMailboxPromptsFirst = 23, kMailboxMessages = 29;
// The installed prompts a job of each model keeps.
constexpr size_t kInstalled200 = 10, kInstalled50 = 3;

// The system prompts' items in walk order (record bytes 1063 to 1070).
constexpr int32_t kSystemPromptItems[] = {4, 0, 3, 5, 7, 1, 2, 6};
// The mailbox prompts' items in walk order (record bytes 1072 to 1077).
constexpr int32_t kMailboxPromptItems[] = {130, 131, 134, 132, 133, 135};

ScheduledJob MakeJob(const ScheduleRecord& record, int model) {
    ScheduledJob job;
    job.model = model;
    job.folder = record.folder;
    job.word1 = record.word1;
    job.word2 = record.word2;
    job.selection = record.flags;
    // Offsets 7 to 13 are cleared, so only the three installed prompts at offsets 4 to 6 can stay
    // selected.
    if (model == kModel50Unit)
        for (size_t i = kInstalledFirst + kInstalled50; i < kInstalledFirst + kInstalled200; ++i) job.selection[i] = 0;
    job.listA = record.listA;
    job.listB = record.listB;
    job.runName = record.name;
    return job;
}

}  // namespace

ScheduledJob MakeScheduledJob200(const ScheduleRecord& record) {
    return MakeJob(record, kModel200Unit);
}

ScheduledJob MakeScheduledJob50(const ScheduleRecord& record) {
    return MakeJob(record, kModel50Unit);
}

int ItemNumber(int32_t kind, int32_t item) {
    switch (kind) {
        case 1:
            return item == 1 || item == 2 ? item : 0;
        case 2:
            return 3;
        case 3:
            // Installed prompts map straight across: item 16 gives 4 and item 25 gives 13.
            if (item >= 16 && item <= 25) return 4 + (item - 16);
            // Numbers follow the position in the walk table, not the item value: item 5 stands at
            // index 3 and gives 17. Reordering the table would renumber the items.
            for (int i = 0; i < 8; ++i)
                if (kSystemPromptItems[i] == item) return 14 + i;
            return 0;
        case 4:
            // The same rule from 22 on: item 134 stands at index 2 and gives 24.
            for (int i = 0; i < 6; ++i)
                if (kMailboxPromptItems[i] == item) return 22 + i;
            return 0;
        case 5:
            return 28;
        default:
            return 0;
    }
}

std::vector<JobItem> JobItems(const ScheduledJob& job) {
    std::vector<JobItem> out;
    const auto& s = job.selection;
    auto add = [&](int32_t kind, int32_t item, std::string mailbox = {}) {
        out.push_back({kind, item, std::move(mailbox), ItemNumber(kind, item)});
    };
    if (s[kPrograms1]) add(1, 1);
    if (s[kPrograms2]) add(1, 2);
    if (s[kSystemParameters]) add(2, kNoItem);
    // With the group byte zero, the installed prompts are skipped even where their own bytes are
    // set.
    if (s[kInstalledGate]) {
        const size_t count = job.model == kModel50Unit ? kInstalled50 : kInstalled200;
        for (size_t i = 0; i < count; ++i)
            if (s[kInstalledFirst + i]) add(3, static_cast<int32_t>(16 + i));
    }
    for (size_t i = 0; i < 8; ++i)
        if (s[kSystemPromptsFirst + i]) add(3, kSystemPromptItems[i]);
    for (const std::string& mailbox : job.listA)
        for (size_t i = 0; i < 6; ++i)
            if (s[kMailboxPromptsFirst + i]) add(4, kMailboxPromptItems[i], mailbox);
    // Every mailbox here yields number 28, so only the mailbox field tells these items apart.
    if (s[kMailboxMessages])
        for (const std::string& mailbox : job.listB) add(5, kNoItem, mailbox);
    return out;
}

}  // namespace tressavel
