// The end of Qt's global thread pool at a program's exit.
#pragma once

#include <chrono>

namespace vpdesktop {

// Made at the top of a Qt program's main, before its application object, and
// so destroyed after it. The application's end ends the threads of Qt's
// global thread pool (Qt's image conversions and scalings run on it) and
// deletes the pool; the pool's wait returns as soon as a thread has done its
// work, while the thread itself still runs its exit for a moment. This waits
// until the system has ended them, so that no pooled thread is still going
// through its exit (and holding its thread data) while the process exits and
// runs its checks.
// The pool's threads carry a name of their own (kPooledThreadName) so that
// only they are waited for, not the idle threads of other pools.
class PooledThreadsEnd {
public:
    explicit PooledThreadsEnd(std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
    ~PooledThreadsEnd();
    PooledThreadsEnd(const PooledThreadsEnd&) = delete;
    PooledThreadsEnd& operator=(const PooledThreadsEnd&) = delete;

    // Ends the pool's threads now and waits until they are gone, at most the
    // bound in all; the destructor does the same. False when one was still
    // there after the bound (work still running on it).
    bool End();

private:
    std::chrono::milliseconds m_bound;
};

// The system name of the global pool's threads (at most 15 characters).
inline constexpr char kPooledThreadName[] = "vp-pooled";

}  // namespace vpdesktop
