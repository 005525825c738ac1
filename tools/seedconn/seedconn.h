// Writes the saved connection ("Reconnect") that the console opens when it
// starts with its CONNECT switch. The record is written by the transport
// engine itself, so its layout is the engine's: an empty password and the
// default login code of a TCP/IP connection. The connection wizard's LAN
// page is prefilled with the same address and port.
#pragma once

#include <cstdint>
#include <string>

namespace seedconn {

// A TCP/IP connection to a dotted IPv4 address and a port (1..65535).
struct Target {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
    // Set: a USB connection to the unit of this name (product "_" serial).
    std::string usbUnit;
};

// Parses "--address A --port N" (either order; the address defaults to
// 127.0.0.1), or "--usb UNIT". An empty error means success.
std::string ParseArguments(int argc, const char* const* argv, Target& out);

// The console's connection settings (its profile's "Settings\\Connect").
inline constexpr const char* kConsoleConnectKey =
    "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\QM-ORV200\\QM-ORV Tarnwick\\Settings\\Connect";

// Saves the connection through the engine, and the connection wizard's LAN
// settings (SaveWizardConnection); false when the registry refused it.
bool SaveTcpConnection(const Target& target);
// The connection wizard's stored kind (LAN), address and the port for it.
bool SaveWizardConnection(const Target& target);
// Saves a USB connection to the named unit.
bool SaveUsbConnection(const Target& target);

}  // namespace seedconn
