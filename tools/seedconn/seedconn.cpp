/*
 * Turns command-line options into a Target and stores it as a saved connection. ParseArguments
 * checks the texts and fills the Target; the save functions do not check it again, so they rely on
 * values that passed the parser. For TCP/IP and USB alike, a parameter block is wrapped in a
 * record with the default login code, and a transport engine saves that record twice, as the saved
 * and as the automatic connection. TCP/IP then also fills the wizard's settings.
 */
#include "tools/seedconn/seedconn.h"

#include "core/foundation/ostrell.h"
#include "core/transport/connectparams.h"
#include "core/transport/tcpiplayer.h"
#include "core/transport/transportengine.h"
#include "platform/registry.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace seedconn {

namespace {

bool parsePort(const char* text, uint16_t& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good port.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // end == text catches text without digits, and *end catches a tail: "80x" stops at 'x' and
    // fails.
    if (errno != 0 || end == text || *end != '\0' || v < 1 || v > 65535) return false;
    out = static_cast<uint16_t>(v);
    return true;
}

bool isDottedIpv4(const std::string& text) {
    // Only the return value of inet_pton matters; a short form such as "127.1" or a host name
    // fails.
    in_addr a{};
    // The record keeps the text in 16 bytes with its terminator.
    return text.size() < 16 && inet_pton(AF_INET, text.c_str(), &a) == 1;
}

}  // namespace

std::string ParseArguments(int argc, const char* const* argv, Target& out) {
    // Filled locally so that out stays untouched on every error return.
    Target t;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Runs before the name is checked, so an unknown option in last place is also reported as
        // lacking a value.
        if (i + 1 >= argc) return a + " needs a value";
        const char* v = argv[++i];
        if (a == "--address") {
            if (!isDottedIpv4(v)) return std::string("not a dotted IPv4 address: ") + v;
            t.address = v;
        } else if (a == "--usb") {
            // The library's unit names are texts of at most 127 bytes.
            if (!*v || std::strlen(v) > 127) return std::string("bad unit name: ") + v;
            t.usbUnit = v;
        } else if (a == "--port") {
            if (!parsePort(v, t.port)) return std::string("bad port: ") + v;
            havePort = true;
        } else {
            return "unknown option " + a;
        }
    }
    if (!havePort && t.usbUnit.empty()) return "--port or --usb is needed";
    out = t;
    return {};
}

bool SaveTcpConnection(const Target& target) {
    _VMTCPIPConnectParams block;
    block.SetAddress(target.address.c_str());
    block.port = target.port;
    block.mode = 0;

    _VMConnectParams record;
    record.kind = VM_CONNECT_TCPIP;
    record.block = &block;
    record.SetPassword("");
    vmconnect::GetDefaultLoginCode(VM_CONNECT_TCPIP, record.loginCode);

    SPtr<CTransportEngine> engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
    // The saved connection and the automatic one that CONNECT starts.
    if (engine->SaveConnectParams(&record) == 0 || engine->SaveAutoConnectParams(&record) == 0) return false;
    // Reached only after both engine saves succeeded.
    return SaveWizardConnection(target);
}

bool SaveWizardConnection(const Target& target) {
    // The connection wizard's LAN page starts from the console's profile:
    // the kind, the record of three texts (two empty, then the address) and
    // the port the core keeps for the address.
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kConsoleConnectKey, key, true) !=
        platform::RegResult::Ok)
        return false;
    std::vector<uint8_t> record;
    auto put = [&record](const std::string& text) {
        const uint32_t n = static_cast<uint32_t>(text.size());
        for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(n >> (8 * i)));
        record.insert(record.end(), text.begin(), text.end());
    };
    put("");
    put("");
    put(target.address);
    if (key.setDword("Protocol", 0) != platform::RegResult::Ok) return false;
    if (key.setBinary("TCP IP", record) != platform::RegResult::Ok) return false;
    VMIPPool pool;
    return pool.SetPort(target.address.c_str(), target.port) != 0;
}

}  // namespace seedconn

namespace seedconn {

bool SaveUsbConnection(const Target& target) {
    VMUSBDevice device;
    const size_t cut = target.usbUnit.find('_');
    // Without a '_' cut is npos and the whole name becomes the model; "AB_12" gives model "AB",
    // while the identity keeps "AB_12".
    device.model = target.usbUnit.substr(0, cut).c_str();
    device.identity = target.usbUnit.c_str();
    _VMUSBConnectParams block;
    block.device = &device;

    _VMConnectParams record;
    record.kind = VM_CONNECT_USB;
    // The record points at locals, so block and device must outlive both saves.
    record.block = &block;
    record.SetPassword("");
    vmconnect::GetDefaultLoginCode(VM_CONNECT_USB, record.loginCode);

    SPtr<CTransportEngine> engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
    return engine->SaveConnectParams(&record) != 0 && engine->SaveAutoConnectParams(&record) != 0;
}

}  // namespace seedconn
