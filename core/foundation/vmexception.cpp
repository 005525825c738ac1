/*
 * Gives the exceptions their texts through one process-wide callback. The constructors look the
 * text up at once, so installing another source later does not change existing exceptions.
 */
#include "core/foundation/vmexception.h"

#include <atomic>

namespace {
std::atomic<VMCoreTextSource> g_textSource{nullptr};
}

void VMSetCoreTextSource(VMCoreTextSource source) {
    g_textSource.store(source, std::memory_order_release);
}

_VM::CString VMGetCoreText(const char* section, const char* key) {
    const VMCoreTextSource source = g_textSource.load(std::memory_order_acquire);
    if (!source) return kVMNoEngineText;
    return source(section, key);
}

VMMemoryException::VMMemoryException() : VMException(VMGetCoreText(kVMGlobalsSection, "IDNewMessageErrorTable01")) {}

// Only a null pointer selects the looked-up text; an empty string is kept as given.
VMUserException::VMUserException(const char* text)
    : VMException(text ? _VM::CString(text) : VMGetCoreText(kVMCoreSection, "IDInternalError")) {}

VMStorageException::VMStorageException() : VMException(VMGetCoreText(kVMCoreSection, "IDFileException")) {}
