// A table of stopwatches known by integer ids, on the monotonic high-resolution
// clock. It formats and writes nothing itself; nothing in the program times
// its phases with it yet (the trace listing does not).
#pragma once

#include <cstdint>
#include <cstdio>
#include <unordered_map>

class CTimingLog {
public:
    CTimingLog();
    virtual ~CTimingLog();
    CTimingLog(const CTimingLog&) = delete;
    CTimingLog& operator=(const CTimingLog&) = delete;

    // Starts the timer under id, or restarts it from now when it already runs.
    void StartTimer(int32_t id);
    // Seconds since the timer's start, 0 when no timer runs under id. Ends the timer.
    float StopTimer(int32_t id);
    // True only when a log stream was open and closed without error.
    bool CloseLog();

    bool IsRunning(int32_t id) const { return m_running.count(id) != 0; }
    size_t RunningCount() const { return m_running.size(); }

private:
    static int64_t ReadCounter();

    std::unordered_map<int32_t, int64_t> m_running;  // id -> counter at the start
    int64_t m_frequency = 0;                         // counts per second
    std::FILE* m_log = nullptr;                      // nothing opens it today
};

// The process-wide instance.
CTimingLog& TimingLog();
