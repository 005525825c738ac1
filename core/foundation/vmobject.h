#pragma once
// Reference-counted base of the core library's objects and the counted
// reference through which they are handed out.

#include <atomic>
#include <cstdint>
#include <utility>

class VMObject {
public:
    // A new object holds one reference, owned by whoever created it.
    VMObject() noexcept : m_refCount(1) {}
    // A copy is a new object with its own single reference; sharing the
    // source's count would let either free the other.
    VMObject(const VMObject&) noexcept : m_refCount(1) {}
    VMObject& operator=(const VMObject&) noexcept { return *this; }
    virtual ~VMObject() = default;

    VMObject* AddRef() noexcept {
        m_refCount.fetch_add(1, std::memory_order_relaxed);
        return this;
    }

    // Drops one reference; the last one deletes the object. Returns the count left.
    int32_t Release() noexcept {
        const int32_t left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    int32_t GetRefCount() const noexcept { return m_refCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_refCount;
};

// Holds exactly one reference on its object while it is not empty.
// Construction from a pointer ADDS a reference; use SPtr::Adopt (or MakeSPtr)
// to take over the reference that a new object is born with.
template <class T>
class SPtr {
public:
    SPtr() noexcept = default;
    SPtr(std::nullptr_t) noexcept {}
    SPtr(T* object) noexcept : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    SPtr(const SPtr& other) noexcept : SPtr(other.m_object) {}
    SPtr(SPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    SPtr(const SPtr<U>& other) noexcept : SPtr(other.get()) {}
    ~SPtr() { Reset(); }

    SPtr& operator=(const SPtr& other) noexcept {
        SPtr(other).swap(*this);
        return *this;
    }
    SPtr& operator=(SPtr&& other) noexcept {
        SPtr(std::move(other)).swap(*this);
        return *this;
    }
    SPtr& operator=(T* object) noexcept {
        SPtr(object).swap(*this);
        return *this;
    }

    // Takes over one reference already held by the caller (no AddRef).
    static SPtr Adopt(T* object) noexcept {
        SPtr result;
        result.m_object = object;
        return result;
    }

    // Gives the reference to the caller, leaving this empty.
    T* Detach() noexcept { return std::exchange(m_object, nullptr); }

    void Reset() noexcept {
        if (T* object = std::exchange(m_object, nullptr)) object->Release();
    }

    void swap(SPtr& other) noexcept { std::swap(m_object, other.m_object); }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    bool operator!() const noexcept { return m_object == nullptr; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

template <class T, class... Args>
SPtr<T> MakeSPtr(Args&&... args) {
    return SPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}
