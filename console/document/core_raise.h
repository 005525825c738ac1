// Raising the core library's exceptions from the console's document code, so
// one catch of VMException shows every such failure the same way.
#pragma once

namespace radurad {

// Throws a VMUserException carrying a copy of text (none when null).
[[noreturn]] void ThrowVMUserException(const char* text);
// Throws a VMMemoryException.
[[noreturn]] void ThrowVMMemoryException();

}  // namespace radurad
