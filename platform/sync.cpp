/*
 * Blocks threads until one or all of a set of objects are signalled, and implements those objects.
 * A wait takes syncLock(), tests with signalledLocked() and takes with acquireLocked() before
 * letting the lock go, so test and take are one step. Otherwise it registers a Waiter with the
 * objects, sleeps and tests again. Methods that can satisfy a wait call notifyLocked() under the
 * same lock; a wake-up is only a hint to look again. The clocks at the end stand apart from the
 * waits.
 */
#include "platform/sync.h"

#include <algorithm>
#include <condition_variable>

namespace platform {

using SteadyClock = std::chrono::steady_clock;

namespace detail {

// One waiting thread. It sleeps on its own condition variable under the
// process-wide lock and is registered with every object it waits on.
struct Waiter {
    std::condition_variable cv;

    void attach(std::span<Waitable* const> objs) {
        for (Waitable* w : objs) w->m_waiters.push_back(this);
    }
    // Must run under the lock before the Waiter, a local of the wait function, goes away, or a
    // later notify would use a dead pointer. One entry goes per list slot, so an object listed
    // twice in waitForAny loses both.
    void detach(std::span<Waitable* const> objs) {
        for (Waitable* w : objs) {
            auto& v = w->m_waiters;
            auto it = std::find(v.begin(), v.end(), this);
            if (it != v.end()) v.erase(it);
        }
    }
};

}  // namespace detail

// Not recursive: code that holds it must not call a public method such as Event::set(), which
// locks it again.
std::mutex& syncLock() {
    // Never destroyed: threads left running at exit may still use it.
    static std::mutex* m = new std::mutex;
    return *m;
}

Waitable::~Waitable() = default;

// Wakes every registered thread, since one in waitForAll may still lack another object; waking
// just that one could leave a thread asleep that is able to go on.
void Waitable::notifyLocked() {
    for (detail::Waiter* w : m_waiters) w->cv.notify_one();
}

namespace {

// No value means no limit. kInfinite has to be caught first, as it would otherwise count as a wait
// of about 49.7 days.
std::optional<SteadyClock::time_point> deadlineFor(uint32_t ms) {
    if (ms == kInfinite) return std::nullopt;
    return SteadyClock::now() + std::chrono::milliseconds(ms);
}

// An empty list has to be refused: all_of over nothing is true, so waitForAll would succeed at
// once.
bool validList(std::span<Waitable* const> objs) {
    if (objs.empty()) return false;
    return std::none_of(objs.begin(), objs.end(), [](Waitable* w) { return w == nullptr; });
}

// Sleeps until notified, the deadline, or the earliest timer among objs falls due.
// Returns false when the deadline has passed.
template <class DueFn>
bool sleepLocked(std::unique_lock<std::mutex>& lk, detail::Waiter& me, std::optional<SteadyClock::time_point> deadline,
                 DueFn due) {
    auto now = SteadyClock::now();
    if (deadline && now >= *deadline) return false;
    std::optional<SteadyClock::time_point> until = deadline;
    // The earlier moment wins: with the deadline 500 ms away and a timer due in 200 ms, the sleep
    // is cut to about 200 ms.
    if (auto d = due(); d && (!until || *d < *until)) until = d;
    if (until)
        me.cv.wait_until(lk, *until);
    else
        me.cv.wait(lk);
    // Says only that the sleep ended, perhaps spuriously; the caller has to test its objects
    // again.
    return true;
}

}  // namespace

int waitForAny(std::span<Waitable* const> objs, uint32_t ms) {
    if (!validList(objs)) return kWaitFailed;
    const auto self = std::this_thread::get_id();
    if (ms == 0) {
        // A look without a wait: no clock, no registration.
        std::lock_guard lk(syncLock());
        for (size_t i = 0; i < objs.size(); ++i) {
            if (objs[i]->signalledLocked(self)) {
                objs[i]->acquireLocked(self);
                return static_cast<int>(i);
            }
        }
        return kWaitTimeout;
    }
    // Taken before the lock, so time spent waiting for syncLock() counts against ms.
    const auto deadline = deadlineFor(ms);
    std::unique_lock lk(syncLock());
    // Declared after lk, so it is destroyed while the lock is still held.
    detail::Waiter me;
    bool attached = false;
    int result = kWaitTimeout;
    for (;;) {
        for (size_t i = 0; i < objs.size(); ++i) {
            if (objs[i]->signalledLocked(self)) {
                objs[i]->acquireLocked(self);
                result = static_cast<int>(i);
                break;
            }
        }
        if (result != kWaitTimeout) break;
        // Checked after the objects, so one that is signalled by the deadline still beats the
        // time-out.
        if (deadline && SteadyClock::now() >= *deadline) break;
        // Registers once, and only if the first test failed. No set() can slip in between test and
        // sleep, because the lock is held until the condition variable releases it.
        if (!attached) {
            me.attach(objs);
            attached = true;
        }
        auto due = [&] {
            std::optional<SteadyClock::time_point> best;
            for (Waitable* w : objs)
                if (auto d = w->dueLocked(); d && (!best || *d < *best)) best = d;
            return best;
        };
        if (!sleepLocked(lk, me, deadline, due)) break;
    }
    if (attached) me.detach(objs);
    return result;
}

int waitForAll(std::span<Waitable* const> objs, uint32_t ms) {
    if (!validList(objs)) return kWaitFailed;
    // A duplicate would be tested once but taken twice: a semaphore with count 1 listed twice
    // would pass both tests and end at -1.
    for (size_t i = 0; i < objs.size(); ++i)
        for (size_t j = i + 1; j < objs.size(); ++j)
            if (objs[i] == objs[j]) return kWaitFailed;
    const auto self = std::this_thread::get_id();
    const auto deadline = deadlineFor(ms);
    std::unique_lock lk(syncLock());
    detail::Waiter me;
    bool attached = false;
    int result = kWaitTimeout;
    for (;;) {
        bool all = std::all_of(objs.begin(), objs.end(), [&](Waitable* w) { return w->signalledLocked(self); });
        if (all) {
            // Nothing is taken until all are signalled, so a waiting thread never holds part of
            // the set.
            for (Waitable* w : objs) w->acquireLocked(self);
            result = 0;
            break;
        }
        if (deadline && SteadyClock::now() >= *deadline) break;
        if (!attached) {
            me.attach(objs);
            attached = true;
        }
        // Wake for the earliest timer that is not yet signalled.
        auto due = [&] {
            std::optional<SteadyClock::time_point> best;
            for (Waitable* w : objs)
                if (auto d = w->dueLocked(); d && (!best || *d < *best)) best = d;
            return best;
        };
        if (!sleepLocked(lk, me, deadline, due)) break;
    }
    if (attached) me.detach(objs);
    return result;
}

// Index 0 is the only success; a time-out and a failed wait both become false.
bool Waitable::waitSelf(uint32_t ms) {
    Waitable* self = this;
    return waitForAny(std::span<Waitable* const>(&self, 1), ms) == 0;
}

// ---- Event

Event::Event(bool manualReset, bool initialState) : m_manual(manualReset), m_state(initialState) {}

// With auto reset, all waiters wake but the first to get the lock clears the state and the rest
// sleep on. With nobody waiting, the signal stays for the next wait.
void Event::set() {
    std::lock_guard lk(syncLock());
    m_state = true;
    notifyLocked();
}

// A thread already woken by set() that gets the lock only after this finds the event clear and
// keeps waiting.
void Event::reset() {
    std::lock_guard lk(syncLock());
    m_state = false;
}

bool Event::isSet() const {
    std::lock_guard lk(syncLock());
    return m_state;
}

bool Event::wait(uint32_t ms) {
    return waitSelf(ms);
}

bool Event::signalledLocked(std::thread::id) const {
    return m_state;
}

void Event::acquireLocked(std::thread::id) {
    if (!m_manual) m_state = false;
}

// ---- Mutex

bool Mutex::lock(uint32_t ms) {
    return waitSelf(ms);
}

void Mutex::unlock() {
    std::lock_guard lk(syncLock());
    if (m_depth == 0 || m_owner != std::this_thread::get_id()) return;
    // Only the outermost unlock frees the mutex: locked twice, the first unlock goes from 2 to 1
    // and wakes nobody.
    if (--m_depth == 0) {
        m_owner = std::thread::id{};
        notifyLocked();
    }
}

bool Mutex::ownedByCurrentThread() const {
    std::lock_guard lk(syncLock());
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

// The owner sees its own mutex as signalled, which lets it lock again without blocking.
bool Mutex::signalledLocked(std::thread::id self) const {
    return m_depth == 0 || m_owner == self;
}

void Mutex::acquireLocked(std::thread::id self) {
    m_owner = self;
    ++m_depth;
}

// ---- Semaphore

Semaphore::Semaphore(int32_t initial, int32_t maximum)
    : m_count(std::clamp(initial, 0, std::max(maximum, 0))), m_max(std::max(maximum, 0)) {}

bool Semaphore::release(int32_t count, int32_t* previous) {
    std::lock_guard lk(syncLock());
    // Filled in even when the release is then refused.
    if (previous) *previous = m_count;
    // Subtracting avoids overflow in m_count + count. With a maximum of 5 and a count of 3,
    // releasing 2 works and releasing 3 is refused whole.
    if (count <= 0 || count > m_max - m_count) return false;
    m_count += count;
    notifyLocked();
    return true;
}

bool Semaphore::wait(uint32_t ms) {
    return waitSelf(ms);
}

int32_t Semaphore::count() const {
    std::lock_guard lk(syncLock());
    return m_count;
}

bool Semaphore::signalledLocked(std::thread::id) const {
    return m_count > 0;
}

// Relies on signalledLocked() having been true under the same lock, which keeps the count from
// going below 0.
void Semaphore::acquireLocked(std::thread::id) {
    --m_count;
}

// ---- WaitableTimer

WaitableTimer::WaitableTimer(bool manualReset) : m_manual(manualReset) {}

// With ms 0 the timer is due at once.
void WaitableTimer::setRelative(uint32_t ms) {
    std::lock_guard lk(syncLock());
    m_armed = true;
    m_fired = false;
    m_due = SteadyClock::now() + std::chrono::milliseconds(ms);
    // Waiters recompute how long to sleep.
    notifyLocked();
}

// Needs no notify, as it can only take a signal away; a waiter sleeping towards the old time wakes
// then, finds nothing and goes on waiting.
void WaitableTimer::cancel() {
    std::lock_guard lk(syncLock());
    m_armed = false;
    m_fired = false;
}

bool WaitableTimer::wait(uint32_t ms) {
    return waitSelf(ms);
}

bool WaitableTimer::isSet() const {
    std::lock_guard lk(syncLock());
    return signalledLocked({});
}

// Computed from the clock at each call; no thread or callback marks the timer as due.
bool WaitableTimer::signalledLocked(std::thread::id) const {
    return m_armed && !m_fired && SteadyClock::now() >= m_due;
}

// A manual-reset timer stays signalled until it is set again or cancelled.
void WaitableTimer::acquireLocked(std::thread::id) {
    if (!m_manual) m_fired = true;
}

std::optional<SteadyClock::time_point> WaitableTimer::dueLocked() const {
    // Only a time still ahead: one already passed has nothing left to wake for.
    if (m_armed && !m_fired && SteadyClock::now() < m_due) return m_due;
    return std::nullopt;
}

// ---- Clocks

Clock::~Clock() = default;

namespace {
class SystemClock final : public Clock {
public:
    SteadyClock::time_point now() const override { return SteadyClock::now(); }
};
}  // namespace

Clock& systemClock() {
    static SystemClock c;
    return c;
}

// Guarded by its own mutex, not syncLock(). The waits above read the steady clock directly, so
// moving this clock does not end them.
SteadyClock::time_point ManualClock::now() const {
    std::lock_guard lk(m_mutex);
    return m_now;
}

void ManualClock::advance(std::chrono::milliseconds d) {
    std::lock_guard lk(m_mutex);
    m_now += d;
}

// Accepts an earlier time too, so now() can go backwards here.
void ManualClock::set(SteadyClock::time_point t) {
    std::lock_guard lk(m_mutex);
    m_now = t;
}

}  // namespace platform
