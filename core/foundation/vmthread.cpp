#include "core/foundation/vmthread.h"

#include "core/foundation/vmlog.h"

#include <new>

VMThread::~VMThread() {
    if (m_thread) Stop(0, 400);
}

bool VMThread::Start(Procedure procedure, void* parameter, uint32_t creationFlags) {
    if (!procedure) return false;
    return Start([procedure, parameter](platform::Event&) { procedure(parameter); });
}

bool VMThread::Start(std::function<void(platform::Event& stop)> body) {
    if (m_thread || !body) return false;
    auto thread = std::unique_ptr<platform::Thread>(new (std::nothrow) platform::Thread());
    if (!thread || !thread->start(std::move(body))) return false;
    m_thread = std::move(thread);
    return true;
}

bool VMThread::Stop(unsigned long exitCode, uint32_t ms) {
    if (!m_thread) return true;
    if (m_thread->id() == std::this_thread::get_id()) {
        // A thread cannot wait for itself: let it end when its procedure returns.
        m_thread->detach();
        m_thread.reset();
        return false;
    }
    m_thread->requestStop();
    if (!m_thread->join(ms)) {
        // Let go, it would go on using what its owner frees next: its owner
        // has unblocked it, so it ends once its current call returns.
        g_log.Log("Thread: did not end within %u ms; waiting for it.\n", static_cast<unsigned>(ms));
        m_thread->join(platform::kInfinite);
    }
    m_thread.reset();
    return true;
}

bool VMThread::StopOrLetGo(uint32_t ms) {
    if (!m_thread) return true;
    if (m_thread->id() == std::this_thread::get_id()) return Stop(0, ms);
    m_thread->requestStop();
    const bool ended = m_thread->join(ms);
    if (!ended) {
        g_log.Log("Thread: did not end within %u ms; it ends by itself.\n", static_cast<unsigned>(ms));
        m_thread->detach();
    }
    m_thread.reset();
    return ended;
}
