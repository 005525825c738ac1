#pragma once
// The modem layer: a dial-up connection to the unit. The dialer (platform
// ras: pppd, or the loopback dialer of the tests and the demonstration unit)
// dials the unit, which answers as a PPP server; an inner TCP/IP layer then
// connects to the unit's end of the link and carries all traffic.
//
// The dial's user name is the setting "DialUpUser" (default "root"); its
// password is never stored: a client that needs one hands it over with
// SetDialPassword for the life of the process (default empty). The pauses of
// the hang-up are the settings "ModemHangUpDelay" (5000 ms before hanging up)
// and "ModemSettleDelay" (10000 ms after it).

#include "core/foundation/vmsync.h"
#include "core/transport/connectparams.h"
#include "core/transport/tcpiplayer.h"
#include "platform/ras/ras.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CRS232Layer : public CTransportLayer {
public:
    static constexpr const char* kEntryName = "QMORV Dial-up Connection";
    static constexpr const char* kDefaultUser = "root";

    CRS232Layer();
    ~CRS232Layer() override;

    // Given a _VMRS232ConnectParams: 0; 11 when the dial cannot start or
    // fails, or the link has no address; 7 when the client's shutdown event
    // ends the dial; the inner layer's 8 or 11 when the unit does not take
    // the TCP connection. Every failure after the dial started hangs up.
    long Connect(const void* parameters) override;
    // 3 when not dialled.
    long Disconnect() override;
    // 3 when not dialled, else the inner layer's result.
    long Send(const void* bytes, unsigned int length) override;

    // The layer registered for a dial-up connection, null when none.
    static CRS232Layer* FromHandlePermanent(platform::ras::ConnectionId handle);

    // The modems the dialer offers: TRUE with at least one in the list.
    static int DetectDevices(std::vector<VMRASDevice>& out);
    // The modem list from the dialer's devices: display name "name (port)",
    // or the name alone when the port is unknown; devices of other types are
    // left out. 23 when no modem is among them, else 0.
    static long BuildRASDevices(const std::vector<platform::ras::DeviceInfo>& devices, std::vector<VMRASDevice>& out);

    static void SetDialPassword(const char* password);

    int GetDialState() const { return m_context->state.load(); }

protected:
    // The dialer's notification, on the dialer's thread.
    void RasDialFunc1(platform::ras::DialState state, int error);

private:
    // Shared with the dialer's notifications, which may come after the layer
    // is gone.
    struct DialContext {
        std::mutex lock;
        CRS232Layer* layer = nullptr;
        VMEvent connected{false, false};
        VMEvent failed{false, false};
        std::atomic<int> state{0};  // 0 idle, 2 dialling, 1 connected
    };
    static void OnDialNotify(const std::shared_ptr<DialContext>& context, platform::ras::DialState state, int error);

    std::shared_ptr<platform::ras::Dialer> m_dialer;
    platform::ras::ConnectionId m_handle = 0;
    SPtr<CTCPIPLayer> m_inner;
    std::shared_ptr<DialContext> m_context;
};
