// brevanto_register <module>: registers the mail component for the user
// from its module (the module's own registration), as an installation does.
// Exit code 0 when it is registered.
#include "platform/com/com.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brevanto_register <module>\n");
        return 2;
    }
    const platform::com::HRESULT hr = platform::com::RegisterServer(argv[1]);
    if (platform::com::Failed(hr)) {
        std::fprintf(stderr, "brevanto_register: %s was not registered (0x%08X)\n", argv[1], static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}
