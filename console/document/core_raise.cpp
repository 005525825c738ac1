#include "console/document/core_raise.h"

#include "core/foundation/vmexception.h"

namespace radurad {

// The core library's exceptions are thrown by value and caught by reference,
// so the catcher never has to free them.
void ThrowVMUserException(const char* text) {
    throw VMUserException(text);
}

void ThrowVMMemoryException() {
    throw VMMemoryException();
}

}  // namespace radurad
