// Loading shared libraries and their entry points.
#pragma once

#include <string>

namespace platform {

class DynLib {
public:
    DynLib() = default;
    ~DynLib();
    DynLib(DynLib&& other) noexcept;
    DynLib& operator=(DynLib&& other) noexcept;
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    // dlopen with RTLD_NOW | RTLD_LOCAL; closes what was open before.
    bool open(const std::string& pathOrName);
    void* symbol(const char* name) const;
    template <class F>
    F function(const char* name) const {
        return reinterpret_cast<F>(symbol(name));
    }
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    std::string error() const { return m_error; }

private:
    void* m_handle = nullptr;
    mutable std::string m_error;
};

// The folder of the loaded module (shared library or executable) that holds
// the address, or an empty string.
std::string moduleDirOf(const void* addressInModule);

}  // namespace platform
