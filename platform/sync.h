// Synchronisation objects with wait-for-any / wait-for-all semantics:
// events (manual and auto reset), owner-recursive mutexes, counting
// semaphores, waitable timers, critical sections, interlocked counters,
// named mutexes shared between processes, and an injectable clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr int kWaitTimeout = -1;
constexpr int kWaitFailed = -2;

namespace detail {
struct Waiter;
}

// Base of every object that waitForAny / waitForAll accept. All state of all
// waitables is guarded by one process-wide lock; a waiting thread registers
// itself with each object it waits on and is woken when one of them changes.
class Waitable {
public:
    Waitable() = default;
    virtual ~Waitable();
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

protected:
    friend int waitForAny(std::span<Waitable* const>, uint32_t);
    friend int waitForAll(std::span<Waitable* const>, uint32_t);
    friend class Thread;

    // All of these run with the process-wide lock held.
    virtual bool signalledLocked(std::thread::id self) const = 0;
    virtual void acquireLocked(std::thread::id self) = 0;
    // The next moment the object becomes signalled by itself (timers).
    virtual std::optional<std::chrono::steady_clock::time_point> dueLocked() const { return std::nullopt; }
    void notifyLocked();

    // Waits on this object alone.
    bool waitSelf(uint32_t ms);

private:
    friend struct detail::Waiter;
    std::vector<detail::Waiter*> m_waiters;
};

// The process-wide lock that guards every waitable's state.
std::mutex& syncLock();

class Event : public Waitable {
public:
    Event(bool manualReset, bool initialState);
    void set();
    void reset();
    bool isSet() const;
    bool wait(uint32_t ms);
    bool manualReset() const { return m_manual; }

protected:
    bool signalledLocked(std::thread::id) const override;
    void acquireLocked(std::thread::id) override;

private:
    const bool m_manual;
    bool m_state;
};

// Owner-recursive mutex: the owning thread may lock it again; it is released
// when unlocked as many times as locked.
class Mutex : public Waitable {
public:
    Mutex() = default;
    bool lock(uint32_t ms = kInfinite);
    void unlock();  // ignored when the calling thread does not own it
    bool ownedByCurrentThread() const;

protected:
    bool signalledLocked(std::thread::id self) const override;
    void acquireLocked(std::thread::id self) override;

private:
    std::thread::id m_owner{};
    uint32_t m_depth = 0;
};

class Semaphore : public Waitable {
public:
    Semaphore(int32_t initial, int32_t maximum);
    // False (and no change) when the count would exceed the maximum or count <= 0.
    bool release(int32_t count = 1, int32_t* previous = nullptr);
    bool wait(uint32_t ms);
    int32_t count() const;

protected:
    bool signalledLocked(std::thread::id) const override;
    void acquireLocked(std::thread::id) override;

private:
    int32_t m_count;
    const int32_t m_max;
};

class WaitableTimer : public Waitable {
public:
    explicit WaitableTimer(bool manualReset);
    // One-shot: signalled ms from now. Setting again restarts it and clears the signal.
    void setRelative(uint32_t ms);
    void cancel();
    bool wait(uint32_t ms);
    bool isSet() const;

protected:
    bool signalledLocked(std::thread::id) const override;
    void acquireLocked(std::thread::id) override;
    std::optional<std::chrono::steady_clock::time_point> dueLocked() const override;

private:
    const bool m_manual;
    bool m_armed = false;
    bool m_fired = false;  // consumed after it fired (auto reset)
    std::chrono::steady_clock::time_point m_due{};
};

// Index of the object that ended the wait (lowest index wins when several are
// signalled; only that object's signal is consumed), kWaitTimeout, or
// kWaitFailed for an empty list or a null entry.
int waitForAny(std::span<Waitable* const> objects, uint32_t ms);
// 0 when all were signalled at once and have all been acquired, kWaitTimeout
// (none acquired), or kWaitFailed for an empty list, a null or duplicate entry.
int waitForAll(std::span<Waitable* const> objects, uint32_t ms);

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void enter() { m_mutex.lock(); }
    void leave() { m_mutex.unlock(); }
    bool tryEnter() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : m_cs(cs) { m_cs.enter(); }
    ~CriticalSectionLock() { m_cs.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_cs;
};

class InterlockedLong {
public:
    explicit InterlockedLong(int32_t v = 0) : m_v(v) {}
    int32_t increment() { return m_v.fetch_add(1) + 1; }
    int32_t decrement() { return m_v.fetch_sub(1) - 1; }
    int32_t exchange(int32_t v) { return m_v.exchange(v); }
    int32_t compareExchange(int32_t newValue, int32_t comparand) {
        m_v.compare_exchange_strong(comparand, newValue);
        return comparand;
    }
    int32_t get() const { return m_v.load(); }
    void set(int32_t v) { m_v.store(v); }

private:
    std::atomic<int32_t> m_v;
};

// A mutex shared between processes by name: a lock file in the per-user
// runtime folder, locked with flock. The file holds the owner's pid while it
// is held; a lock that finds a pid left behind by an owner that died reports
// wasAbandoned(). Owner-recursive within a process like Mutex.
class NamedMutex {
public:
    explicit NamedMutex(std::string name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // False after ms without the lock, or at once when the lock file cannot
    // be opened or locked at all (lockError() then says why).
    bool lock(uint32_t ms = kInfinite);
    void unlock();
    bool wasAbandoned() const { return m_abandoned; }
    const std::string& filePath() const { return m_path; }
    // The errno of the last lock() that failed because the lock cannot be
    // made (a folder, a link, a pipe or a file this user cannot open in its
    // place; kNotRegularFile of platform/files.h for a pipe or device); 0
    // after a success or a time-out.
    int lockError() const { return m_error; }

    // The file name a mutex name maps to: only [A-Za-z0-9._-], other bytes
    // hex-escaped, never "." or "..", never a separator.
    static std::string sanitizeName(std::string_view name);

    struct Shared;

private:
    std::string m_name;
    std::string m_path;
    std::shared_ptr<Shared> m_shared;
    uint32_t m_heldHere = 0;  // locks taken through this object
    bool m_abandoned = false;
    int m_error = 0;
};

class Clock {
public:
    virtual ~Clock();
    virtual std::chrono::steady_clock::time_point now() const = 0;
};

Clock& systemClock();

class ManualClock : public Clock {
public:
    ManualClock() = default;
    explicit ManualClock(std::chrono::steady_clock::time_point start) : m_now(start) {}
    std::chrono::steady_clock::time_point now() const override;
    void advance(std::chrono::milliseconds d);
    void set(std::chrono::steady_clock::time_point t);

private:
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_now{};
};

}  // namespace platform
