// The Qt side of platform::MessageTarget: a post queues an event to the
// target's thread; a send on that thread is a direct call, from any other
// thread it queues and waits for the handler's answer. Once closed, posts are
// refused and waiting sends are answered 0, so no thread waits on a target
// that is gone. A gate may refuse the sends of some threads for a while
// (answered 0), e.g. while the target's thread itself waits for them.
#pragma once

#include "platform/messages.h"

#include <QObject>

#include <functional>
#include <memory>

namespace radurad {

class QtMessageTarget : public QObject, public platform::MessageTarget {
    Q_OBJECT
public:
    using Handler = std::function<intptr_t(uint32_t msg, uintptr_t wparam, intptr_t lparam)>;

    explicit QtMessageTarget(Handler handler, QObject* parent = nullptr);
    ~QtMessageTarget() override;

    bool post(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
    intptr_t send(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
    void notify(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
    void close();

    // gated: whether the calling thread's sends are subject to the gate;
    // shut: whether the gate is shut now. A gated send while it is shut is
    // answered 0 at once.
    void SetSendGate(std::function<bool()> gated, std::function<bool()> shut);
    // Answers 0 every waiting send of a gated thread (as the gate shuts).
    void AnswerGatedSends();

    struct Shared;

protected:
    bool event(QEvent* e) override;

private:
    Handler m_handler;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace radurad
