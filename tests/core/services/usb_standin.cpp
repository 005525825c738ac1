// A stand-in of the USB access library for the tests: the four entry points
// of the real library, with a device table the test sets, carrying whole
// messages to the unit simulator over loopback TCP. Each TCP connection is
// one open device; each packet the simulator sends is one incoming message.
// Control entry points (StandIn_*) set the devices, force results and inject
// callback errors.

#include "usb/include/qmhmxusb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Device {
    std::string manufacturer;
    std::string identity;
};

// One open handle. Open creates it and puts it in g_slots; Close deletes it after its thread has
// ended. The thread works on a plain pointer to it, so it must not be freed earlier.
struct Slot {
    int fd = -1;
    QMHMXUSB_CALLBACK callback = nullptr;
    std::thread thread;
    // One send may take only part of a message, so this is held for the whole loop in SendData to
    // keep two senders' bytes from mixing.
    std::mutex sendLock;
    // Set before the socket is shut down, so that the receive thread ends silently and does not
    // report a failed read.
    std::atomic<bool> closing{false};
};

// Guards the globals below. It is not recursive, and forced() takes it, so the entry points call
// forced() before locking it themselves. It is not held while a callback runs, so a callback can
// call SendData.
std::mutex g_lock;
uint16_t g_port = 0;
std::vector<Device> g_devices;
std::map<std::string, int32_t> g_forced;
// Indexed by handle. Handles start at 1, so element 0 stays null and the array has one element
// more than the highest handle.
Slot* g_slots[QMHMXUSB_MAX_HANDLE + 1] = {};
std::vector<char*> g_texts;  // handed out by EnumPBX; freed when the library unloads

// Its one object is defined after g_texts and so is destroyed first, while the vector still
// exists.
struct TextsFreer {
    ~TextsFreer() {
        for (char* t : g_texts) std::free(t);
    }
} g_textsFreer;

// Leaves result alone when nothing is forced. A forced 0 also counts: the entry point then reports
// success without doing its work.
bool forced(const char* entry, int32_t& result) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_forced.find(entry);
    if (it == g_forced.end()) return false;
    result = it->second;
    return true;
}

// The buffer is zeroed and at most its size less one is copied, so a long text is cut but still
// terminated. The caller must hold g_lock, since g_texts is changed.
char* text(const std::string& s) {
    char* t = static_cast<char*>(std::calloc(1, QMHMXUSB_TEXT_SIZE));
    std::strncpy(t, s.c_str(), QMHMXUSB_TEXT_SIZE - 1);
    g_texts.push_back(t);
    return t;
}

void receive(uint32_t handle, Slot* slot) {
    std::vector<uint8_t> buf;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(slot->fd, chunk, sizeof chunk, 0);
        // An orderly end by the peer (0) and an error (-1) are treated alike. The slot stays in
        // the table afterwards until Close collects it.
        if (n <= 0) {
            if (!slot->closing) slot->callback(handle, nullptr, 0, QMHMXUSB_READ_FAILED, 0);
            return;
        }
        buf.insert(buf.end(), chunk, chunk + n);
        // One message per packet: 4-byte header (type, length), then the payload.
        while (buf.size() >= 4) {
            // The length is little-endian with its top bit masked off: bytes 05 80 give 0x8005,
            // masked to 5, so the message takes 9 bytes with its header.
            const size_t length = (buf[2] | buf[3] << 8) & 0x7FFF;
            // The rest of a message split over several reads is awaited; what has come so far
            // stays in the buffer.
            if (buf.size() < 4 + length) break;
            // The callback gets the header along with the payload. The bytes are erased right
            // after, so the pointer is good only during the call.
            slot->callback(handle, buf.data(), static_cast<uint32_t>(4 + length), 0, 0);
            buf.erase(buf.begin(), buf.begin() + static_cast<long>(4 + length));
        }
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void StandIn_SetPort(uint16_t port) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_port = port;
}

__attribute__((visibility("default"))) void StandIn_SetDevices(const char* const* manufacturers,
                                                               const char* const* identities, int32_t count) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_devices.clear();
    for (int32_t i = 0; i < count; ++i) g_devices.push_back({manufacturers[i], identities[i]});
}

// A result the entry point gives from now on; result -1 removes it.
__attribute__((visibility("default"))) void StandIn_ForceResult(const char* entry, int32_t result) {
    std::lock_guard<std::mutex> lock(g_lock);
    // As -1 is the mark for removal, it cannot itself be forced.
    if (result == -1)
        g_forced.erase(entry);
    else
        g_forced[entry] = result;
}

// Calls the handle's callback with an error, as the receive thread would.
// 6 and 7 end the device's connection as a failed read does.
__attribute__((visibility("default"))) int32_t StandIn_InjectError(uint32_t handle, uint32_t error) {
    Slot* slot;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        slot = handle <= QMHMXUSB_MAX_HANDLE ? g_slots[handle] : nullptr;
    }
    if (!slot) return 2;
    if (error == QMHMXUSB_DEVICE_GONE || error == QMHMXUSB_READ_FAILED) {
        // Set first, so the receive thread does not add a read error of its own to the one
        // reported below.
        slot->closing = true;
        ::shutdown(slot->fd, SHUT_RDWR);
    }
    // Runs on the caller's thread, with g_lock already released.
    slot->callback(handle, nullptr, 0, error, 0);
    return 0;
}

// A handle whose connection has ended still counts until it is closed.
__attribute__((visibility("default"))) int32_t StandIn_OpenCount() {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<int32_t>(
        std::count_if(std::begin(g_slots), std::end(g_slots), [](Slot* s) { return s != nullptr; }));
}

__attribute__((visibility("default"))) int32_t QMHMXUSB_EnumPBX(const char* hardwareId, int32_t* count,
                                                                char*** manufacturers, char*** identities) {
    static const char* const known[] = {QMHMXUSB_HWID_1680, QMHMXUSB_HWID_1681, QMHMXUSB_HWID_UNIT, QMHMXUSB_HWID_1683};
    // Cleared before any check, so a refused or forced call also leaves a count of 0.
    if (count) *count = 0;
    if (!hardwareId || !count || !manufacturers || !identities ||
        std::none_of(std::begin(known), std::end(known),
                     [&](const char* k) { return std::strcmp(k, hardwareId) == 0; }))
        return QMHMXUSB_BAD_ARGUMENT;
    int32_t result;
    if (forced("EnumPBX", result)) return result;
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Device> sorted = g_devices;
    // Sorts a copy by manufacturer, then by identity, so the order in which the test set the
    // devices does not show. The hardware id is only checked against the known ones; it does not
    // filter the list.
    std::sort(sorted.begin(), sorted.end(), [](const Device& a, const Device& b) {
        return a.manufacturer != b.manufacturer ? a.manufacturer < b.manufacturer : a.identity < b.identity;
    });
    *manufacturers = nullptr;
    *identities = nullptr;
    if (sorted.empty()) return QMHMXUSB_OK;
    auto** m = static_cast<char**>(std::calloc(sorted.size(), sizeof(char*)));
    auto** id = static_cast<char**>(std::calloc(sorted.size(), sizeof(char*)));
    // The two pointer arrays go on the same list as the texts, so everything handed out stays
    // valid until the library unloads.
    g_texts.push_back(reinterpret_cast<char*>(m));
    g_texts.push_back(reinterpret_cast<char*>(id));
    for (size_t i = 0; i < sorted.size(); ++i) {
        m[i] = text(sorted[i].manufacturer);
        id[i] = text(sorted[i].identity);
    }
    *manufacturers = m;
    *identities = id;
    *count = static_cast<int32_t>(sorted.size());
    return QMHMXUSB_OK;
}

__attribute__((visibility("default"))) int32_t QMHMXUSB_Open(const char* hardwareId, QMHMXUSB_CALLBACK callback,
                                                             uint32_t* handle, const char*, char* identity) {
    if (handle) *handle = 0;
    if (!hardwareId || !callback || !handle) return QMHMXUSB_BAD_ARGUMENT;
    if (std::strcmp(hardwareId, QMHMXUSB_HWID_UNIT) == 0 && (!identity || !*identity)) return QMHMXUSB_BAD_ARGUMENT;
    if (identity && std::strcmp(identity, QMHMXUSB_V11ONLY) == 0) return QMHMXUSB_BAD_ARGUMENT;
    int32_t result;
    if (forced("Open", result)) return result;
    std::lock_guard<std::mutex> lock(g_lock);
    if (std::none_of(g_devices.begin(), g_devices.end(), [&](const Device& d) { return d.identity == identity; }))
        return QMHMXUSB_BAD_ARGUMENT;
    // Takes the lowest free handle, so a closed one is used again: with 1 closed and 2 open, the
    // next is 1.
    uint32_t h = 1;
    while (h <= QMHMXUSB_MAX_HANDLE && g_slots[h]) ++h;
    if (h > QMHMXUSB_MAX_HANDLE) return QMHMXUSB_BAD_ARGUMENT;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(g_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return QMHMXUSB_WRITE_FAILED;
    }
    auto* slot = new Slot();
    slot->fd = fd;
    slot->callback = callback;
    g_slots[h] = slot;
    // The descriptor and callback must be set before this, as the thread reads them at once. A
    // message may reach the callback before Open has returned the handle.
    slot->thread = std::thread(receive, h, slot);
    *handle = h;
    return QMHMXUSB_OK;
}

__attribute__((visibility("default"))) int32_t QMHMXUSB_Close(uint32_t handle) {
    if (handle == 0 || handle > QMHMXUSB_MAX_HANDLE) return QMHMXUSB_BAD_ARGUMENT;
    int32_t result;
    // A forced result leaves the device open.
    if (forced("Close", result)) return result;
    Slot* slot;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        slot = g_slots[handle];
    }
    // Closing a handle that is not open succeeds, whereas SendData answers QMHMXUSB_NOT_OPEN for
    // it.
    if (!slot) return QMHMXUSB_OK;
    // The order matters: the flag silences the thread, the shutdown wakes it from recv, and the
    // descriptor is closed only after the join, so the thread cannot read from a reused number.
    slot->closing = true;
    ::shutdown(slot->fd, SHUT_RDWR);
    // Waits for a running callback to finish, so a callback on the receive thread must not close
    // its own handle. g_lock is free meanwhile, and the slot stays in the table so that Open
    // cannot give the handle out again.
    slot->thread.join();
    ::close(slot->fd);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_slots[handle] = nullptr;
    }
    delete slot;
    return QMHMXUSB_OK;
}

__attribute__((visibility("default"))) int32_t QMHMXUSB_SendData(uint32_t handle, const uint8_t* bytes,
                                                                 uint32_t length) {
    if (handle == 0 || handle > QMHMXUSB_MAX_HANDLE) return QMHMXUSB_BAD_ARGUMENT;
    Slot* slot;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        slot = g_slots[handle];
    }
    if (!slot) return QMHMXUSB_NOT_OPEN;
    if (length == 0 || length > QMHMXUSB_MAX_MESSAGE || !bytes) return QMHMXUSB_BAD_LENGTH;
    int32_t result;
    if (forced("SendData", result)) return result;
    std::lock_guard<std::mutex> lock(slot->sendLock);
    uint32_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise
        // SIGPIPE would by default end the test process.
        const ssize_t n = ::send(slot->fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n <= 0) return QMHMXUSB_WRITE_FAILED;
        sent += static_cast<uint32_t>(n);
    }
    return QMHMXUSB_OK;
}

}  // extern "C"
