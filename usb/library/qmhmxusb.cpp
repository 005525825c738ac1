// The USB access library: the device table shared by every process that
// loads it, the search for units through the driver's device interfaces,
// open and close with one receive thread per open unit, the framing of
// messages in both directions and the listing of the units present.
#include "usb/include/qmhmxusb.h"

#include "usb/driver/hmxusb.h"
#include "usb/driver/host/host.h"
#include "usb/library/devicetable.h"
#include "usb/library/framing.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

// C linkage keeps the exported names unmangled, and default visibility keeps them visible even
// when the rest is built hidden.
#define QMHMXUSB_EXPORT extern "C" __attribute__((visibility("default")))

namespace qmhmxusb {

namespace {

using usbhost::HANDLE;

// The hardware ids the library knows, and the device interface class
// searched for each. The drivers of the first two are not ours.
const char* const kHardwareIds[4] = {QMHMXUSB_HWID_1680, QMHMXUSB_HWID_1681, QMHMXUSB_HWID_UNIT, QMHMXUSB_HWID_1683};
// Runs parallel to kHardwareIds: the index that Row returns for an id selects the class here, so
// both arrays must keep the same order.
const char* const kClasses[4] = {"{74d7bb00-59b3-11d4-9418-0001033a8577}", "{a17a4d64-dd4e-4ee3-99ba-095d23624d52}",
                                 hmxusb::GUID_CLASS_ESQUSBMU, hmxusb::GUID_CLASS_RWUSBMU};

// What an entry holds that only its owner process can use.
struct LocalEntry {
    // Opened by FindUnit. EndReceiving closes it once the receive thread has run; Open's undo
    // closes it when the start fails.
    HANDLE device = nullptr;
    // Opened by the receive thread itself and closed by it in EndReceiving, so no other thread
    // touches it.
    HANDLE inPipe = nullptr;
    HANDLE outPipe = nullptr;
    std::string path;
    // Pipe numbers count from zero: endpoint 0x01 is pipe 0, endpoint 0x82 is pipe 1.
    uint8_t outPipeNumber = 0;
    uint8_t inPipeNumber = 0;
    int32_t outPacket = 0;
    int32_t inPacket = 0;
    int32_t outTransfer = 0;
    QMHMXUSB_CALLBACK callback = nullptr;
    // Set to 1 by Close, by unloading, by a reopening of the entry or by the thread itself after a
    // read failure; the receive loop checks it on each round.
    std::atomic<int> stop{0};
    std::atomic<int> receiving{0};
    // With startEvent this is the handshake between Open and the new thread: the thread stores the
    // result first and sets the event after it, so Open reads a settled value.
    std::atomic<int> startResult{0};
    wdm::KEvent startEvent{false, false};
    // Sends hold it while they write; the end of the receive thread takes it
    // to close the out-pipe, so neither can pull the pipe from under the other.
    std::mutex sendLock;
    // Guarded by sendLock. It is true from just before the receive thread starts until that thread
    // ends or the start is undone.
    bool sendReady = false;
    // Guards the thread object between Open, Close and unloading.
    std::mutex threadLock;
    std::thread thread;
};

// One listing handed to a caller. The two array pointers together identify it when EnumPBXClean is
// called, and the count says how many texts each array owns.
struct EnumResult {
    int32_t count;
    char** manufacturers;
    char** names;
};

struct UnitRecord {
    std::string manufacturer, product, serial;
};

// The state of this process. The elements of `local` use the same index as the shared table's
// entries, and that index is also the handle; index 0 stays unused so that 0 can mean no handle.
struct Library {
    Library();
    ~Library();
    // The device table, mapped at first use; this process counts among its
    // users from then on.
    DeviceTable& Table();
    DeviceTable table;
    std::once_flag counted;
    // True once this process has been added to the table's user count, so that the destructor
    // takes away only what was added.
    bool counting = false;
    LocalEntry local[kEntries];
    std::mutex resultsLock;
    std::list<EnumResult> results;  // newest first
};

Library& Lib() {
    static Library library;
    return library;
}

// The library starts with the process that loads it.
__attribute__((constructor)) void OnLoad() {
    Lib();
}

// Holds the table's mutex for a scope. The lock can fail, so callers test Held() before relying on
// the table, and the destructor unlocks only what was really locked.
class TableLock {
public:
    explicit TableLock(DeviceTable& table) : m_table(table), m_held(table.Valid() && table.Lock()) {}
    ~TableLock() {
        if (m_held) m_table.Unlock();
    }
    bool Held() const { return m_held; }

private:
    DeviceTable& m_table;
    bool m_held;
};

// Reads at most kText - 1 characters, so a text that fills its whole array without a terminator is
// not read past its end. Null gives an empty string.
std::string Bounded(const char* text) {
    return text ? std::string(text, ::strnlen(text, kText - 1)) : std::string();
}

std::string Cut(std::string s) {
    if (s.size() > kText - 1) s.resize(kText - 1);
    return s;
}

// Joins the parts as "product_serial", for example "AB" and "12" to "AB_12". Without a serial the
// product stands alone; without a product there is no name, even if a serial exists. The cut keeps
// the result comparable with names stored in the table.
std::string UnitName(const std::string& product, const std::string& serial) {
    if (product.empty()) return {};
    return Cut(serial.empty() ? product : product + "_" + serial);
}

int Row(const char* hardwareId) {
    if (!hardwareId) return -1;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(hardwareId, kHardwareIds[i]) == 0) return i;
    return -1;
}

// Appends the pipe's number to the interface path, so pipe 1 opens as path plus "\if0pipe1".
HANDLE OpenPipe(const std::string& path, uint8_t pipe, bool overlapped) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "\\if0pipe%01d", pipe);
    return usbhost::CreateFile(path + suffix, overlapped);
}

// Tells a vanished unit from a mere transfer error: a missing handle, a failed request and a
// configuration of 0 all count as not configured.
bool QueryConfigured(HANDLE device) {
    if (!device) return false;
    uint32_t configured = 0, returned = 0;
    return usbhost::DeviceIoControl(device, hmxusb::IOCTL_HMXUSB_GET_CONFIGURED, nullptr, 0, &configured, 4,
                                    &returned) &&
           configured != 0;
}

// The three strings of a unit; false when the driver does not answer.
bool DeviceStrings(HANDLE device, UnitRecord& out) {
    // One buffer serves both directions: its first byte, 1, is the whole input, and the answer
    // overwrites it.
    uint8_t strings[hmxusb::kDeviceStringsSize] = {1};
    uint32_t returned = 0;
    if (!usbhost::DeviceIoControl(device, hmxusb::IOCTL_HMXUSB_GET_DESCRIPTORS, strings, 1, strings, sizeof strings,
                                  &returned) ||
        returned < 3 * hmxusb::kStringField)
        return false;
    // The last byte of a field is never read as text, so a field without a terminator still ends
    // within its own bounds.
    auto field = [&](int i) {
        const char* f = reinterpret_cast<const char*>(strings + i * hmxusb::kStringField);
        return std::string(f, ::strnlen(f, hmxusb::kStringField - 1));
    };
    out = {field(0), field(1), field(2)};
    return true;
}

// Must be called with the table's mutex held, because FreeIfStale may change entries on the way.
bool LiveEntryWith(DeviceTable& table, const char* hardwareId) {
    for (int i = 1; i < kEntries; ++i)
        if (table->inUse[i] && !table.FreeIfStale(i) &&
            std::strncmp(table->entries[i].hardwareId, hardwareId, kText) == 0)
            return true;
    return false;
}

// Looks for the unit of entry `index` in the classes of the hardware id's
// row (-1: none); the entry gets the unit's handle, path, pipes and texts.
bool FindUnit(Library& lib, int index, int row, const std::string& wanted) {
    SharedEntry& e = lib.table->entries[index];
    LocalEntry& le = lib.local[index];
    le.device = nullptr;
    std::vector<int> classes;
    // A known id searches only its own class. Without one, rows 0 and 1 are tried in that order,
    // but row 1 is left out while a live entry holds the 1681 id, matching Open's refusal of a
    // second such unit.
    if (row >= 0)
        classes = {row};
    else if (LiveEntryWith(lib.table, QMHMXUSB_HWID_1681))
        classes = {0};
    else
        classes = {0, 1};
    for (int cls : classes) {
        for (uint32_t member = 0;; ++member) {
            std::string path;
            // Members are numbered from 0 upwards; the first number without a path ends this class
            // and the next one is tried.
            if (!usbhost::GetInterfacePath(kClasses[cls], member, path)) break;
            SetText(e.interfacePath, path);
            HANDLE device = usbhost::CreateFile(path, false);
            if (!device) continue;
            UnitRecord unit;
            if (!DeviceStrings(device, unit)) {
                usbhost::CloseHandle(device);
                continue;
            }
            const std::string name = UnitName(unit.product, unit.serial);
            // Every rejection from here on closes the handle before going on, since a unit left
            // open could not be opened by others or by a later search.
            if (!wanted.empty() && name != wanted) {
                usbhost::CloseHandle(device);
                continue;
            }
            uint8_t status[hmxusb::kPipeStatusSize] = {};
            uint32_t returned = 0;
            if (!usbhost::DeviceIoControl(device, hmxusb::IOCTL_HMXUSB_GET_PIPE_STATUS, nullptr, 0, status,
                                          sizeof status, &returned) ||
                returned < sizeof status) {
                usbhost::CloseHandle(device);
                continue;
            }
            uint32_t count;
            std::memcpy(&count, status, 4);
            bool haveIn = false, haveOut = false;
            // At most two records are read, however large a count the driver reports.
            for (uint32_t r = 0; r < std::min<uint32_t>(count, 2); ++r) {
                const uint8_t* p = status + 4 + r * hmxusb::kPipeRecordSize + 4;  // past the open count
                // The packet size is stored low byte first: bytes 0x00 and 0x02 give 0 | 2 << 8 =
                // 512.
                const auto packet = static_cast<int32_t>(p[0] | p[1] << 8);
                const uint8_t endpoint = p[2];
                uint32_t type, transfer;
                std::memcpy(&type, p + 4, 4);
                std::memcpy(&transfer, p + 12, 4);
                // Endpoint number 0 is passed over as well, because subtracting 1 below would wrap
                // it to pipe 255.
                if (type != wdm::UsbdPipeTypeBulk || (endpoint & 0x7F) == 0) continue;
                const auto number = static_cast<uint8_t>((endpoint & 0x7F) - 1);
                // Bit 7 is the direction. 0x81 sets the in-pipe to number 0, 0x02 sets the
                // out-pipe to number 1. If both records have the same direction, one flag stays
                // false and the unit is refused.
                if (endpoint & 0x80) {
                    haveIn = true;
                    le.inPipeNumber = number;
                    le.inPacket = packet;
                } else {
                    haveOut = true;
                    le.outPipeNumber = number;
                    le.outPacket = packet;
                    // Clamped so that a large unsigned limit does not turn negative in the signed
                    // field.
                    le.outTransfer = static_cast<int32_t>(std::min<uint32_t>(transfer, 0x7FFFFFFF));
                }
            }
            // Framing needs a bulk pipe each way with a packet size it can
            // work with; anything else is not a unit this library can talk to.
            if (!haveIn || !haveOut || !PacketSizeUsable(le.inPacket) || !PacketSizeUsable(le.outPacket)) {
                usbhost::CloseHandle(device);
                continue;
            }
            le.device = device;
            le.path = path;
            // A wanted name was already stored by Open and equals this one, so only a search
            // without a name has to write it.
            if (wanted.empty()) SetText(e.unitName, name);
            SetText(e.manufacturer, unit.manufacturer);
            // When the caller gave no id, the entry takes the id of the class where the unit was
            // found; later opens and listings compare against it.
            if (!e.hardwareId[0]) SetText(e.hardwareId, kHardwareIds[cls]);
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ receive thread

void EndReceiving(Library& lib, int index) {
    LocalEntry& le = lib.local[index];
    // Runs on the receive thread as its last act. The outstanding read is cancelled before the
    // pipe is closed, while the buffer and the overlapped structure in ReceiveThread still exist.
    if (le.inPipe) {
        usbhost::CancelIo(le.inPipe);
        usbhost::CloseHandle(le.inPipe);
        le.inPipe = nullptr;
    }
    {
        // Waits for a send in progress to finish. A send that gets the lock afterwards finds
        // sendReady false and does not touch the closed pipe.
        std::lock_guard<std::mutex> lock(le.sendLock);
        if (le.outPipe) {
            le.receiving = 0;
            usbhost::CloseHandle(le.outPipe);
            le.outPipe = nullptr;
        }
        le.sendReady = false;
    }
    usbhost::CloseHandle(le.device);
    le.device = nullptr;
    // The entry is freed last, after all handles are closed, so whoever takes it next does not
    // meet a unit this thread still holds.
    TableLock lock(lib.table);
    lib.table.Free(index);
}

// The body of one open unit's thread: it opens the in-pipe, reports the start to Open, reads
// packets until told to stop and then releases the unit. The user's callback runs on this thread,
// so a slow callback delays reading.
void ReceiveThread(Library* lib, int index) {
    LocalEntry& le = lib->local[index];
    const uint32_t m = static_cast<uint32_t>(le.inPacket);
    const uint32_t handle = static_cast<uint32_t>(index);
    std::vector<uint8_t> packet(m);
    auto reassembler = std::make_unique<Reassembler>();
    usbhost::Overlapped overlapped;

    // Opened overlapped so that a quiet unit cannot block the thread beyond reach of a stop
    // request.
    le.inPipe = OpenPipe(le.path, le.inPipeNumber, true);
    if (!le.inPipe) {
        le.startResult = 0;
        le.startEvent.Set();
        // Returns without EndReceiving: Open is waiting with the table's mutex held, and it joins
        // this thread and releases the handles itself.
        return;
    }
    // Set before the event, so that a send made straight after Open returns is not refused.
    le.receiving = 1;
    le.startResult = 1;
    le.startEvent.Set();

    // Feeds one full packet to the reassembler, which calls back with message bytes or an error.
    // On an error the user gets a null pointer and length 0 along with the code.
    auto handlePacket = [&] {
        reassembler->Feed(packet.data(), m, m, [&](const uint8_t* bytes, uint32_t length, uint32_t error) {
            le.callback(handle, error ? nullptr : bytes, error ? 0 : length, error, 0);
        });
    };
    // Sends are refused first, then the user is told, then the loop is asked to end. The unit
    // counts as gone only if it no longer reports a configuration and its entry has a name;
    // otherwise it is a plain read failure.
    auto readFailure = [&] {
        le.receiving = 0;
        const bool gone = !QueryConfigured(le.device) && lib->table->entries[index].unitName[0];
        le.callback(handle, nullptr, 0, gone ? QMHMXUSB_DEVICE_GONE : QMHMXUSB_READ_FAILED, 0);
        le.stop = 1;
    };
    // Only a read of exactly one packet is accepted. With m = 64, 64 bytes are processed, 0 bytes
    // cause a pause of 1 ms, and 10 bytes end the reception as a failure.
    auto took = [&](uint32_t got) {
        if (got == m)
            handlePacket();
        else if (got == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            readFailure();
    };

    // True while a read is still outstanding. No second read may start then, because both would
    // use the same buffer and the same overlapped structure.
    bool pending = false;
    while (le.stop != 1) {
        if (!pending) {
            // An event still set from the previous read would make the wait below return before
            // the new read is done.
            overlapped.event.Clear();
            uint32_t got = 0;
            if (usbhost::ReadFile(le.inPipe, packet.data(), m, &got, &overlapped)) {
                took(got);
                continue;
            }
            const uint32_t error = usbhost::GetLastError();
            // A failed read without an error code is treated as nothing to read and tried again
            // after a short pause.
            if (error == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (error != usbhost::ERROR_IO_PENDING) {
                readFailure();
                continue;
            }
        }
        // Waits in slices of 1 ms so that a stop request is seen promptly.
        if (!overlapped.event.Wait(std::chrono::milliseconds(1))) {
            pending = true;
            continue;
        }
        pending = false;
        uint32_t got = 0;
        // A failure with error code 0 keeps the same read pending and goes back to waiting; any
        // other error ends the reception.
        if (usbhost::GetOverlappedResult(le.inPipe, &overlapped, &got, true))
            took(got);
        else if (usbhost::GetLastError() == 0)
            pending = true;
        else
            readFailure();
    }
    // Every exit from the loop comes through here, whether by request or by failure, so the
    // handles and the entry are released once.
    EndReceiving(*lib, index);
}

Library::Library() {
    // The host comes up first, so that it is still there when the library
    // goes (objects of a process end in the reverse order of their start).
    std::string ignored;
    usbhost::GetInterfacePath(std::string(), 0, ignored);
}

DeviceTable& Library::Table() {
    // The outcome is settled once per process. If the table could not be mapped, the process is
    // not counted, and later TableLocks on it report that they are not held.
    std::call_once(counted, [this] {
        if (!table.Valid()) {
            std::printf("G_thread_arg_mutex=NULL, 0x%x\n", static_cast<unsigned>(errno));
            return;
        }
        TableLock lock(table);
        if (lock.Held()) {
            ++table->processes;
            counting = true;
        }
    });
    return table;
}

Library::~Library() {
    // Receive threads end before the library: each frees its entry and closes
    // the unit's handles on its way out.
    for (int i = 1; i < kEntries; ++i) {
        // The table's mutex is not held during the join, because the ending thread needs it to
        // free its entry.
        LocalEntry& le = local[i];
        std::lock_guard<std::mutex> lock(le.threadLock);
        if (le.thread.joinable()) {
            le.stop = 1;
            le.thread.join();
        }
    }
    {
        std::lock_guard<std::mutex> lock(resultsLock);
        // Frees the listings that the caller never gave back through EnumPBXClean.
        for (auto& r : results) {
            for (int32_t i = 0; i < r.count; ++i) {
                std::free(r.manufacturers[i]);
                std::free(r.names[i]);
            }
            std::free(r.manufacturers);
            std::free(r.names);
        }
        results.clear();
    }
    if (!counting) return;
    TableLock lock(table);
    if (lock.Held() && table->processes > 0) --table->processes;
}

// The block is zero-filled and at most kText - 1 characters are copied, so the text always ends in
// a terminator. Gives null when memory runs out; the owner releases it with free.
char* NewText(const std::string& s) {
    auto* t = static_cast<char*>(std::calloc(1, kText));
    if (t) std::memcpy(t, s.data(), std::min(s.size(), kText - 1));
    return t;
}

}  // namespace

}  // namespace qmhmxusb

using namespace qmhmxusb;

// Finds a unit, opens it, starts its receive thread and returns the table index as the handle.
// `unitName` is both input and output: it may select a unit, and its buffer must hold kText bytes
// because the found name is copied back at that full size.
QMHMXUSB_EXPORT int32_t QMHMXUSB_Open(const char* hardwareId, QMHMXUSB_CALLBACK callback, uint32_t* handle, const char*,
                                      char* unitName) {
    Library& lib = Lib();
    std::string wanted = Bounded(unitName);
    if (wanted == QMHMXUSB_V11ONLY) return QMHMXUSB_BAD_ARGUMENT;
    if (handle) *handle = 0;
    if (!callback || !handle) return QMHMXUSB_BAD_ARGUMENT;
    // A null, empty or unknown id all give -1, which means searching without a fixed id.
    const int row = Row(hardwareId && *hardwareId ? hardwareId : nullptr);
    if (row == -1 || row == 1) {
        // The name does not select a unit; it receives the name of the one found.
        wanted.clear();
        if (unitName) unitName[0] = 0;
    }
    if (row == 2 && wanted.empty()) return QMHMXUSB_BAD_ARGUMENT;

    // Held until the function returns, so no other process can pick the same free entry while the
    // search and the thread start are still running.
    TableLock lock(lib.Table());
    if (!lock.Held()) return QMHMXUSB_MUTEX;
    DeviceTable& table = lib.table;
    for (int i = 1; i < kEntries; ++i) {
        if (!table->inUse[i] || table.FreeIfStale(i)) continue;
        // Only one unit with this id may be open at a time, across all processes that share the
        // table.
        if (row == 1 && std::strncmp(table->entries[i].hardwareId, QMHMXUSB_HWID_1681, kText) == 0)
            return QMHMXUSB_HELD_ELSEWHERE;
    }
    // The first free entry wins, and a stale one counts as free. A result of 0 means that all are
    // taken.
    int index = 0;
    for (int i = 1; i < kEntries && !index; ++i)
        if (!table->inUse[i] || table.FreeIfStale(i)) index = i;
    if (!index) return QMHMXUSB_BAD_ARGUMENT;

    LocalEntry& le = lib.local[index];
    std::lock_guard<std::mutex> threadLock(le.threadLock);
    // A thread that ended by itself after a read failure, or was closed from its own callback, is
    // still joinable here. It must be joined, since assigning a new thread over a joinable one
    // terminates the process.
    if (le.thread.joinable()) {
        le.stop = 1;
        le.thread.join();
    }
    SharedEntry& e = table->entries[index];
    e.number = static_cast<uint32_t>(index);
    SetText(e.hardwareId, row >= 0 ? kHardwareIds[row] : "");
    SetText(e.unitName, wanted);
    SetText(e.manufacturer, "");
    le.stop = 0;
    le.callback = callback;
    le.outPipe = nullptr;
    le.receiving = 0;
    {
        std::lock_guard<std::mutex> send(le.sendLock);
        le.sendReady = false;
    }

    // Nothing needs freeing in the table on the failures from here on, because the entry is
    // claimed only after the thread has started.
    if (!FindUnit(lib, index, row, wanted)) return QMHMXUSB_BAD_ARGUMENT;
    le.outPipe = OpenPipe(le.path, le.outPipeNumber, false);
    if (!le.outPipe) {
        usbhost::CloseHandle(le.device);
        le.device = nullptr;
        return QMHMXUSB_WRITE_FAILED;
    }
    // Takes back a half-finished open. It runs only when no receive thread exists or after that
    // thread was joined, so nobody else is using these handles.
    auto undo = [&] {
        std::lock_guard<std::mutex> send(le.sendLock);
        le.sendReady = false;
        usbhost::CloseHandle(le.outPipe);
        le.outPipe = nullptr;
        usbhost::CloseHandle(le.device);
        le.device = nullptr;
    };
    {
        std::lock_guard<std::mutex> send(le.sendLock);
        le.sendReady = true;
    }
    // Cleared before the thread exists; clearing it later could wipe out the thread's signal and
    // leave Open waiting forever.
    le.startEvent.Clear();
    le.startResult = 0;
    try {
        le.thread = std::thread(&ReceiveThread, &lib, index);
    } catch (const std::system_error&) {
        undo();
        return QMHMXUSB_NO_THREAD;
    }
    // The thread sets the event on both of its start paths, so this wait ends whether or not the
    // in-pipe could be opened.
    le.startEvent.Wait();
    if (le.startResult == 0) {
        le.thread.join();
        undo();
        return QMHMXUSB_MUTEX;
    }
    // Marked in use while the mutex is still held: a receive thread that
    // fails at once frees the entry only after this.
    table.Claim(index);
    if (unitName && e.unitName[0]) std::memcpy(unitName, e.unitName, kText);
    *handle = static_cast<uint32_t>(index);
    return QMHMXUSB_OK;
}

QMHMXUSB_EXPORT int32_t QMHMXUSB_Close(uint32_t handle) {
    // The handle indexes `local` directly, so the range must be checked first.
    if (handle == 0 || handle > QMHMXUSB_MAX_HANDLE) return QMHMXUSB_BAD_ARGUMENT;
    LocalEntry& le = Lib().local[handle];
    std::lock_guard<std::mutex> lock(le.threadLock);
    // Closing a handle twice, or one that this process never opened, finds no thread and succeeds.
    if (!le.thread.joinable()) return QMHMXUSB_OK;
    le.stop = 1;
    // A thread cannot join itself. The stop request stays set, so the thread ends once the
    // callback returns, and its object is joined by a later Close, by reuse of the entry or at
    // unloading.
    if (le.thread.get_id() == std::this_thread::get_id()) return QMHMXUSB_WAIT_FAILED;  // from its own callback
    le.thread.join();
    return QMHMXUSB_OK;
}

// Frames one message and writes it before returning. Errors are told apart by cause: not open, a
// bad length, a failed write or a unit that is gone.
QMHMXUSB_EXPORT int32_t QMHMXUSB_SendData(uint32_t handle, const uint8_t* bytes, uint32_t length) {
    if (handle == 0 || handle > QMHMXUSB_MAX_HANDLE) return QMHMXUSB_BAD_ARGUMENT;
    Library& lib = Lib();
    if (!lib.Table().Valid() || !lib.table->inUse[handle]) return QMHMXUSB_NOT_OPEN;
    if (length == 0 || length > kMaxMessage || !bytes) return QMHMXUSB_BAD_LENGTH;
    LocalEntry& le = lib.local[handle];
    // Held for the whole message, so packets of two senders cannot mix on the pipe.
    std::lock_guard<std::mutex> lock(le.sendLock);
    // Only the process that opened the handle has it ready.
    if (!le.sendReady) return QMHMXUSB_NOT_OPEN;
    if (!le.receiving) return QMHMXUSB_WRITE_FAILED;
    // The unit's transfer limit, capped at kMaxBatch, bounds how much the framing gathers for one
    // write.
    const auto batch = static_cast<uint32_t>(std::max(le.outTransfer, 0));
    const bool sent =
        FrameMessage(bytes, length, static_cast<uint32_t>(le.outPacket), std::min(batch, kMaxBatch),
                     [&](const uint8_t* p, size_t n) {
                         // A short write counts as a failure, even if the driver reports success.
                         uint32_t written = 0;
                         return usbhost::WriteFile(le.outPipe, p, static_cast<uint32_t>(n), &written) && written == n;
                     });
    if (sent) return QMHMXUSB_OK;
    const bool gone = !QueryConfigured(le.device) && lib.table->entries[handle].unitName[0];
    return gone ? QMHMXUSB_DEVICE_GONE : QMHMXUSB_WRITE_FAILED;
}

// Builds the list from two sources: open units from the shared table, since their devices may not
// open a second time, and the remaining ones by asking the driver. The arrays stay owned by the
// library's result list until EnumPBXClean gets them back.
QMHMXUSB_EXPORT int32_t QMHMXUSB_EnumPBX(const char* hardwareId, int32_t* count, char*** manufacturers,
                                         char*** identities) {
    if (count) *count = 0;
    const int row = Row(hardwareId);
    if (row < 0 || !count || !manufacturers || !identities) return QMHMXUSB_BAD_ARGUMENT;
    Library& lib = Lib();
    TableLock lock(lib.Table());
    if (!lock.Held()) return QMHMXUSB_MUTEX;
    DeviceTable& table = lib.table;

    std::vector<UnitRecord> records;
    // Sorted by manufacturer, product and serial; a new record goes before
    // the first that is equal or greater.
    auto insert = [&](UnitRecord r) {
        auto at = std::lower_bound(records.begin(), records.end(), r, [](const UnitRecord& a, const UnitRecord& b) {
            return std::tie(a.manufacturer, a.product, a.serial) < std::tie(b.manufacturer, b.product, b.serial);
        });
        records.insert(at, std::move(r));
    };
    if (table->inUseCount > 0)
        for (int i = 1; i < kEntries; ++i) {
            if (!table->inUse[i] || table.FreeIfStale(i)) continue;
            const SharedEntry& e = table->entries[i];
            if (std::strncmp(e.hardwareId, hardwareId, kText) != 0) continue;
            const std::string name = Bounded(e.unitName);
            // Split at the first underscore: "AB_12_3" becomes product "AB" and serial "12_3", and
            // UnitName later joins them to the same text. A name without an underscore has an
            // empty serial.
            const size_t cut = name.find('_');
            insert({Bounded(e.manufacturer), name.substr(0, cut),
                    cut == std::string::npos ? std::string() : name.substr(cut + 1)});
        }
    for (uint32_t member = 0;; ++member) {
        std::string path;
        if (!usbhost::GetInterfacePath(kClasses[row], member, path)) break;
        HANDLE device = usbhost::CreateFile(path, false);
        if (!device) continue;  // held by a process, or gone
        UnitRecord unit;
        if (DeviceStrings(device, unit)) insert(std::move(unit));
        usbhost::CloseHandle(device);
    }

    *manufacturers = nullptr;
    *identities = nullptr;
    // Finding no unit is a success with count 0 and null arrays, so there is nothing to clean up.
    if (records.empty()) return QMHMXUSB_OK;
    const auto n = static_cast<int32_t>(records.size());
    // Zero-filled so that the failure path can free every slot, including those never reached, as
    // freeing null does nothing.
    auto** m = static_cast<char**>(std::calloc(records.size(), sizeof(char*)));
    auto** names = static_cast<char**>(std::calloc(records.size(), sizeof(char*)));
    bool ok = m && names;
    for (size_t i = 0; ok && i < records.size(); ++i) {
        m[i] = NewText(records[i].manufacturer);
        names[i] = NewText(UnitName(records[i].product, records[i].serial));
        ok = m[i] && names[i];
    }
    if (!ok) {
        for (size_t i = 0; m && names && i < records.size(); ++i) {
            std::free(m[i]);
            std::free(names[i]);
        }
        std::free(m);
        std::free(names);
        return QMHMXUSB_BAD_ARGUMENT;
    }
    {
        std::lock_guard<std::mutex> results(lib.resultsLock);
        // Recorded before the pointers are handed out, so that EnumPBXClean can recognise them and
        // unloading can free them.
        lib.results.push_front({n, m, names});
    }
    *manufacturers = m;
    *identities = names;
    *count = n;
    return QMHMXUSB_OK;
}

// The passed count only has to be positive; the recorded one controls the freeing. An unknown pair
// of arrays, or one already freed, is ignored.
QMHMXUSB_EXPORT void QMHMXUSB_EnumPBXClean(int32_t count, char** manufacturers, char** identities) {
    if (count <= 0 || !manufacturers || !identities) return;
    Library& lib = Lib();
    EnumResult result{};
    {
        // Only results handed out and not yet freed are freed, with the
        // count they were made with; the list forgets them.
        std::lock_guard<std::mutex> lock(lib.resultsLock);
        auto it = std::find_if(lib.results.begin(), lib.results.end(), [&](const EnumResult& r) {
            return r.manufacturers == manufacturers && r.names == identities;
        });
        if (it == lib.results.end()) return;
        // Copied and taken off the list under the lock, so two simultaneous calls cannot both free
        // the same arrays.
        result = *it;
        lib.results.erase(it);
    }
    for (int32_t i = 0; i < result.count; ++i) {
        std::free(result.manufacturers[i]);
        std::free(result.names[i]);
    }
    std::free(result.manufacturers);
    std::free(result.names);
}
