/*
 * Turns post and send calls into Qt events and runs the handler for them on the object's thread. A
 * cross-thread send lists a SendSlot in Shared::waiting, queues an event holding the same slot and
 * sleeps until the slot is done. event() runs the handler, stores its result and wakes the sender,
 * while close(), AnswerGatedSends() or a join of the sending thread can finish the slot earlier.
 * Shared's mutex guards the slots, the list and the closed flag.
 */
#include "console/shell/qt/qt_message_target.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace radurad {

// A sent message's answer. Not in the unnamed namespace: QtMessageTarget::Shared
// keeps the slots of the sends that wait.
struct SendSlot {
    bool done = false;
    intptr_t result = 0;
    bool gated = false;
};

namespace {

const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(uint32_t m, uintptr_t w, intptr_t l, std::shared_ptr<SendSlot> s)
        : QEvent(kMessageEventType), msg(m), wparam(w), lparam(l), slot(std::move(s)) {}
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
    std::shared_ptr<SendSlot> slot;  // null for a posted message
};

}  // namespace

struct QtMessageTarget::Shared {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;
    // Weak, so the list keeps no slot alive: the sender and the queued event own it.
    std::vector<std::weak_ptr<SendSlot>> waiting;
    std::function<bool()> gated, shut;
};

QtMessageTarget::QtMessageTarget(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_shared(std::make_shared<Shared>()) {}

QtMessageTarget::~QtMessageTarget() {
    close();
}

void QtMessageTarget::SetSendGate(std::function<bool()> gated, std::function<bool()> shut) {
    std::lock_guard<std::mutex> lk(m_shared->m);
    m_shared->gated = std::move(gated);
    m_shared->shut = std::move(shut);
}

// Wakes the gated senders but leaves their slots listed; event() removes each one when its queued
// event is handled.
void QtMessageTarget::AnswerGatedSends() {
    std::lock_guard<std::mutex> lk(m_shared->m);
    for (auto& w : m_shared->waiting)
        if (auto s = w.lock(); s && s->gated) s->done = true;  // answered 0
    m_shared->cv.notify_all();
}

void QtMessageTarget::close() {
    std::lock_guard<std::mutex> lk(m_shared->m);
    m_shared->closed = true;
    for (auto& w : m_shared->waiting)
        if (auto s = w.lock()) s->done = true;  // answered 0
    m_shared->waiting.clear();
    m_shared->cv.notify_all();
}

bool QtMessageTarget::post(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    {
        std::lock_guard<std::mutex> lk(m_shared->m);
        if (m_shared->closed) return false;
    }
    QCoreApplication::postEvent(this, new MessageEvent(msg, wparam, lparam, nullptr));
    return true;
}

intptr_t QtMessageTarget::send(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    // Queuing here would block the very thread that has to run event(), so the handler is called
    // directly, whatever the gate or closed flag says.
    if (QThread::currentThread() == thread()) return m_handler ? m_handler(msg, wparam, lparam) : 0;
    // A thread being joined (its owner closes) is not answered: the joining
    // thread may be this target's own.
    if (platform::CallingThreadBeingJoined()) return 0;
    auto slot = std::make_shared<SendSlot>();
    // This copy keeps the mutex and condition variable alive for the waiter even if the target is
    // destroyed meanwhile.
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard<std::mutex> lk(shared->m);
        // Both gate functions run with the mutex held, so they must not call methods of this
        // target that lock it. The closed check and the push share one lock, so close() either
        // refuses this send or finds its slot.
        slot->gated = shared->gated && shared->gated();
        if (shared->closed || (slot->gated && shared->shut && shared->shut())) return 0;
        shared->waiting.push_back(slot);
    }
    QCoreApplication::postEvent(this, new MessageEvent(msg, wparam, lparam, slot));
    std::unique_lock<std::mutex> lk(shared->m);
    while (!slot->done) {
        // Wakes at least every 50 ms to ask whether this thread is being joined: a join starting
        // 20 ms into a wait is noticed about 30 ms later.
        if (shared->cv.wait_for(lk, std::chrono::milliseconds(50), [&] { return slot->done; })) break;
        if (platform::CallingThreadBeingJoined()) {
            // Answered 0; the queued event then finds the slot done.
            slot->done = true;
            return 0;
        }
    }
    return slot->result;
}

void QtMessageTarget::notify(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (QThread::currentThread() == thread())
        send(msg, wparam, lparam);
    else
        post(msg, wparam, lparam);
}

bool QtMessageTarget::event(QEvent* e) {
    if (e->type() != kMessageEventType) return QObject::event(e);
    auto* me = static_cast<MessageEvent*>(e);
    if (me->slot) {
        {
            std::lock_guard<std::mutex> lk(m_shared->m);
            if (me->slot->done) {
                // The sender was answered already (close, or a close wait).
                std::erase_if(m_shared->waiting,
                              [&](const std::weak_ptr<SendSlot>& w) { return w.lock() == me->slot; });
                return true;
            }
        }
        // Runs without the mutex, so the handler may itself post to this target, which locks it
        // again.
        const intptr_t r = m_handler ? m_handler(me->msg, me->wparam, me->lparam) : 0;
        std::lock_guard<std::mutex> lk(m_shared->m);
        me->slot->result = r;
        me->slot->done = true;
        std::erase_if(m_shared->waiting, [&](const std::weak_ptr<SendSlot>& w) { return w.lock() == me->slot; });
        m_shared->cv.notify_all();
        return true;
    }
    if (m_handler) m_handler(me->msg, me->wparam, me->lparam);
    return true;
}

}  // namespace radurad
