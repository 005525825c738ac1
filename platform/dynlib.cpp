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
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynLib::open(const std::string& pathOrName) {
    close();
    error_.clear();
    if (pathOrName.empty()) {
        error_ = "no library name";
        return false;
    }
    dlerror();
    handle_ = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : ("cannot load " + pathOrName);
        return false;
    }
    return true;
}

void* DynLib::symbol(const char* name) const {
    if (!handle_ || !name) {
        error_ = "library not loaded";
        return nullptr;
    }
    dlerror();
    void* p = ::dlsym(handle_, name);
    if (!p) {
        const char* e = dlerror();
        error_ = e ? e : (std::string("symbol not found: ") + name);
    }
    return p;
}

void DynLib::close() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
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
    return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace platform
