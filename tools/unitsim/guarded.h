// A state that the simulator's handler threads and a test share: every
// access goes through with(), which holds the lock while fn runs.
#pragma once

#include <mutex>

namespace unitsim {

template <class State>
class Guarded {
public:
    template <class Fn>
    auto with(Fn&& fn) {
        std::lock_guard<std::mutex> lock(m_mu);
        return fn(m_state);
    }

private:
    std::mutex m_mu;
    State m_state;
};

}  // namespace unitsim
