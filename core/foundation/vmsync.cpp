/*
 * Wraps waitable platform objects behind one handle pointer plus a flag saying whether the wrapper
 * frees it. The create functions allocate an object and pass it to TakeOwnership, while the
 * constructors that receive an existing handle only Attach it. Operations then cast the shared
 * base pointer back to the concrete type on each call, so a null handle or one of another type
 * makes them return false. The critical section keeps its lock in a separate member, and the
 * engine at the end collects borrowed handles for one combined wait.
 */
#include "core/foundation/vmsync.h"

#include <array>
#include <new>
#include <typeinfo>

VMSyncObject::~VMSyncObject() {
    if (m_owned) delete m_handle;
    m_handle = nullptr;
}

void VMSyncObject::TakeOwnership(VMHandle handle) {
    // The comparison keeps an object alive when the wrapper is handed the handle it already owns;
    // without it m_handle would point at freed memory.
    if (m_owned && m_handle != handle) delete m_handle;
    m_handle = handle;
    m_owned = true;
}

void VMSyncObject::Attach(VMHandle handle) {
    // Attaching the handle already owned frees nothing and only drops ownership, so from then on
    // someone else must delete it.
    if (m_owned && m_handle != handle) delete m_handle;
    m_handle = handle;
    m_owned = false;
}

VMHandle VMSyncObject::Detach() {
    VMHandle handle = m_handle;
    m_handle = nullptr;
    // Returns the wrapper to its initial state, null and owning. That is harmless because deleting
    // a null pointer does nothing.
    m_owned = true;
    return handle;
}

void VMSyncObject::CloseHandle() {
    if (m_owned) delete m_handle;
    m_handle = nullptr;
}

bool VMSyncObject::WaitForObject(uint32_t ms) {
    if (!m_handle) return false;
    // The list has a single entry, so index 0 is the only result that means the object was
    // signalled.
    std::array<platform::Waitable*, 1> list{m_handle};
    return platform::waitForAny(list, ms) == 0;
}

// ---- VMEvent

VMEvent::VMEvent(bool manualReset, bool initialState) {
    CreateEventA(manualReset, initialState);
}

VMEvent::VMEvent(VMHandle existing) {
    Attach(existing);
}

bool VMEvent::CreateEventA(bool manualReset, bool initialState) {
    auto* event = new (std::nothrow) platform::Event(manualReset, initialState);
    // Runs even when the allocation failed: the previous owned event is freed and the wrapper ends
    // up with a null handle. The constructor drops the result, so its caller has to look at the
    // handle.
    TakeOwnership(event);
    return event != nullptr;
}

platform::Event* VMEvent::event() const {
    // A queue sets and resets its event for every packet: an exact match of
    // the type needs no walk of the class tree.
    if (m_handle && typeid(*m_handle) == typeid(platform::Event)) return static_cast<platform::Event*>(m_handle);
    // Reached for a null handle, a class derived from Event, or another kind of waitable; the cast
    // gives null for the first and the last.
    return dynamic_cast<platform::Event*>(m_handle);
}

bool VMEvent::SetEvent() {
    platform::Event* e = event();
    if (!e) return false;
    e->set();
    return true;
}

bool VMEvent::ResetEvent() {
    platform::Event* e = event();
    if (!e) return false;
    e->reset();
    return true;
}

bool VMEvent::PulseEvent() {
    platform::Event* e = event();
    if (!e) return false;
    e->set();
    e->reset();
    return true;
}

bool VMEvent::IsSet() const {
    platform::Event* e = event();
    return e && e->isSet();
}

// ---- VMSemaphore

VMSemaphore::VMSemaphore(int32_t initialCount, int32_t maximumCount) {
    CreateSemaphoreA(initialCount, maximumCount);
}

VMSemaphore::VMSemaphore(VMHandle existing) {
    Attach(existing);
}

bool VMSemaphore::CreateSemaphoreA(int32_t initialCount, int32_t maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        // Bad counts also discard the semaphore held before, so after a failure the wrapper is
        // empty and does not keep the old object.
        TakeOwnership(nullptr);
        return false;
    }
    auto* semaphore = new (std::nothrow) platform::Semaphore(initialCount, maximumCount);
    TakeOwnership(semaphore);
    return semaphore != nullptr;
}

platform::Semaphore* VMSemaphore::semaphore() const {
    return dynamic_cast<platform::Semaphore*>(m_handle);
}

bool VMSemaphore::ReleaseSemaphore(int32_t count, int32_t* previousCount) {
    platform::Semaphore* s = semaphore();
    return s && s->release(count, previousCount);
}

// ---- VMMutex

VMMutex::VMMutex(bool initialOwner) {
    CreateMutexA(initialOwner);
}

VMMutex::VMMutex(VMHandle existing) {
    Attach(existing);
}

bool VMMutex::CreateMutexA(bool initialOwner) {
    auto* mutex = new (std::nothrow) platform::Mutex();
    TakeOwnership(mutex);
    if (mutex && initialOwner) mutex->lock();
    return mutex != nullptr;
}

platform::Mutex* VMMutex::mutex() const {
    return dynamic_cast<platform::Mutex*>(m_handle);
}

bool VMMutex::ReleaseMutex() {
    platform::Mutex* m = mutex();
    // Only the thread that holds the mutex may unlock it; any other caller gets false and the lock
    // stays as it was.
    if (!m || !m->ownedByCurrentThread()) return false;
    m->unlock();
    return true;
}

// ---- VMWaitableTimer

VMWaitableTimer::VMWaitableTimer(bool manualReset) {
    CreateWaitableTimerA(manualReset);
}

VMWaitableTimer::VMWaitableTimer(VMHandle existing) {
    Attach(existing);
}

bool VMWaitableTimer::CreateWaitableTimerA(bool manualReset) {
    auto* timer = new (std::nothrow) platform::WaitableTimer(manualReset);
    TakeOwnership(timer);
    return timer != nullptr;
}

platform::WaitableTimer* VMWaitableTimer::timer() const {
    return dynamic_cast<platform::WaitableTimer*>(m_handle);
}

bool VMWaitableTimer::SetWaitableTimer(int64_t dueTime, int32_t period, void (*completion)(void*, uint32_t, uint32_t),
                                       void* completionArg, bool resume) {
    if (dueTime > 0 || period != 0 || completion != nullptr) return false;
    // Relative 100 ns units, rounded up to whole milliseconds.
    const uint64_t units = static_cast<uint64_t>(-(dueTime + 1)) + 1;
    uint64_t ms = dueTime == 0 ? 0 : (units + 9999) / 10000;
    // Keeps a very long finite delay from turning into the infinite marker, and makes the cast to
    // 32 bits lossless.
    if (ms >= platform::kInfinite) ms = platform::kInfinite - 1;
    return SetWaitableTimerMS(static_cast<uint32_t>(ms));
}

bool VMWaitableTimer::SetWaitableTimerMS(uint32_t ms) {
    platform::WaitableTimer* t = timer();
    if (!t) return false;
    t->setRelative(ms);
    return true;
}

bool VMWaitableTimer::CancelWaitableTimer() {
    platform::WaitableTimer* t = timer();
    if (!t) return false;
    t->cancel();
    return true;
}

// ---- VMCriticalSection

VMCriticalSection::VMCriticalSection() : m_section(new (std::nothrow) platform::CriticalSection()) {
    // Lock and Unlock use m_section without a check, so construction must not succeed without it.
    if (!m_section) throw VMMemoryException();
}

VMCriticalSection::~VMCriticalSection() = default;

// ---- VMSyncEngine

VMSyncEngine::VMSyncEngine(int32_t initialCapacity) {
    // A negative capacity would become a huge size_t, so only positive values are reserved.
    if (initialCapacity > 0) m_handles.reserve(static_cast<std::size_t>(initialCapacity));
}

int32_t VMSyncEngine::AddSyncObject(VMHandle handle) {
    // The pointer is borrowed: the engine never deletes it, so the object has to outlive its place
    // in the list.
    m_handles.push_back(handle);
    return static_cast<int32_t>(m_handles.size()) - 1;
}

void VMSyncEngine::RemoveSyncObject(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_handles.size()) return;
    // Indexes handed out earlier go stale here: after removing index 1 of 3, the handle that was
    // at 2 answers to 1.
    m_handles.erase(m_handles.begin() + index);
}

uint32_t VMSyncEngine::WaitForSyncObjects(bool waitAll, uint32_t ms) {
    if (m_handles.empty()) return VM_WAIT_FAILED;
    const int result = waitAll ? platform::waitForAll(m_handles, ms) : platform::waitForAny(m_handles, ms);
    // Tested before the general negative check so that a timeout is never reported as a failure.
    if (result == platform::kWaitTimeout) return VM_WAIT_TIMEOUT;
    if (result < 0) return VM_WAIT_FAILED;
    return VM_WAIT_OBJECT_0 + static_cast<uint32_t>(result);
}
