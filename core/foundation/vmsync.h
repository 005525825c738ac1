#pragma once
// Thin wrappers of the synchronisation objects, shaped like the handle
// wrappers the engines were written against. A "handle" is a pointer to a
// platform::Waitable; wrappers that own theirs free it in the destructor.

#include "core/foundation/vmexception.h"
#include "core/foundation/vmobject.h"
#include "platform/sync.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

using VMHandle = platform::Waitable*;

// Results of the waits, with the values the engines compare against.
inline constexpr uint32_t VM_WAIT_OBJECT_0 = 0;
inline constexpr uint32_t VM_WAIT_TIMEOUT = 0x102;
inline constexpr uint32_t VM_WAIT_FAILED = 0xFFFFFFFF;
inline constexpr uint32_t VM_INFINITE = platform::kInfinite;

class VMSyncObject {
public:
    VMSyncObject() = default;
    virtual ~VMSyncObject();
    // A wrapper is never copied: a copy would share (and double-free) the handle.
    VMSyncObject(const VMSyncObject&) = delete;
    VMSyncObject& operator=(const VMSyncObject&) = delete;

    operator VMHandle() const { return m_handle; }
    VMHandle GetHandle() const { return m_handle; }
    bool IsOwner() const { return m_owned; }

    // Stores a handle without taking ownership; the previous one is left alone
    // (an owned previous handle is freed so it cannot leak).
    void Attach(VMHandle handle);
    // Gives up the handle without freeing it; the caller owns it from now on.
    VMHandle Detach();
    // Frees an owned handle and clears it (an attached one is only forgotten).
    void CloseHandle();
    // True only when the object was signalled within ms.
    bool WaitForObject(uint32_t ms);

protected:
    void TakeOwnership(VMHandle handle);

    VMHandle m_handle = nullptr;
    bool m_owned = true;
};

class VMEvent : public VMSyncObject {
public:
    // Auto-reset, non-signalled unless asked otherwise. Names are not supported
    // (events are never shared between processes here).
    explicit VMEvent(bool manualReset = false, bool initialState = false);
    explicit VMEvent(VMHandle existing);
    bool CreateEventA(bool manualReset, bool initialState);

    bool SetEvent();
    bool ResetEvent();
    // Wakes what is waiting now and leaves the event non-signalled.
    bool PulseEvent();
    bool IsSet() const;

private:
    platform::Event* event() const;
};

class VMSemaphore : public VMSyncObject {
public:
    explicit VMSemaphore(int32_t initialCount = 0, int32_t maximumCount = 0x7FFFFFFF);
    explicit VMSemaphore(VMHandle existing);
    bool CreateSemaphoreA(int32_t initialCount, int32_t maximumCount);
    bool ReleaseSemaphore(int32_t count, int32_t* previousCount = nullptr);

private:
    platform::Semaphore* semaphore() const;
};

class VMMutex : public VMSyncObject {
public:
    explicit VMMutex(bool initialOwner = false);
    explicit VMMutex(VMHandle existing);
    bool CreateMutexA(bool initialOwner);
    bool ReleaseMutex();

private:
    platform::Mutex* mutex() const;
};

class VMWaitableTimer : public VMSyncObject {
public:
    explicit VMWaitableTimer(bool manualReset = false);
    explicit VMWaitableTimer(VMHandle existing);
    bool CreateWaitableTimerA(bool manualReset);

    // dueTime in 100 ns units, negative for a time relative to now. Only
    // one-shot relative timers exist here: an absolute time, a period or a
    // completion routine is refused (false).
    bool SetWaitableTimer(int64_t dueTime, int32_t period = 0, void (*completion)(void*, uint32_t, uint32_t) = nullptr,
                          void* completionArg = nullptr, bool resume = false);
    // One-shot, ms from now.
    bool SetWaitableTimerMS(uint32_t ms);
    bool CancelWaitableTimer();

private:
    platform::WaitableTimer* timer() const;
};

// Recursive lock; it is no waitable handle (its handle is null).
class VMCriticalSection : public VMSyncObject {
public:
    VMCriticalSection();
    ~VMCriticalSection() override;

    void Lock() { m_section->enter(); }
    void Unlock() { m_section->leave(); }
    void EnterCriticalSection() { Lock(); }
    void LeaveCriticalSection() { Unlock(); }
    bool TryLock() { return m_section->tryEnter(); }
    platform::CriticalSection* GetSection() const { return m_section.get(); }

private:
    std::unique_ptr<platform::CriticalSection> m_section;
};

// Scoped hold of a VMCriticalSection.
class VMLock {
public:
    explicit VMLock(VMCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~VMLock() { m_section.Unlock(); }
    VMLock(const VMLock&) = delete;
    VMLock& operator=(const VMLock&) = delete;

private:
    VMCriticalSection& m_section;
};

// A list of handles for one combined wait.
class VMSyncEngine {
public:
    explicit VMSyncEngine(int32_t initialCapacity = 0);
    virtual ~VMSyncEngine() = default;

    // Returns the new handle's index.
    int32_t AddSyncObject(VMHandle handle);
    // Later handles move down by one; an index outside the list is ignored.
    void RemoveSyncObject(int32_t index);
    int32_t GetCount() const { return static_cast<int32_t>(m_handles.size()); }

    // VM_WAIT_OBJECT_0 + index of the handle that ended the wait (lowest index
    // wins), VM_WAIT_OBJECT_0 when waitAll and all were taken, VM_WAIT_TIMEOUT,
    // or VM_WAIT_FAILED for an empty list or a null handle.
    uint32_t WaitForSyncObjects(bool waitAll, uint32_t ms);

private:
    std::vector<VMHandle> m_handles;
};

class VMInterlockedLong {
public:
    VMInterlockedLong() = default;
    virtual ~VMInterlockedLong() { m_value.store(0); }
    VMInterlockedLong(const VMInterlockedLong&) = delete;
    VMInterlockedLong& operator=(const VMInterlockedLong&) = delete;

    // Stores exchange when the value equals compared; returns the value before.
    int32_t CompareExchange(int32_t exchange, int32_t compared) {
        m_value.compare_exchange_strong(compared, exchange);
        return compared;
    }
    int32_t GetValue() const { return m_value.load(); }
    operator int32_t() const { return GetValue(); }

    int32_t operator=(int32_t value) {
        m_value.exchange(value);
        return GetValue();
    }
    // Both forms give the value after the change.
    int32_t operator++() { return m_value.fetch_add(1) + 1; }
    int32_t operator++(int) { return m_value.fetch_add(1) + 1; }
    int32_t operator--() { return m_value.fetch_sub(1) - 1; }
    int32_t operator--(int) { return m_value.fetch_sub(1) - 1; }
    int32_t operator+=(int32_t delta) { return m_value.fetch_add(delta) + delta; }
    int32_t operator-=(int32_t delta) { return m_value.fetch_sub(delta) - delta; }

private:
    std::atomic<int32_t> m_value{0};
};
