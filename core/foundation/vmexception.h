#pragma once
// The core library's exceptions.
//
// They are thrown BY VALUE and caught by reference (`catch (const VMException& e)`),
// so no handler can leak or double-free them. Code that needs to keep one
// beyond its handler takes a heap copy with Clone() into a VMExceptionPtr;
// Delete() frees such a copy.

#include "core/foundation/vmobject.h"
#include "core/foundation/vmstring.h"

#include <exception>
#include <memory>

class VMException : public VMObject, public std::exception {
public:
    VMException() = default;
    explicit VMException(_VM::CString message) : m_message(std::move(message)) {}
    VMException(const VMException&) = default;
    VMException& operator=(const VMException&) = default;
    ~VMException() override = default;

    // A copy of the message text.
    virtual _VM::CString TranslateException() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

    // A heap copy of the same kind, for keeping past the handler.
    virtual VMException* Clone() const { return new VMException(*this); }
    // Frees a heap exception (one from Clone or new); null-safe through VMDeleteException.
    void Delete() { delete this; }

protected:
    _VM::CString m_message;
};

inline void VMDeleteException(VMException* e) {
    if (e) e->Delete();
}

struct VMExceptionDeleter {
    void operator()(VMException* e) const { VMDeleteException(e); }
};
using VMExceptionPtr = std::unique_ptr<VMException, VMExceptionDeleter>;

// Out of memory; the text of result code 1.
class VMMemoryException : public VMException {
public:
    VMMemoryException();
    VMException* Clone() const override { return new VMMemoryException(*this); }
};

// An internal failure with a given text (or the internal-error text).
class VMUserException : public VMException {
public:
    explicit VMUserException(const char* text = nullptr);
    VMException* Clone() const override { return new VMUserException(*this); }
};

// A file could not be read or written.
class VMStorageException : public VMException {
public:
    VMStorageException();
    VMException* Clone() const override { return new VMStorageException(*this); }
};

// An operation failed with a result code; its text is empty.
class VMFailedException : public VMException {
public:
    explicit VMFailedException(long result) : m_result(result) {}
    long GetResult() const { return m_result; }
    VMException* Clone() const override { return new VMFailedException(*this); }

private:
    long m_result;
};

// Where the exceptions take their texts: (section, key) -> text. The core
// object installs its language lookup here; without one every text is the
// no-engine marker "***  Error ***".
using VMCoreTextSource = _VM::CString (*)(const char* section, const char* key);
void VMSetCoreTextSource(VMCoreTextSource source);
_VM::CString VMGetCoreText(const char* section, const char* key);

// Section of the library's own texts and of the global tables.
inline constexpr const char* kVMCoreSection = "OSTRELL";
inline constexpr const char* kVMGlobalsSection = "INCODE.OR.GLOBALS";
inline constexpr const char* kVMNoEngineText = "***  Error ***";

// Runs work() and turns any VMException into `failure` (result 14 for the
// engines' exported operations). Other results pass through.
template <class F>
long VMRunCatching(F&& work, long failure = 14) {
    try {
        return work();
    } catch (const VMException&) {
        return failure;
    }
}
