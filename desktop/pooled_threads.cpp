#include "desktop/pooled_threads.h"

#include <QString>
#include <QThreadPool>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace vpdesktop {

namespace {

// Whether a thread of this process still carries the pool's name.
bool PooledThreadRuns() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    bool found = false;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        FILE* comm = std::fopen(path.c_str(), "re");
        if (!comm) continue;  // that thread has ended meanwhile
        char name[32] = {};
        const bool read = std::fgets(name, sizeof name, comm) != nullptr;
        std::fclose(comm);
        name[std::strcspn(name, "\n")] = '\0';
        if (read && std::strcmp(name, kPooledThreadName) == 0) {
            found = true;
            break;
        }
    }
    closedir(tasks);
    return found;
}

}  // namespace

PooledThreadsEnd::PooledThreadsEnd(std::chrono::milliseconds bound) : m_bound(bound) {
    // A pool names the threads it starts after its own name.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->setObjectName(QString::fromLatin1(kPooledThreadName));
}

PooledThreadsEnd::~PooledThreadsEnd() { End(); }

bool PooledThreadsEnd::End() {
    const auto deadline = std::chrono::steady_clock::now() + m_bound;
    // Waits for the work, then ends and deletes the pool's threads. The
    // application's end does the same and deletes the pool: after it there
    // is no pool, but its threads may still be ending.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        if (!pool->waitForDone(static_cast<int>(m_bound.count()))) return false;
    while (PooledThreadRuns()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vpdesktop
