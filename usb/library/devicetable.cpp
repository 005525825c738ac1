/*
 * Keeps track of which process holds which device entry, in a file mapped by all processes of one
 * user. The first use of a DeviceTable maps the file through Map and Open, where a file lock keeps
 * two processes from setting it up at once. After that the mutex inside the table guards the
 * entries. FreeIfStale, Claim and Free do not take it themselves, so the caller holds Lock across
 * a check and the change that follows from it.
 */
#include "usb/library/devicetable.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qmhmxusb {

namespace {
constexpr uint32_t kMagic = 0x51485542;  // "QHUB"
}

// Longer text is cut to 127 bytes. The rest of the field is zeroed, so nothing of an earlier,
// longer text remains.
void SetText(char (&field)[kText], const std::string& value) {
    const size_t n = std::min(value.size(), kText - 1);
    std::memcpy(field, value.data(), n);
    std::memset(field + n, 0, kText - n);
}

uint64_t ProcessStartTime(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return 0;
    // The command name may hold spaces and parentheses: count from the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // Skips the parenthesis and the space after it, so the first word read is field 3.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Field 3 (state) comes first; the start time is field 22.
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

std::string DeviceTable::DefaultPath() {
    return platform::joinPath(platform::runtimeDir(), "qmhmxusb.table");
}

DeviceTable::DeviceTable(const std::string& path) : m_path(path) {}

// Open is tried once per object; after a failure each later call returns null as well.
SharedTable* DeviceTable::Map() const {
    std::call_once(m_mapped, [this] {
        const std::string path = m_path.empty() ? DefaultPath() : m_path;
        m_table = Open(path);
    });
    return m_table;
}

SharedTable* DeviceTable::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Only a regular file of this user's is trusted with the table.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || ::fchmod(fd, 0600) != 0 ||
        ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return nullptr;
    }
    ::fstat(fd, &st);
    // The size is read again under the file lock, because the process that held the lock before
    // may have just created the table.
    bool fresh = static_cast<size_t>(st.st_size) != sizeof(SharedTable);
    if (fresh && (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, sizeof(SharedTable)) != 0)) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return nullptr;
    }
    void* map = ::mmap(nullptr, sizeof(SharedTable), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return nullptr;
    }
    auto* table = static_cast<SharedTable*>(map);
    if (fresh || table->magic != kMagic || table->size != sizeof(SharedTable)) {
        std::memset(table, 0, sizeof(SharedTable));
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        // With a robust mutex, the next locker gets EOWNERDEAD when the holder has died, instead
        // of waiting for good.
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&table->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        for (int i = 0; i < kEntries; ++i) table->entries[i].number = static_cast<uint32_t>(i);
        table->size = sizeof(SharedTable);
        // Written last: if a process dies during the setup, the magic is still 0 and the next one
        // to open the file starts over.
        __atomic_store_n(&table->magic, kMagic, __ATOMIC_SEQ_CST);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);  // the mapping stays
    return table;
}

DeviceTable::~DeviceTable() {
    if (m_table) ::munmap(m_table, sizeof(SharedTable));
}

bool DeviceTable::Lock() {
    SharedTable* table = Map();
    if (!table) return false;
    const int rc = pthread_mutex_lock(&table->mutex);
    // The mutex is held in this case too. It must be marked consistent before it is unlocked, or
    // no process could lock it again.
    if (rc == EOWNERDEAD) {
        // The holder died: what it changed is whole per field, the entries
        // it held are freed by the liveness test.
        pthread_mutex_consistent(&table->mutex);
        return true;
    }
    return rc == 0;
}

void DeviceTable::Unlock() {
    if (SharedTable* table = Map()) pthread_mutex_unlock(&table->mutex);
}

bool DeviceTable::Live(int index) const {
    const SharedEntry& e = Map()->entries[index];
    const uint64_t start = ProcessStartTime(static_cast<pid_t>(e.owner));
    // Both parts are needed: 0 means the owner is gone, a different time means its id now belongs
    // to another process. An entry of process 500 started at 9000 is stale once process 500 shows
    // 12000.
    return start != 0 && start == e.ownerStart;
}

bool DeviceTable::FreeIfStale(int index) {
    if (!Map()->inUse[index] || Live(index)) return false;
    Free(index);
    return true;
}

// The entry must be free: inUseCount is raised without a check, while Free lowers it once per used
// entry.
void DeviceTable::Claim(int index) {
    SharedTable* table = Map();
    SharedEntry& e = table->entries[index];
    e.owner = static_cast<uint32_t>(::getpid());
    e.ownerStart = ProcessStartTime(::getpid());
    ++table->inUseCount;
    table->inUse[index] = 1;
}

// Freeing a free entry changes nothing, which keeps the count right. Owner and texts stay until
// overwritten; only inUse tells whether they count.
void DeviceTable::Free(int index) {
    SharedTable* table = Map();
    if (!table || !table->inUse[index]) return;
    table->inUse[index] = 0;
    --table->inUseCount;
}

}  // namespace qmhmxusb
