// The simulated bus. Its devices are described by VP_USB_SIMBUS: devices
// separated by ";", each a list of key=value pairs separated by ",":
//   port=N          the unit simulator's TCP port on 127.0.0.1 (required)
//   pid=1682        product id, hexadecimal (1682: ESQUSBMU, 1683: RWUSBMU)
//   manufacturer=, product=, serial=   the device's strings (serial: the
//                   device's instance id; empty product or serial allowed)
//   packet=64       maximum packet size of both bulk pipes
//   transfer=0      the maximum transfer size the bus grants (0: as asked)
//   resets=fail     the port is connected but not enabled, and port and
//                   pipe resets fail
//   configgrow=0    a faulty device: a read of the configuration descriptor
//                   with room for more than its first 9 bytes says (and
//                   brings) this many bytes more than the first read said
// A device has one interface with a bulk-in (0x81) and a bulk-out (0x02)
// endpoint. It plays the unit's USB main unit: it puts the packets written
// to it together into messages and forwards each to the simulator over its
// own loopback connection (opened with the first transfer after a claim),
// and frames every packet the simulator sends into USB packets for reading.
// A claim is exclusive between processes (a lock file per device).
// VP_USB_SIMBUS=@path reads the description from a file, one device a line
// or separated by ";", again at every poll of the host: a line added is a
// unit plugged in, a line removed a unit pulled out.
#include "usb/driver/host/bus.h"

#include "platform/paths.h"
#include "usb/library/framing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

namespace usbhost {

using namespace wdm;

namespace {

constexpr uint8_t kInEndpoint = 0x81;
constexpr uint8_t kOutEndpoint = 0x02;
constexpr uint32_t kPipeHandleBase = 0x1000;

struct SimConfig {
    uint16_t port = 0;
    uint16_t pid = 0x1682;
    std::string manufacturer = "Quorvella";
    std::string product = "QM-ORV200";
    std::string serial = "SIM0001";
    uint32_t packet = 64;
    uint32_t transfer = 0;
    bool resetsFail = false;
    uint32_t configGrow = 0;
};

std::string InstanceOf(const SimConfig& c) {
    return c.serial.empty() ? "SIMNOSERIAL" : c.serial;
}

class SimDevice : public BusDevice {
public:
    explicit SimDevice(SimConfig c) : m_c(std::move(c)) {}
    ~SimDevice() override { Release(); }

    std::string HardwareId() const override {
        char id[64];
        std::snprintf(id, sizeof id, "USB\\VID_F0A5&PID_%04X", m_c.pid);
        return id;
    }
    std::string InstanceId() const override { return InstanceOf(m_c); }

    bool Claim() override {
        const std::string path = platform::joinPath(platform::runtimeDir(), "usbsim-" + InstanceId() + ".lock");
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mu);
        m_lockFd = fd;
        return true;
    }

    void Release() override {
        int socket;
        std::deque<Transfer> pending;
        {
            std::lock_guard<std::mutex> lock(m_mu);
            socket = m_socket;
            m_socket = -1;
            pending.swap(m_pendingIn);
            m_packets.clear();
            m_fromHost.Reset();
            m_linkDown = false;
        }
        if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
        if (m_reader.joinable()) m_reader.join();
        if (socket >= 0) ::close(socket);
        for (auto& t : pending) t.done(STATUS_CANCELLED, 0);
        std::lock_guard<std::mutex> lock(m_mu);
        if (m_lockFd >= 0) {
            ::close(m_lockFd);  // drops the lock
            m_lockFd = -1;
        }
    }

    NTSTATUS GetDescriptor(uint8_t type, uint8_t index, uint16_t, uint8_t* buffer, uint32_t& length) override {
        std::vector<uint8_t> d;
        const bool hasSerial = !m_c.serial.empty();
        if (type == USB_DEVICE_DESCRIPTOR_TYPE) {
            d = {18,
                 1,
                 0x00,
                 0x02,
                 0xFF,
                 0xFF,
                 0xFF,
                 64,
                 0xA5,
                 0xF0,
                 static_cast<uint8_t>(m_c.pid),
                 static_cast<uint8_t>(m_c.pid >> 8),
                 0x00,
                 0x01,
                 1,
                 static_cast<uint8_t>(m_c.product.empty() ? 0 : 2),
                 static_cast<uint8_t>(hasSerial ? 3 : 0),
                 1};
        } else if (type == USB_CONFIGURATION_DESCRIPTOR_TYPE) {
            const auto mps0 = static_cast<uint8_t>(m_c.packet), mps1 = static_cast<uint8_t>(m_c.packet >> 8);
            d = {9,    2,    32,
                 0,    1,    1,
                 0,    0x80, 50,  // configuration
                 9,    4,    0,
                 0,    2,    0xFF,
                 0xFF, 0xFF, 0,  // interface 0
                 7,    5,    kInEndpoint,
                 2,    mps0, mps1,
                 0,  // bulk in
                 7,    5,    kOutEndpoint,
                 2,    mps0, mps1,
                 0};  // bulk out
            if (m_c.configGrow > 0 && length > 9) {
                // A vendor descriptor of the added length, and the total says so.
                const uint32_t grow = std::min<uint32_t>(m_c.configGrow, 255);
                d.push_back(static_cast<uint8_t>(grow));
                d.push_back(0xFF);
                d.resize(d.size() + grow - 2, 0);
                d[2] = static_cast<uint8_t>(d.size());
                d[3] = static_cast<uint8_t>(d.size() >> 8);
            }
        } else if (type == USB_STRING_DESCRIPTOR_TYPE) {
            if (index == 0) {
                d = {4, 3, 0x09, 0x04};
            } else {
                const std::string* s = index == 1                ? &m_c.manufacturer
                                       : index == 2              ? &m_c.product
                                       : index == 3 && hasSerial ? &m_c.serial
                                                                 : nullptr;
                if (!s) return STATUS_UNSUCCESSFUL;
                const size_t n = std::min<size_t>(s->size(), 126);
                d.push_back(static_cast<uint8_t>(2 + 2 * n));
                d.push_back(3);
                for (size_t i = 0; i < n; ++i) {
                    d.push_back(static_cast<uint8_t>((*s)[i]));
                    d.push_back(0);
                }
            }
        } else {
            return STATUS_UNSUCCESSFUL;
        }
        length = std::min<uint32_t>(length, static_cast<uint32_t>(d.size()));
        std::memcpy(buffer, d.data(), length);
        return STATUS_SUCCESS;
    }

    NTSTATUS SelectConfiguration(const uint8_t* configuration,
                                 std::vector<UsbdInterfaceInformation>& interfaces) override {
        if (!configuration) return STATUS_SUCCESS;
        for (auto& i : interfaces)
            for (auto& pipe : i.pipes) {
                pipe.pipeHandle = kPipeHandleBase + pipe.endpointAddress;
                if (m_c.transfer) pipe.maximumTransferSize = m_c.transfer;
            }
        return STATUS_SUCCESS;
    }

    void Bulk(uint64_t id, uint32_t pipeHandle, bool in, uint8_t* buffer, uint32_t length, Done done) override {
        if (pipeHandle != kPipeHandleBase + (in ? kInEndpoint : kOutEndpoint)) return done(STATUS_INVALID_PARAMETER, 0);
        if (!Connect()) return done(STATUS_UNSUCCESSFUL, 0);
        if (!in) return Write(buffer, length, std::move(done));
        std::unique_lock<std::mutex> lock(m_mu);
        if (!m_packets.empty()) {
            std::vector<uint8_t> packet = std::move(m_packets.front());
            m_packets.pop_front();
            lock.unlock();
            const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(packet.size()));
            std::memcpy(buffer, packet.data(), n);
            return done(STATUS_SUCCESS, n);
        }
        if (m_linkDown) {
            lock.unlock();
            return done(STATUS_UNSUCCESSFUL, 0);
        }
        m_pendingIn.push_back({id, buffer, length, std::move(done)});
    }

    void Cancel(uint64_t id) override {
        Done done;
        {
            std::lock_guard<std::mutex> lock(m_mu);
            for (auto it = m_pendingIn.begin(); it != m_pendingIn.end(); ++it)
                if (it->id == id) {
                    done = std::move(it->done);
                    m_pendingIn.erase(it);
                    break;
                }
        }
        if (done) done(STATUS_CANCELLED, 0);
    }

    NTSTATUS ResetPipe(uint32_t) override { return m_c.resetsFail ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS; }
    NTSTATUS PortStatus(uint32_t& status) override {
        status = USBD_PORT_CONNECTED | (m_c.resetsFail ? 0 : USBD_PORT_ENABLED);
        return STATUS_SUCCESS;
    }
    NTSTATUS ResetPort() override { return m_c.resetsFail ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS; }

private:
    struct Transfer {
        uint64_t id;
        uint8_t* buffer;
        uint32_t length;
        Done done;
    };

    bool Connect() {
        std::lock_guard<std::mutex> lock(m_mu);
        if (m_socket >= 0 || m_linkDown) return true;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(m_c.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        // Each message goes out as it is complete, as over the unit's own link.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_socket = fd;
        if (m_reader.joinable()) m_reader.join();
        m_reader = std::thread([this, fd] { Read(fd); });
        return true;
    }

    // The device's side of an OUT transfer: whole packets, put together
    // into messages for the simulator.
    void Write(const uint8_t* buffer, uint32_t length, Done done) {
        std::vector<std::vector<uint8_t>> messages;
        int socket;
        {
            std::lock_guard<std::mutex> lock(m_mu);
            socket = m_socket;
            for (uint32_t at = 0; at < length; at += m_c.packet)
                m_fromHost.Feed(buffer + at, std::min(m_c.packet, length - at), m_c.packet,
                                [&](const uint8_t* bytes, uint32_t n, uint32_t error) {
                                    if (error == 0) messages.emplace_back(bytes, bytes + n);
                                });
        }
        for (const auto& m : messages)
            for (size_t sent = 0; sent < m.size();) {
                const ssize_t n = socket < 0 ? -1 : ::send(socket, m.data() + sent, m.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return done(STATUS_UNSUCCESSFUL, 0);
                sent += static_cast<size_t>(n);
            }
        done(STATUS_SUCCESS, length);
    }

    // What the simulator sends: protocol packets (4-byte header with the
    // payload length in bytes 2 and 3), each framed into USB packets.
    void Read(int fd) {
        std::vector<uint8_t> stream;
        uint8_t chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            stream.insert(stream.end(), chunk, chunk + n);
            size_t used = 0;
            while (stream.size() - used >= 4) {
                const size_t length = 4 + ((stream[used + 2] | stream[used + 3] << 8) & 0x7FFF);
                if (stream.size() - used < length) break;
                Queue(stream.data() + used, static_cast<uint32_t>(length));
                used += length;
            }
            stream.erase(stream.begin(), stream.begin() + static_cast<long>(used));
        }
        std::deque<Transfer> failed;
        {
            std::lock_guard<std::mutex> lock(m_mu);
            // Lost, not closed by a release: reads fail until the next claim.
            if (m_socket != fd) return;
            m_linkDown = true;
            failed.swap(m_pendingIn);
        }
        for (auto& t : failed) t.done(STATUS_UNSUCCESSFUL, 0);
    }

    void Queue(const uint8_t* message, uint32_t length) {
        std::vector<std::vector<uint8_t>> packets;
        qmhmxusb::FrameMessage(message, length, m_c.packet, m_c.packet, [&](const uint8_t* p, size_t n) {
            packets.emplace_back(p, p + n);
            return true;
        });
        for (auto& p : packets) {
            Transfer t;
            {
                std::lock_guard<std::mutex> lock(m_mu);
                if (m_pendingIn.empty()) {
                    m_packets.push_back(std::move(p));
                    continue;
                }
                t = std::move(m_pendingIn.front());
                m_pendingIn.pop_front();
            }
            const uint32_t n = std::min<uint32_t>(t.length, static_cast<uint32_t>(p.size()));
            std::memcpy(t.buffer, p.data(), n);
            t.done(STATUS_SUCCESS, n);
        }
    }

    SimConfig m_c;
    std::mutex m_mu;
    int m_lockFd = -1;
    int m_socket = -1;
    bool m_linkDown = false;
    std::thread m_reader;
    qmhmxusb::Reassembler m_fromHost;
    std::deque<std::vector<uint8_t>> m_packets;
    std::deque<Transfer> m_pendingIn;
};

std::vector<SimConfig> Parse(const std::string& description) {
    std::vector<SimConfig> out;
    std::stringstream devices(description);
    std::string device;
    while (std::getline(devices, device, ';')) {
        if (device.empty()) continue;
        SimConfig c;
        std::stringstream fields(device);
        std::string field;
        bool ok = true;
        while (std::getline(fields, field, ',')) {
            const size_t eq = field.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
            char* end = nullptr;
            if (key == "port") {
                const unsigned long v = std::strtoul(value.c_str(), &end, 10);
                ok = ok && *end == 0 && v > 0 && v < 65536;
                c.port = static_cast<uint16_t>(v);
            } else if (key == "pid") {
                c.pid = static_cast<uint16_t>(std::strtoul(value.c_str(), &end, 16));
            } else if (key == "packet") {
                c.packet = static_cast<uint32_t>(std::strtoul(value.c_str(), &end, 10));
            } else if (key == "transfer") {
                c.transfer = static_cast<uint32_t>(std::strtoul(value.c_str(), &end, 10));
            } else if (key == "manufacturer") {
                c.manufacturer = value;
            } else if (key == "product") {
                c.product = value;
            } else if (key == "serial") {
                c.serial = value;
            } else if (key == "resets") {
                c.resetsFail = value == "fail";
            } else if (key == "configgrow") {
                c.configGrow = static_cast<uint32_t>(std::strtoul(value.c_str(), &end, 10));
            }
        }
        // The serial number names the lock file and the interface path.
        for (char ch : c.serial) ok = ok && ch != '/' && ch != '\\' && ch != '#';
        ok = ok && c.packet >= 8 && c.packet <= 1024;
        if (ok)
            out.push_back(c);
        else
            std::fprintf(stderr, "usbhost: simulated device ignored: %s\n", device.c_str());
    }
    return out;
}

// The description itself, or the text of the file that "@path" names (a
// missing file describes no device).
std::string ReadDescription(const std::string& description) {
    if (description.empty() || description[0] != '@') return description;
    std::string text;
    if (FILE* f = std::fopen(description.c_str() + 1, "re")) {
        char buf[1024];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < 65536) text.append(buf, n);
        std::fclose(f);
    }
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ';';
    return text;
}

class SimBus : public Bus {
public:
    explicit SimBus(std::string description) : m_description(std::move(description)) {}
    void Start(Arrived arrived, Departed departed) override {
        m_arrived = std::move(arrived);
        m_departed = std::move(departed);
        Sync();
    }
    void Stop() override {
        for (auto& d : m_devices) m_departed(d.get());
        m_devices.clear();
        m_synced = false;
    }
    // Units leave when their description has gone and arrive when a new
    // one (by serial number) has come.
    void Poll(bool) override {
        // A description given in the variable itself never changes.
        if (!m_description.empty() && m_description[0] == '@') Sync();
    }

private:
    void Sync() {
        // Nothing changed: nothing to do (and nothing to complain about again).
        std::string text = ReadDescription(m_description);
        if (m_synced && text == m_text) return;
        m_synced = true;
        m_text = std::move(text);
        const std::vector<SimConfig> now = Parse(m_text);
        auto described = [&now](const SimDevice& d) {
            for (const auto& c : now)
                if (InstanceOf(c) == d.InstanceId()) return true;
            return false;
        };
        for (size_t i = 0; i < m_devices.size();) {
            if (described(*m_devices[i])) {
                ++i;
                continue;
            }
            const std::shared_ptr<SimDevice> gone = m_devices[i];
            m_devices.erase(m_devices.begin() + static_cast<std::ptrdiff_t>(i));
            m_departed(gone.get());
        }
        for (const auto& c : now) {
            bool known = false;
            for (const auto& d : m_devices) known = known || d->InstanceId() == InstanceOf(c);
            if (known) continue;
            auto device = std::make_shared<SimDevice>(c);
            m_devices.push_back(device);
            m_arrived(device);
        }
    }

    std::string m_description;
    std::string m_text;
    bool m_synced = false;
    Arrived m_arrived;
    Departed m_departed;
    std::vector<std::shared_ptr<SimDevice>> m_devices;
};

}  // namespace

std::unique_ptr<Bus> MakeSimulatedBus(const std::string& description) {
    return std::make_unique<SimBus>(description);
}

}  // namespace usbhost
