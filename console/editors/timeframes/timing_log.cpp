/*
 * Keeps one start reading per id in a map; stopping a timer subtracts it from a fresh reading and
 * removes the entry, so a second stop gives 0.
 */
#include "console/editors/timeframes/timing_log.h"

#include <time.h>

namespace {
constexpr int64_t kNanosecondsPerSecond = 1000000000;
}

CTimingLog::CTimingLog() : m_frequency(kNanosecondsPerSecond) {}

CTimingLog::~CTimingLog() {
    m_running.clear();
    CloseLog();
}

int64_t CTimingLog::ReadCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec;
}

void CTimingLog::StartTimer(int32_t id) {
    // The table is updated first so that the reading is the last step of the start.
    int64_t& start = m_running[id];
    start = ReadCounter();
}

float CTimingLog::StopTimer(int32_t id) {
    const int64_t stop = ReadCounter();  // before anything else
    auto it = m_running.find(id);
    if (it == m_running.end()) return 0.0f;
    const int64_t start = it->second;
    m_running.erase(it);
    if (m_frequency == 0) return 0.0f;
    // Subtracted as integers and narrowed to float last, so large readings keep their small
    // difference: 1500000000 counts give 1.5.
    return static_cast<float>(static_cast<double>(stop - start) / static_cast<double>(m_frequency));
}

bool CTimingLog::CloseLog() {
    if (!m_log) return false;
    const int rc = std::fclose(m_log);
    // Cleared even when fclose fails, since the stream may not be used again either way.
    m_log = nullptr;
    return rc == 0;
}

CTimingLog& TimingLog() {
    // Built on the first call, destroyed at normal exit.
    static CTimingLog log;
    return log;
}
