// A minimal component layer: counted interfaces queried by interface id,
// class ids as GUID strings, a class factory per class, registration of a
// class id to the shared library that serves it (in the ClassesRoot of our
// registry) and creation through dlopen and the library's exported
// DllGetClassObject.
//
// A component library exports, with C linkage:
//   HRESULT DllGetClassObject(const char* clsid, const char* iid, void** out);
//   HRESULT DllCanUnloadNow();
//   HRESULT DllRegisterServer();
//   HRESULT DllUnregisterServer();
// Strings are UTF-8 std::string; an out pointer that is null gives E_POINTER.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004F000u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

inline constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

// Interface and class ids: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", compared
// without regard to case.
inline constexpr const char* IID_IUnknown = "{00000000-0000-0000-C000-000000000046}";
inline constexpr const char* IID_IClassFactory = "{00000001-0000-0000-C000-000000000046}";
inline constexpr const char* IID_IDispatch = "{00020400-0000-0000-C000-000000000046}";

bool IsGuid(std::string_view text);
bool SameGuid(std::string_view a, std::string_view b);
// The canonical (upper-case, braced) form; empty when text is no GUID.
std::string CanonicalGuid(std::string_view text);

class IUnknown {
public:
    virtual HRESULT QueryInterface(const char* iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    // outer: the controlling unknown of an aggregate, or null.
    virtual HRESULT CreateInstance(IUnknown* outer, const char* iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// A counted reference to an interface.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds.
    static ComPtr attach(T* p) {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    ComPtr(const ComPtr& o) : m_p(o.m_p) {
        if (m_p) m_p->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }
    void reset() {
        if (T* p = std::exchange(m_p, nullptr)) p->Release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out parameters: releases what is held and gives the slot.
    void** put() {
        reset();
        return reinterpret_cast<void**>(&m_p);
    }

private:
    T* m_p = nullptr;
};

// Live objects and server locks of one component library; DllCanUnloadNow
// answers S_OK only at zero.
class ModuleCount {
public:
    void lock() { m_count.fetch_add(1, std::memory_order_relaxed); }
    void unlock() { m_count.fetch_sub(1, std::memory_order_acq_rel); }
    long count() const { return m_count.load(std::memory_order_acquire); }

private:
    std::atomic<long> m_count{0};
};

// The class factory of a component class: Creator is
//   HRESULT (*)(IUnknown* outer, const char* iid, void** out).
class ClassFactory final : public IClassFactory {
public:
    using Creator = HRESULT (*)(IUnknown* outer, const char* iid, void** out);
    ClassFactory(Creator creator, ModuleCount& module) : m_creator(creator), m_module(module) {}

    HRESULT QueryInterface(const char* iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT CreateInstance(IUnknown* outer, const char* iid, void** out) override;
    HRESULT LockServer(bool lock) override;

private:
    ~ClassFactory() override = default;
    Creator m_creator;
    ModuleCount& m_module;
    std::atomic<uint32_t> m_refs{0};
};

// Registration of an in-process class in ClassesRoot:
//   <progId>\(default) = description, <progId>\CLSID = clsid
//   <versionIndependentProgId>\(default), \CLSID, \CurVer = progId
//   CLSID\<clsid>\(default) = description, ProgID, VersionIndependentProgID,
//   InprocServer32\(default) = module path, ThreadingModel; TypeLib (when given).
struct ClassRegistration {
    std::string clsid;
    std::string description;
    std::string progId;
    std::string versionIndependentProgId;
    std::string threadingModel;
    std::string typeLib;
    std::string modulePath;
};
HRESULT RegisterClass(const ClassRegistration& reg);
// Removes the class key and the two ProgID keys; the CLSID parent stays.
HRESULT UnregisterClass(const ClassRegistration& reg);

// The class id that a ProgID names; empty when none is registered.
std::string ClassIdFromProgId(const std::string& progId);
// The module registered for a class id; empty when none.
std::string ServerPathOf(const std::string& clsid);

// Loads a component library and runs its DllRegisterServer or
// DllUnregisterServer (what an installer or a first start does).
HRESULT RegisterServer(const std::string& modulePath);
HRESULT UnregisterServer(const std::string& modulePath);

// Creates an object of a registered class: loads its module (kept loaded for
// the life of the process), asks its class factory and the interface.
HRESULT CreateInstance(const std::string& clsid, IUnknown* outer, const char* iid, void** out);

// The file of the loaded module (shared library or program) that holds the
// address; empty when unknown.
std::string ModulePathOf(const void* addressInModule);

}  // namespace platform::com
