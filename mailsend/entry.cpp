// The component library's entry points.
#include "mailsend/ebrevanto_object.h"

namespace com = platform::com;

// C linkage keeps the names unmangled so that they can be looked up by name, and default
// visibility exports them even when the build hides symbols.
#define BREVANTO_EXPORT extern "C" __attribute__((visibility("default")))

BREVANTO_EXPORT com::HRESULT DllGetClassObject(const char* clsid, const char* iid, void** out) {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (!clsid || !iid) return com::E_INVALIDARG;
    if (!com::SameGuid(clsid, brevanto::kCLSID_EBrevanto)) return com::CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) com::ClassFactory(&brevanto::CreateEBrevanto, brevanto::ComponentModule());
    if (!factory) return com::E_OUTOFMEMORY;
    // Held across QueryInterface, so that the Release below frees the factory when the interface
    // was refused and otherwise leaves the caller's reference.
    factory->AddRef();
    const com::HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

BREVANTO_EXPORT com::HRESULT DllCanUnloadNow() {
    return brevanto::ComponentModule().count() == 0 ? com::S_OK : com::S_FALSE;
}

BREVANTO_EXPORT com::HRESULT DllRegisterServer() {
    // The function's own address identifies this library, not the program that loaded it.
    const std::string path = com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (path.empty()) return com::SELFREG_E_CLASS;
    return com::RegisterClass(brevanto::EBrevantoRegistration(path));
}

BREVANTO_EXPORT com::HRESULT DllUnregisterServer() {
    // Removal passes no library path; the ids come from the same registration.
    return com::UnregisterClass(brevanto::EBrevantoRegistration(""));
}
