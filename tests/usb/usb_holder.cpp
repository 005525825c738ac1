// A second process for the USB access library's tests.
//   usb_holder open <unit name>   opens the unit, prints "open <result> <handle>"
//                                 and waits to be killed
//   usb_holder lockdie            takes the device table's mutex and dies
//                                 holding it

#include "usb/include/qmhmxusb.h"
#include "usb/library/devicetable.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {
void Ignore(uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) {}
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "open" && argc > 2) {
        char name[QMHMXUSB_TEXT_SIZE] = {};
        std::strncpy(name, argv[2], sizeof name - 1);
        uint32_t handle = 0;
        const int32_t rc = QMHMXUSB_Open(QMHMXUSB_HWID_UNIT, &Ignore, &handle, nullptr, name);
        std::printf("open %d %u\n", rc, handle);
        std::fflush(stdout);
        for (;;) ::pause();
    }
    if (mode == "lockdie") {
        qmhmxusb::DeviceTable table;
        if (!table.Lock()) return 1;
        std::printf("locked\n");
        std::fflush(stdout);
        ::raise(SIGKILL);
    }
    return 2;
}
