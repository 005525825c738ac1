// The device table shared by every process that loads the USB access
// library: a per-user file (mode 0600) mapped into each process, guarded by
// a process-shared robust mutex that lives in the file. A process that dies
// holding the mutex leaves it to the next one (as an abandoned mutex); a
// process that dies holding entries is recognised by its process id and
// start time, so a reused process id does not keep them.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace qmhmxusb {

constexpr int kEntries = 128;  // entry 0 is never used: handles 1-127
constexpr size_t kText = 128;  // 127 characters and a zero

struct SharedEntry {
    uint32_t number;
    uint32_t owner;       // process id
    uint64_t ownerStart;  // the owner's start time, in clock ticks after boot
    char hardwareId[kText];
    char manufacturer[kText];
    char unitName[kText];
    char interfacePath[kText];
};

struct SharedTable {
    uint32_t magic;
    uint32_t size;
    pthread_mutex_t mutex;
    int32_t inUseCount;
    uint32_t processes;
    uint32_t platform;  // always 0 here
    uint8_t inUse[kEntries];
    SharedEntry entries[kEntries];
};

// Copies at most 127 bytes and a zero into a text field.
void SetText(char (&field)[kText], const std::string& value);

// The start time of a process, 0 when it does not exist.
uint64_t ProcessStartTime(pid_t pid);

class DeviceTable {
public:
    // The table file `path`, or the default file in the user's runtime
    // folder, mapped (and created) when the table is first used; Valid()
    // tells whether that worked.
    explicit DeviceTable(const std::string& path = std::string());
    ~DeviceTable();
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    bool Valid() const { return Map() != nullptr; }
    SharedTable* operator->() const { return Map(); }

    // Takes the mutex; a mutex whose holder died counts as taken.
    bool Lock();
    void Unlock();

    // Whether the entry's recorded owner still runs.
    bool Live(int index) const;
    // Frees a used entry whose owner is gone; true when it did.
    bool FreeIfStale(int index);
    // Marks the entry used by this process / free again.
    void Claim(int index);
    void Free(int index);

    static std::string DefaultPath();

private:
    SharedTable* Map() const;
    static SharedTable* Open(const std::string& path);

    std::string m_path;
    mutable std::once_flag m_mapped;
    mutable SharedTable* m_table = nullptr;
};

}  // namespace qmhmxusb
