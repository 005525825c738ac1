/*
 * Owns one dlopen handle at a time and closes it on destruction, on reopening and before taking
 * over another's. open and symbol leave the reason for a failure in m_error for error() to return;
 * a later success of symbol does not clear it.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <utility>

namespace platform {

DynLib::~DynLib() {
    close();
}

DynLib::DynLib(DynLib&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
    // Without this test a self-move would close the library it should keep.
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool DynLib::open(const std::string& pathOrName) {
    close();
    m_error.clear();
    if (pathOrName.empty()) {
        m_error = "no library name";
        return false;
    }
    dlerror();
    m_handle = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        m_error = e ? e : ("cannot load " + pathOrName);
        return false;
    }
    return true;
}

void* DynLib::symbol(const char* name) const {
    if (!m_handle || !name) {
        m_error = "library not loaded";
        return nullptr;
    }
    // Clears an older dlerror message, so the one read below belongs to this lookup.
    dlerror();
    void* p = ::dlsym(m_handle, name);
    if (!p) {
        const char* e = dlerror();
        m_error = e ? e : (std::string("symbol not found: ") + name);
    }
    return p;
}

void DynLib::close() {
    if (m_handle) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}

std::string moduleDirOf(const void* addressInModule) {
    Dl_info info{};
    if (!addressInModule || ::dladdr(addressInModule, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    std::string file = info.dli_fname;
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved)) file = resolved;
    auto slash = file.rfind('/');
    if (slash == std::string::npos) return {};
    // /opt/a/x.so gives /opt/a; a module directly in the root gives / rather than an empty string.
    return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace platform
