// seedconn: saves a connection for the console's CONNECT switch.
//   seedconn [--address A] --port N     TCP/IP
//   seedconn --usb UNIT                 USB, the unit named UNIT (product_serial)
// The address defaults to 127.0.0.1. The registry folder is the console's
// (VP_REGISTRY_DIR selects another).
#include "tools/seedconn/seedconn.h"

#include <cstdio>

int main(int argc, char** argv) {
    seedconn::Target target;
    const std::string error = seedconn::ParseArguments(argc, argv, target);
    if (!error.empty()) {
        std::fprintf(stderr, "seedconn: %s\nusage: seedconn [--address A] --port N | --usb UNIT\n", error.c_str());
        return 2;
    }
    if (!target.usbUnit.empty()) {
        if (!seedconn::SaveUsbConnection(target)) {
            std::fprintf(stderr, "seedconn: the connection could not be saved\n");
            return 1;
        }
        std::printf("seedconn: saved USB connection %s\n", target.usbUnit.c_str());
        return 0;
    }
    if (!seedconn::SaveTcpConnection(target)) {
        std::fprintf(stderr, "seedconn: the connection could not be saved\n");
        return 1;
    }
    std::printf("seedconn: saved connection %s:%u\n", target.address.c_str(), unsigned(target.port));
    return 0;
}
