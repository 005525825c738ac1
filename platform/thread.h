// A worker thread with a stop event, waitable until it has ended.
#pragma once

#include "platform/sync.h"

#include <functional>
#include <memory>
#include <thread>

namespace platform {

// Signalled once the thread's body has returned. There is no forced
// termination: join() with a time-out reports false and the owner may
// detach() a thread that does not stop.
class Thread : public Waitable {
public:
    Thread();
    ~Thread() override;  // requestStop + join(kInfinite) if still joinable

    // False when a thread is already running or could not be created.
    bool start(std::function<void(Event& stop)> body);
    void requestStop();
    Event& stopEvent();
    // True when the thread has ended within ms (or was never started).
    bool join(uint32_t ms);
    // Lets a thread that did not stop run on by itself; it keeps its stop event.
    void detach();
    bool running() const;
    bool joinable() const;
    std::thread::id id() const;

    static void sleep(uint32_t ms);

    struct State;

protected:
    bool signalledLocked(std::thread::id) const override;
    void acquireLocked(std::thread::id) override {}

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    std::thread::id m_id{};
};

}  // namespace platform
