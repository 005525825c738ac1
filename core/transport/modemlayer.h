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
#include "platform/registry.h"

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
    void AbortSends() override;

    // The layer registered for a dial-up connection, null when none.
    static CRS232Layer* FromHandlePermanent(platform::ras::ConnectionId handle);

    // The modems the dialer offers: TRUE with at least one in the list.
    static int DetectDevices(std::vector<VMRASDevice>& out);
    // Has the engine build its modem list from the dialer's devices: TRUE
    // when that list holds a modem. With no device at all the engine's list
    // stays as it was.
    static int DetectDevices(CTransportEngine* engine);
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

// Puts a modem's initialisation string ("UserInit" of the modem's key in the
// machine's registry) in force for its lifetime and writes the earlier one
// back when it ends. With an empty init string it does nothing; a modem whose
// key cannot be found keeps its string unchanged.
class CSetModemInitString {
public:
    static constexpr const char* kValueName = "UserInit";
    // The modems' keys: the prefix, then the modem's number as four digits.
    static constexpr const char* kWinNTKeyPrefix =
        "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\";
    static constexpr const char* kWin9xKeyPrefix = "System\\CurrentControlSet\\Services\\Class\\Modem\\";

    CSetModemInitString(_VM::CString& modemName, _VM::CString& initString, SPtr<ZAZEZIZUDIZuro> core);
    ~CSetModemInitString();
    CSetModemInitString(const CSetModemInitString&) = delete;
    CSetModemInitString& operator=(const CSetModemInitString&) = delete;

    // The modem's key, opened: TRUE when found.
    int GetRegKey(platform::RegKey& key);
    int GetWin2kXPRegKey(platform::RegKey& key);
    int GetWin9xRegKey(platform::RegKey& key);
    // The modem's "UserInit"; empty when the key or the value is missing.
    _VM::CString GetInitString();
    // TRUE when written.
    int SetInitString(const char* text);

private:
    int FindModemKey(const char* prefix, const char* nameValue, platform::RegKey& key);

    _VM::CString& m_initString;
    _VM::CString& m_modemName;
    _VM::CString m_saved;
    SPtr<ZAZEZIZUDIZuro> m_core;
};
