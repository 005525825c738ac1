// Counted objects, exceptions, synchronisation wrappers and the worker thread.

#include "core/foundation/vmexception.h"
#include "core/foundation/vmobject.h"
#include "core/foundation/vmsync.h"
#include "core/foundation/vmthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Exercises the foundation classes group by group: reference counting through raw calls and SPtr,
// exceptions and their texts, the waitable wrappers, and the worker thread. Tracked serves the
// counting tests: its destructor bumps an int owned by the test, which can still be read once the
// object is gone. The exception texts go through a text source that stays installed until it is
// replaced, so its test sets it and puts it back to null. The thread tests order their steps with
// events and share locals with the running bodies by reference.
struct Tracked : VMObject {
    explicit Tracked(int* deleted) : deleted(deleted) {}
    ~Tracked() override { ++*deleted; }
    int* deleted;
};

TEST(CoreProtocolObject, CountsAndDeletesOnLastRelease) {
    // The creator holds the first reference, so the counts run 1, 2, 1, 0. After the last Release
    // only this counter may be read, not the object.
    int deleted = 0;
    auto* object = new Tracked(&deleted);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->AddRef(), object);
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(deleted, 1);
}

TEST(CoreProtocolObject, SPtrHoldsExactlyOneReference) {
    int deleted = 0;
    auto* object = new Tracked(&deleted);
    {
        SPtr<Tracked> a(object);  // adds one
        EXPECT_EQ(object->GetRefCount(), 2);
        SPtr<Tracked> b = a;
        EXPECT_EQ(object->GetRefCount(), 3);
        // Moving hands the reference of b to c, so the count stays at 3 and b is left empty; a
        // copy would give 4.
        SPtr<Tracked> c = std::move(b);
        EXPECT_EQ(object->GetRefCount(), 3);
        EXPECT_TRUE(!b);
        // The base-class pointer takes a reference of its own: the creator, a, c and base make 4.
        SPtr<VMObject> base = a;
        EXPECT_EQ(object->GetRefCount(), 4);
    }
    EXPECT_EQ(object->GetRefCount(), 1);
    // Leaving the block gave back the three SPtr references. This one is the creator's, which the
    // SPtr constructor did not take over.
    object->Release();
    EXPECT_EQ(deleted, 1);

    SPtr<Tracked> empty;
    EXPECT_TRUE(!empty);
    empty.Reset();

    {
        // MakeSPtr takes over the creation reference instead of adding one, so the end of the
        // block deletes the object and deleted goes from 1 to 2.
        auto adopted = MakeSPtr<Tracked>(&deleted);
        EXPECT_EQ(adopted->GetRefCount(), 1);
    }
    EXPECT_EQ(deleted, 2);
}

TEST(CoreProtocolObject, CountsAcrossThreads) {
    int deleted = 0;
    auto shared = MakeSPtr<Tracked>(&deleted);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The capture by value gives each thread its own reference, and 4 threads then add and
        // release 10000 times each. A lost update would leave a count other than 1 or delete the
        // object early.
        threads.emplace_back([shared] {
            for (int i = 0; i < 10000; ++i) {
                SPtr<Tracked> copy = shared;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared.Reset();
    EXPECT_EQ(deleted, 1);
}

TEST(CoreProtocolException, KindsAndTexts) {
    VMSetCoreTextSource(nullptr);
    EXPECT_EQ(VMUserException().TranslateException().str(), "***  Error ***");
    EXPECT_EQ(VMUserException("disk full").TranslateException().str(), "disk full");
    VMFailedException failed(7);
    EXPECT_EQ(failed.GetResult(), 7);
    EXPECT_TRUE(failed.TranslateException().IsEmpty());

    // This source answers with section and key instead of a text, which shows the entry that each
    // kind of exception looks up.
    VMSetCoreTextSource(
        [](const char* section, const char* key) { return _VM::CString(std::string(section) + "/" + key); });
    EXPECT_EQ(VMMemoryException().TranslateException().str(), "INCODE.OR.GLOBALS/IDNewMessageErrorTable01");
    EXPECT_EQ(VMUserException().TranslateException().str(), "OSTRELL/IDInternalError");
    EXPECT_EQ(VMStorageException().TranslateException().str(), "OSTRELL/IDFileException");
    VMSetCoreTextSource(nullptr);
}

TEST(CoreProtocolException, CaughtByReferenceAndKeptByOwner) {
    VMExceptionPtr kept;
    try {
        throw VMFailedException(12);
    } catch (const VMException& e) {
        // The caught object dies with the handler, so kept owns a copy. Clone has to keep the
        // dynamic type, or the cast below gives null.
        kept.reset(e.Clone());
    }
    auto* failed = dynamic_cast<VMFailedException*>(kept.get());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->GetResult(), 12);

    // An exception is turned into a return code, 14 for this kind, while a normal return value
    // passes through.
    EXPECT_EQ(VMRunCatching([]() -> long { throw VMUserException("x"); }), 14);
    EXPECT_EQ(VMRunCatching([]() -> long { return 3; }), 3);
    VMDeleteException(nullptr);
}

TEST(CoreProtocolSync, EventWaits) {
    VMEvent event;
    EXPECT_FALSE(event.WaitForObject(0));
    event.SetEvent();
    EXPECT_TRUE(event.WaitForObject(0));
    EXPECT_FALSE(event.WaitForObject(0));  // auto reset

    // The first argument selects manual reset, the second the initial state. Both waits succeed
    // because a wait does not use up the signal.
    VMEvent manual(true, true);
    EXPECT_TRUE(manual.WaitForObject(0));
    EXPECT_TRUE(manual.WaitForObject(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.WaitForObject(10));

    // An attached handle is used but not freed by the wrapper.
    {
        VMEvent view(manual.GetHandle());
        EXPECT_FALSE(view.IsOwner());
        view.SetEvent();
    }
    EXPECT_TRUE(manual.IsSet());

    VMEvent detached;
    // Detach passes the handle and the duty to delete it to the caller. The wrapper keeps a null
    // handle, on which the wait reports failure.
    VMHandle handle = detached.Detach();
    EXPECT_EQ(detached.GetHandle(), nullptr);
    EXPECT_FALSE(detached.WaitForObject(0));
    delete handle;
}

TEST(CoreProtocolSync, SemaphoreMutexTimer) {
    VMSemaphore semaphore(0, 2);
    EXPECT_FALSE(semaphore.WaitForObject(0));
    int32_t previous = -1;
    EXPECT_TRUE(semaphore.ReleaseSemaphore(2, &previous));
    EXPECT_EQ(previous, 0);
    // The count went from 0 to its maximum of 2, so one more is refused.
    EXPECT_FALSE(semaphore.ReleaseSemaphore(1));
    EXPECT_TRUE(semaphore.WaitForObject(0));

    VMMutex mutex(true);
    EXPECT_TRUE(mutex.ReleaseMutex());
    EXPECT_FALSE(mutex.ReleaseMutex());

    VMWaitableTimer timer;
    EXPECT_TRUE(timer.SetWaitableTimerMS(20));
    EXPECT_FALSE(timer.WaitForObject(0));
    EXPECT_TRUE(timer.WaitForObject(2000));
    // Negative values are relative, in units of 100 ns: 200000 of them make 20 ms. The 60 ms wait
    // below is three times that, so a timer still running would show.
    EXPECT_TRUE(timer.SetWaitableTimer(-200000));  // 20 ms
    EXPECT_TRUE(timer.CancelWaitableTimer());
    EXPECT_FALSE(timer.WaitForObject(60));
    EXPECT_FALSE(timer.SetWaitableTimer(1000));    // absolute times are not supported
    EXPECT_FALSE(timer.SetWaitableTimer(-1, 10));  // nor periods
}

TEST(CoreProtocolSync, SyncEngineOrderAndRemoval) {
    VMSyncEngine engine;
    EXPECT_EQ(engine.WaitForSyncObjects(false, 1000), VM_WAIT_FAILED);
    VMEvent a(true, false), b(true, false);
    EXPECT_EQ(engine.AddSyncObject(a), 0);
    EXPECT_EQ(engine.AddSyncObject(b), 1);
    EXPECT_EQ(engine.WaitForSyncObjects(false, 0), VM_WAIT_TIMEOUT);
    b.SetEvent();
    EXPECT_EQ(engine.WaitForSyncObjects(false, 0), VM_WAIT_OBJECT_0 + 1);
    a.SetEvent();
    // Both events are set now, since b is manual reset, and the lowest index wins.
    EXPECT_EQ(engine.WaitForSyncObjects(false, 0), VM_WAIT_OBJECT_0);
    EXPECT_EQ(engine.WaitForSyncObjects(true, 0), VM_WAIT_OBJECT_0);
    engine.RemoveSyncObject(0);
    // Removal moved b from index 1 to 0. With a reset, the next result can only come from b.
    a.ResetEvent();
    EXPECT_EQ(engine.WaitForSyncObjects(false, 0), VM_WAIT_OBJECT_0);  // former index 1
    engine.RemoveSyncObject(5);
    EXPECT_EQ(engine.GetCount(), 1);
}

TEST(CoreProtocolSync, InterlockedLong) {
    VMInterlockedLong value;
    EXPECT_EQ(value.GetValue(), 0);
    value = 5;
    // The postfix forms return the new value, unlike those of a plain integer: 5 becomes 6 and 6
    // comes back.
    EXPECT_EQ(value++, 6);
    EXPECT_EQ(++value, 7);
    EXPECT_EQ(value--, 6);
    EXPECT_EQ(value += 10, 16);
    EXPECT_EQ(value -= 1, 15);
    // The new value comes first, the expected one second. As 15 is not 99, nothing is stored; the
    // next call matches and stores 1. Both return the value found.
    EXPECT_EQ(value.CompareExchange(1, 99), 15);
    EXPECT_EQ(value.GetValue(), 15);
    EXPECT_EQ(value.CompareExchange(1, 15), 15);
    EXPECT_EQ(static_cast<int32_t>(value), 1);

    VMInterlockedLong counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) ++counter;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter.GetValue(), 40000);
}

TEST(CoreProtocolThread, StartStopAndIgnoredStop) {
    VMThread thread;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(thread.Start([&](platform::Event& stop) {
        ran = true;
        stop.wait(platform::kInfinite);
    }));
    EXPECT_FALSE(thread.Start([](platform::Event&) {}));
    EXPECT_TRUE(thread.Stop(0, 2000));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_TRUE(thread.Stop(0, 10));

    // A thread that outlasts the time given is waited for, never let go: it
    // may use what its owner frees next.
    platform::Event release(true, false);
    std::atomic<bool> ended{false};
    VMThread stubborn;
    ASSERT_TRUE(stubborn.Start([&](platform::Event&) {
        release.wait(platform::kInfinite);
        // Keeps the body running past the release, so ended is true only if Stop waited for the
        // real end. It also makes up for the releaser starting its sleep shortly before start is
        // read.
        std::this_thread::sleep_for(20ms);
        ended = true;
    }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(300ms);
        release.set();
    });
    const auto start = std::chrono::steady_clock::now();
    // The body ignores its stop event, so the 100 ms pass without effect and Stop returns true
    // only after the release at 300 ms.
    EXPECT_TRUE(stubborn.Stop(0, 100));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(stubborn.IsStarted());
    releaser.join();

    // The classic procedure form, stopping itself from inside.
    struct Ctx {
        VMThread* self = nullptr;
        platform::Event go{true, false};
        platform::Event done{true, false};
        // Starts as true, so the check for false passes only if the call from inside stored its
        // result.
        bool stopResult = true;
    } ctx;
    VMThread selfStopper;
    ctx.self = &selfStopper;
    ASSERT_TRUE(selfStopper.Start(
        [](void* p) -> unsigned long {
            auto* c = static_cast<Ctx*>(p);
            // Holds the thread back until Start has returned, so Stop does not run in the middle
            // of it.
            c->go.wait(platform::kInfinite);
            // A thread cannot wait for its own end, so this call returns false, yet the object no
            // longer counts as started.
            c->stopResult = c->self->Stop(0, 400);
            c->done.set();
            return 0;
        },
        &ctx));
    ctx.go.set();
    ASSERT_TRUE(ctx.done.wait(5000));
    EXPECT_FALSE(ctx.stopResult);
    EXPECT_FALSE(selfStopper.IsStarted());
}

}  // namespace
