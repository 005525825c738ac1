/*
 * Serves component classes from shared libraries by way of registry entries. RegisterClass stores
 * a module path under a class id; CreateInstance reads it back, loads that module once per
 * process, asks its exported entry for a class factory and lets the factory make the object.
 * ClassFactory is the library's side of this: its references and LockServer calls count in the
 * shared ModuleCount. Class ids go through CanonicalGuid before they become key names, so letter
 * case does not matter in lookups.
 */
#include "platform/com/com.h"

#include "platform/dynlib.h"
#include "platform/registry.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

namespace platform::com {

using platform::RegKey;
using platform::RegResult;
using platform::RegRoot;

namespace {

using GetClassObjectFn = HRESULT (*)(const char* clsid, const char* iid, void** out);

std::string classKey(const std::string& clsid) {
    return "CLSID\\" + clsid;
}

bool validKeyName(const std::string& name) {
    return !name.empty() && name.find('\\') == std::string::npos;
}

}  // namespace

bool IsGuid(std::string_view t) {
    if (t.size() != 38 || t.front() != '{' || t.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        // Positions 9, 14, 19 and 24 must hold dashes and the others hex digits; the cast keeps a
        // negative char out of isxdigit, where it would be undefined.
        if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

std::string CanonicalGuid(std::string_view text) {
    if (!IsGuid(text)) return {};
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool SameGuid(std::string_view a, std::string_view b) {
    // Text that is no GUID matches nothing, not even an identical string.
    if (!IsGuid(a) || !IsGuid(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

HRESULT ClassFactory::QueryInterface(const char* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!iid) return E_INVALIDARG;
    if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

uint32_t ClassFactory::AddRef() {
    // m_refs starts at 0, so the first AddRef, not construction, takes the module lock.
    const uint32_t n = m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
    // A handed-out factory keeps its library in memory like a live object.
    if (n == 1) m_module.lock();
    return n;
}

uint32_t ClassFactory::Release() {
    const uint32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) {
        // m_module is a member and is gone after the delete, so the reference is copied first.
        // Unlocking comes last, so this factory's count is held until its destructor has finished.
        ModuleCount& module = m_module;
        delete this;
        module.unlock();
    }
    return n;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const char* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!iid) return E_INVALIDARG;
    return m_creator(outer, iid, out);
}

HRESULT ClassFactory::LockServer(bool lock) {
    if (lock)
        m_module.lock();
    else
        m_module.unlock();
    return S_OK;
}

HRESULT RegisterClass(const ClassRegistration& reg) {
    const std::string clsid = CanonicalGuid(reg.clsid);
    if (clsid.empty() || reg.modulePath.empty() || !validKeyName(reg.progId) ||
        !validKeyName(reg.versionIndependentProgId))
        return E_INVALIDARG;
    bool ok = true;
    auto set = [&](const std::string& path, const char* name, const std::string& value) {
        RegKey key;
        // After one failure ok stays false and the later writes are skipped; those already made
        // remain.
        ok = ok && RegKey::open(RegRoot::ClassesRoot, path, key, true) == RegResult::Ok &&
             key.setString(name, value) == RegResult::Ok;
    };
    set(reg.progId, "", reg.description);
    set(reg.progId + "\\CLSID", "", clsid);
    set(reg.versionIndependentProgId, "", reg.description);
    set(reg.versionIndependentProgId + "\\CLSID", "", clsid);
    set(reg.versionIndependentProgId + "\\CurVer", "", reg.progId);
    // The class key is written afresh.
    const RegResult del = RegKey::deleteKey(RegRoot::ClassesRoot, classKey(clsid));
    ok = ok && (del == RegResult::Ok || del == RegResult::NotFound);
    const std::string k = classKey(clsid);
    set(k, "", reg.description);
    set(k + "\\ProgID", "", reg.progId);
    set(k + "\\VersionIndependentProgID", "", reg.versionIndependentProgId);
    set(k + "\\InprocServer32", "", reg.modulePath);
    set(k + "\\InprocServer32", "ThreadingModel", reg.threadingModel);
    if (!reg.typeLib.empty()) set(k + "\\TypeLib", "", reg.typeLib);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterClass(const ClassRegistration& reg) {
    const std::string clsid = CanonicalGuid(reg.clsid);
    // An empty name or one with a backslash would aim the deletions below at something other than
    // a single top-level key.
    if (clsid.empty() || !validKeyName(reg.progId) || !validKeyName(reg.versionIndependentProgId)) return E_INVALIDARG;
    bool ok = true;
    for (const std::string& path : {classKey(clsid), reg.progId, reg.versionIndependentProgId}) {
        // Each key is tried even after a failure, and one already absent counts as removed, so a
        // repeated call succeeds.
        const RegResult r = RegKey::deleteKey(RegRoot::ClassesRoot, path);
        ok = ok && (r == RegResult::Ok || r == RegResult::NotFound);
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

std::string ClassIdFromProgId(const std::string& progId) {
    if (!validKeyName(progId)) return {};
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::ClassesRoot, progId + "\\CLSID", key) != platform::RegResult::Ok)
        return {};
    // A stored value that is no GUID comes back as empty, like a missing key.
    return CanonicalGuid(key.getStringOr("", ""));
}

std::string ServerPathOf(const std::string& clsid) {
    const std::string id = CanonicalGuid(clsid);
    if (id.empty()) return {};
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::ClassesRoot, classKey(id) + "\\InprocServer32", key) !=
        platform::RegResult::Ok)
        return {};
    return key.getStringOr("", "");
}

HRESULT CreateInstance(const std::string& clsid, IUnknown* outer, const char* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!iid || !IsGuid(clsid)) return E_INVALIDARG;
    const std::string path = ServerPathOf(clsid);
    // Only an absolute path: a bare name would be searched for by the loader.
    if (path.empty() || path.front() != '/') return REGDB_E_CLASSNOTREG;

    // Loaded modules stay for the life of the process, as objects they made
    // may outlive any one caller.
    static std::mutex lock;
    // Never deleted, so no destructor closes the modules at process exit while objects from them
    // may still exist.
    static auto* modules = new std::map<std::string, std::unique_ptr<platform::DynLib>>;
    GetClassObjectFn getClassObject = nullptr;
    {
        // Guards the map and the loading only. The module's class factory is fetched and used
        // after the lock is released, so a creator there may call CreateInstance again without
        // blocking on this mutex.
        std::lock_guard lk(lock);
        auto& lib = (*modules)[path];
        if (!lib) {
            auto fresh = std::make_unique<platform::DynLib>();
            if (!fresh->open(path)) {
                // Drops the empty slot that operator[] made; lib dangles from here, hence the
                // immediate return.
                modules->erase(path);
                return CO_E_DLLNOTFOUND;
            }
            lib = std::move(fresh);
        }
        getClassObject = lib->function<GetClassObjectFn>("DllGetClassObject");
    }
    if (!getClassObject) return CO_E_ERRORINDLL;
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(CanonicalGuid(clsid).c_str(), IID_IClassFactory, factory.put());
    if (Failed(hr)) return hr;
    // Success with no pointer stored is refused here, before the factory is used.
    if (!factory) return E_UNEXPECTED;
    return factory->CreateInstance(outer, iid, out);
}

namespace {

HRESULT runServerEntry(const std::string& modulePath, const char* entry) {
    platform::DynLib lib;
    if (modulePath.empty() || !lib.open(modulePath)) return CO_E_DLLNOTFOUND;
    auto fn = lib.function<HRESULT (*)()>(entry);
    // The entry runs while lib is open; lib's destructor closes it after the result is taken.
    return fn ? fn() : CO_E_ERRORINDLL;
}

}  // namespace

HRESULT RegisterServer(const std::string& modulePath) {
    return runServerEntry(modulePath, "DllRegisterServer");
}

HRESULT UnregisterServer(const std::string& modulePath) {
    return runServerEntry(modulePath, "DllUnregisterServer");
}

std::string ModulePathOf(const void* addressInModule) {
    Dl_info info{};
    if (::dladdr(addressInModule, &info) == 0 || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    // An absolute path with links resolved; CreateInstance accepts a registered path only if it
    // starts with a slash. When realpath fails, the loader's own name is returned as it is.
    if (::realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace platform::com
