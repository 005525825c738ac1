// Dial-up connections: a dialer interface with two implementations.
//
// PppDialer starts pppd with an argument vector (never through a shell of
// ours) and a generated chat script that dials the modem; the script is
// created with mode 0600 in the per-user runtime folder and removed once the
// dial has ended. A password goes to pppd through a pipe (its passwordfd
// plugin), never on a command line.
//
// LoopbackDialer "dials" at once and reports the loopback address as the
// unit's end of the link: tests and the demonstration unit use it.
//
// Notifications come on a thread of the dialer, possibly before Dial has
// returned; a listener must be ready for that.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::ras {

using ConnectionId = uint32_t;  // 0: none

enum class DialState {
    Connected,     // the link is up and has an address
    Disconnected,  // the link went down (while dialling: the dial failed)
    Failed,        // the dial failed; error says why
};

// Dial errors.
enum DialError : int {
    kOk = 0,
    kBadRequest = 1,   // a number or init string the modem cannot be given
    kCannotStart = 2,  // the dial program or its script could not be set up
    kNoSuchConnection = 3,
    kLineBusy = 4,
    kNoAnswer = 5,
    kLinkFailed = 6,  // the dial program ended without a link
};

using Notify = std::function<void(ConnectionId, DialState, int error)>;

struct DialRequest {
    std::string entryName;    // shown in logs only
    std::string device;       // device name as EnumDevices lists it
    std::string phoneNumber;  // digits, spaces and dial characters only (IsDialableNumber)
    std::string initString;   // extra modem command sent before dialling; may be empty
    std::string user;
    std::string password;  // never logged, never on a command line
    unsigned baud = 115200;
};

struct Projection {
    std::string localAddress;
    std::string serverAddress;  // the unit's end of the PPP link
};

struct DeviceInfo {
    std::string name;  // e.g. "ttyUSB0"
    std::string type;  // "modem"
    std::string port;  // e.g. "/dev/ttyUSB0"
};

class Dialer {
public:
    virtual ~Dialer() = default;
    // Starts a dial; kOk with the connection's id, or an error. The outcome
    // arrives through `notify`.
    virtual int Dial(const DialRequest& request, Notify notify, ConnectionId* id) = 0;
    // The addresses of a connected link; kNoSuchConnection when none.
    virtual int GetProjection(ConnectionId id, Projection& out) = 0;
    // Ends a dial or a link; no notification follows. kNoSuchConnection for
    // an unknown id.
    virtual int HangUp(ConnectionId id) = 0;
    virtual std::vector<DeviceInfo> EnumDevices() = 0;
};

// The dialer the core's modem layer uses (a PppDialer unless set).
void SetDialer(std::shared_ptr<Dialer> dialer);
std::shared_ptr<Dialer> GetDialer();

// True when the text can stand in a chat script as a number to dial: 1 to 64
// digits, spaces and the dial characters * # , + P T W ! @ (p t w too).
bool IsDialableNumber(const std::string& number);
// True when the text can go to the modem as a command (printable ASCII,
// no quotes or backslashes).
bool IsSafeModemCommand(const std::string& command);
// The chat script that initialises the modem and dials the number; empty
// when the number or the init string is refused (see above).
std::string BuildChatScript(const DialRequest& request);

class LoopbackDialer : public Dialer {
public:
    enum class Mode { Answer, Busy, NoAnswer };

    LoopbackDialer();
    ~LoopbackDialer() override;

    void SetMode(Mode mode) { m_mode = mode; }
    void SetServerAddress(std::string address);
    // Breaks a connected link: the listener hears Disconnected.
    bool DropLink(ConnectionId id);
    // The last request dialled (its password field emptied).
    DialRequest LastRequest() const;
    size_t OpenConnections() const;
    // The id of the last dial, 0 before the first.
    ConnectionId LastId() const;

    int Dial(const DialRequest& request, Notify notify, ConnectionId* id) override;
    int GetProjection(ConnectionId id, Projection& out) override;
    int HangUp(ConnectionId id) override;
    std::vector<DeviceInfo> EnumDevices() override;
    void SetDevices(std::vector<DeviceInfo> devices);

private:
    struct Link {
        Notify notify;
        bool connected = false;
    };
    void worker();

    std::atomic<Mode> m_mode{Mode::Answer};
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::map<ConnectionId, Link> m_links;
    std::vector<std::function<void()>> m_pending;  // notifications to deliver
    std::vector<DeviceInfo> m_devices;
    std::string m_serverAddress = "127.0.0.1";
    DialRequest m_last;
    ConnectionId m_next = 1;
    bool m_stop = false;
    std::thread m_thread;
};

class PppDialer : public Dialer {
public:
    // Programs by name or path; the chat program is named inside pppd's
    // connect option (which pppd hands to a shell, quoted), so it should be
    // a full path.
    // The device list: USB modems (ttyUSB*, ttyACM*) in deviceDir, and the
    // serial ports (ttyS*) that have a port behind them: those whose
    // <sysDir>/class/tty/<name>/type names a UART (not 0, unknown).
    explicit PppDialer(std::string pppd = "pppd", std::string chat = "/usr/sbin/chat", std::string deviceDir = "/dev",
                       std::string sysDir = "/sys");
    ~PppDialer() override;

    int Dial(const DialRequest& request, Notify notify, ConnectionId* id) override;
    int GetProjection(ConnectionId id, Projection& out) override;
    int HangUp(ConnectionId id) override;
    std::vector<DeviceInfo> EnumDevices() override;

    // Milliseconds HangUp waits after SIGTERM before SIGKILL.
    void SetHangUpGrace(uint32_t ms) { m_grace = ms; }

private:
    struct Call;
    void monitor(std::shared_ptr<Call> call);

    std::string m_pppd;
    std::string m_chat;
    std::string m_deviceDir;
    std::string m_sysDir;
    uint32_t m_grace = 3000;
    std::mutex m_lock;
    std::map<ConnectionId, std::shared_ptr<Call>> m_calls;
    ConnectionId m_next = 1;
};

}  // namespace platform::ras
