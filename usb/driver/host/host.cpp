/*
 * Runs a small user-space form of the Windows driver model: it pairs USB devices with driver
 * modules and turns file-style calls into requests for a driver stack. A bus reports a device to
 * Host, which wraps it in a Node, lets a driver attach and sends the start request. User calls
 * pair an Irp with a Pending record and send it to the top of the stack; the driver's own
 * transfers reach the BusDevice through the Bus functions at the bottom. The lock m_pnp orders
 * arrivals, departures, opens and closes, m_ifMu guards the interface list, and g_inflightMu
 * guards the running bulk transfers.
 */
#include "usb/driver/host/host.h"

#include "usb/driver/host/bus.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace usbhost {

using namespace wdm;

namespace {

// Written by Fail alone, so a call that succeeds leaves the error of an earlier failure in place.
thread_local uint32_t t_lastError = ERROR_SUCCESS;

// Returns false so that a caller can record the error and fail in one return statement.
bool Fail(uint32_t error) {
    t_lastError = error;
    return false;
}

using DriverEntryRoutine = NTSTATUS (*)(DriverObject*, const char*);

// Hardware id -> driver module, as the drivers' setup information names them.
const std::pair<const char*, const char*> kDrivers[] = {
    {"USB\\VID_F0A5&PID_1682", "esqusbmu"},
    {"USB\\VID_F0A5&PID_1683", "rwusbmu"},
};

}  // namespace

// A device on the bus. Not in the unnamed namespace: File, declared in
// host.h, points at one.
struct Node {
    // Shared with g_inflight, so the device object outlives the node for as long as a bulk
    // transfer still refers to it.
    std::shared_ptr<BusDevice> device;
    DeviceObject* pdo = nullptr;
    // Open handles, changed under m_pnp. The first one claims the device and the last one releases
    // it, and a departed node is not removed while the count is above zero.
    int handles = 0;
    // Atomic because BusBulk reads it without m_pnp. DepartNode sets it under g_inflightMu,
    // together with its look at g_inflight.
    std::atomic<bool> departed{false};
    // Makes the removal run once, whether DepartNode or the last CloseNode gets to it first.
    bool removed = false;
};

namespace {

// One registered interface. It is listed by class and opened by path only while enabled, and its
// entry leaves the list only through Remove with its path.
struct Interface {
    std::string interfaceClass;
    std::string path;
    Node* node = nullptr;
    bool enabled = false;
};

// A driver module and its load result. An entry with loaded still false records a failed attempt,
// which Driver does not repeat.
struct DriverModule {
    void* library = nullptr;
    DriverObject object;
    bool loaded = false;
};

// The cast through unsigned char matters: std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Asks the dynamic linker which module holds this very function and cuts the file name off its
// path: /opt/x/libhost.so gives /opt/x. Without a slash or an answer it falls back to the current
// directory.
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) return path.substr(0, slash);
    }
    return ".";
}

// ------------------------------------------------------------ the bus driver (physical devices)

std::mutex g_inflightMu;
// Bulk transfers handed to a device and not yet ended, guarded by g_inflightMu. The Irp's address
// also serves as the transfer id given to BusDevice.
std::map<Irp*, std::shared_ptr<BusDevice>> g_inflight;

// Borrowed pointer: the node owns the device. It relies on busContext, which Arrive sets before
// any driver sees the physical device object.
BusDevice* DeviceOf(DeviceObject* pdo) {
    return static_cast<Node*>(pdo->busContext)->device.get();
}

// Completes the request and hands the same status back for the dispatch routine to return. The
// status comes from the argument because the irp may already be freed once IoCompleteRequest has
// run.
NTSTATUS Finish(Irp* irp, NTSTATUS status, uint64_t information = 0) {
    irp->ioStatus.status = status;
    irp->ioStatus.information = information;
    IoCompleteRequest(irp);
    return status;
}

// Copies the shared pointer under the lock and cancels after letting it go: the transfer's
// completion takes g_inflightMu too, so a cancel that ended the transfer on the spot would
// otherwise deadlock. A transfer that is no longer listed needs nothing.
void BusCancel(DeviceObject*, Irp* irp) {
    std::shared_ptr<BusDevice> device;
    {
        std::lock_guard<std::mutex> lock(g_inflightMu);
        auto it = g_inflight.find(irp);
        if (it != g_inflight.end()) device = it->second;
    }
    if (device) device->Cancel(reinterpret_cast<uint64_t>(irp));
}

// Starts a bulk transfer and reports its end through a callback. Once the irp is marked pending,
// each path returns STATUS_PENDING, even where the request has already been completed; the real
// result is in the irp and the urb.
NTSTATUS BusBulk(DeviceObject* pdo, Irp* irp, Urb* urb) {
    uint8_t* buffer = urb->transferBufferMdl ? MmGetSystemAddressForMdlSafe(urb->transferBufferMdl)
                                             : static_cast<uint8_t*>(urb->transferBuffer);
    if (!buffer && urb->transferBufferLength) {
        urb->hdr.status = STATUS_INVALID_PARAMETER;
        return Finish(irp, STATUS_INVALID_PARAMETER);
    }
    IoMarkIrpPending(irp);
    // A request cancelled before it got here ends at once and never reaches the device. The length
    // is set to 0 because on return it tells how many bytes moved.
    if (irp->cancel) {
        urb->hdr.status = STATUS_CANCELLED;
        urb->transferBufferLength = 0;
        Finish(irp, STATUS_CANCELLED);
        return STATUS_PENDING;
    }
    Node* node = static_cast<Node*>(pdo->busContext);
    std::shared_ptr<BusDevice> device;
    {
        // The departure lists the transfers to cancel under the same lock:
        // a transfer is either refused here or on that list.
        std::lock_guard<std::mutex> lock(g_inflightMu);
        if (!node->departed) {
            device = node->device;
            g_inflight[irp] = device;
        }
    }
    if (!device) {
        urb->hdr.status = STATUS_DEVICE_NOT_CONNECTED;
        urb->transferBufferLength = 0;
        Finish(irp, STATUS_DEVICE_NOT_CONNECTED);
        return STATUS_PENDING;
    }
    // Set after the map entry exists, since BusCancel finds the device through that entry.
    IoSetCancelRoutine(irp, &BusCancel);
    const bool in = (urb->transferFlags & USBD_TRANSFER_DIRECTION_IN) != 0;
    device->Bulk(reinterpret_cast<uint64_t>(irp), urb->pipeHandle, in, buffer, urb->transferBufferLength,
                 [irp, urb](NTSTATUS status, uint32_t moved) {
                     // The order counts: first no new cancel can call BusCancel, then the id
                     // leaves the map, and only then is the request completed. After Finish the
                     // irp may be freed and its address used again for another transfer.
                     IoSetCancelRoutine(irp, nullptr);
                     {
                         std::lock_guard<std::mutex> lock(g_inflightMu);
                         g_inflight.erase(irp);
                     }
                     urb->transferBufferLength = moved;
                     urb->hdr.status = status;
                     Finish(irp, status);
                 });
    // A departure that listed this transfer before the device had taken it
    // found nothing to cancel: it is cancelled now (a transfer that has
    // ended meanwhile is no longer the device's, and the cancel finds none).
    if (node->departed) device->Cancel(reinterpret_cast<uint64_t>(irp));
    return STATUS_PENDING;
}

// Bottom of each device stack: carries out the driver's USB requests on the BusDevice. Bulk
// transfers may end later through BusBulk; the other requests are completed before this returns,
// with the status in both the urb and the irp.
NTSTATUS BusInternalControl(DeviceObject* pdo, Irp* irp) {
    IoStackLocation* loc = IoGetCurrentIrpStackLocation(irp);
    BusDevice* device = DeviceOf(pdo);
    switch (loc->ioControlCode) {
        case IOCTL_INTERNAL_USB_SUBMIT_URB: {
            auto* urb = static_cast<Urb*>(loc->argument1);
            if (!urb) return Finish(irp, STATUS_INVALID_PARAMETER);
            NTSTATUS status;
            switch (urb->hdr.function) {
                case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
                    auto* buffer = urb->transferBufferMdl ? MmGetSystemAddressForMdlSafe(urb->transferBufferMdl)
                                                          : static_cast<uint8_t*>(urb->transferBuffer);
                    uint32_t length = urb->transferBufferLength;
                    status =
                        buffer ? device->GetDescriptor(urb->descriptorType, urb->index, urb->languageId, buffer, length)
                               : STATUS_INVALID_PARAMETER;
                    urb->transferBufferLength = NT_SUCCESS(status) ? length : 0;
                    break;
                }
                case URB_FUNCTION_SELECT_CONFIGURATION:
                    status = device->SelectConfiguration(urb->configurationDescriptor, urb->interfaces);
                    // The handle only says configured or not: 1 after a successful selection with
                    // a descriptor, 0 after a failure or a selection without one.
                    urb->configurationHandle = NT_SUCCESS(status) && urb->configurationDescriptor ? 1 : 0;
                    break;
                case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER:
                    return BusBulk(pdo, irp, urb);
                case URB_FUNCTION_RESET_PIPE:
                    status = device->ResetPipe(urb->pipeHandle);
                    break;
                default:
                    status = STATUS_INVALID_PARAMETER;
                    break;
            }
            urb->hdr.status = status;
            return Finish(irp, status);
        }
        case IOCTL_INTERNAL_USB_GET_PORT_STATUS: {
            auto* out = static_cast<uint32_t*>(loc->argument1);
            if (!out) return Finish(irp, STATUS_INVALID_PARAMETER);
            return Finish(irp, device->PortStatus(*out));
        }
        case IOCTL_INTERNAL_USB_RESET_PORT:
            return Finish(irp, device->ResetPort());
        default:
            return Finish(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
}

// Ends plug-and-play, power and system control requests that the drivers above pass down. The bus
// has no work of its own for them, but they must be completed or the sender would wait forever.
NTSTATUS BusSucceed(DeviceObject*, Irp* irp) {
    return Finish(irp, STATUS_SUCCESS);
}

// ------------------------------------------------------------ the manager

class Host {
public:
    // Starting is kept out of the constructor. Devices may arrive during the start and their
    // drivers call back into Get; by then the static object is complete, so the nested call does
    // not re-enter its initialisation.
    static Host& Get() {
        static Host host;
        host.EnsureStarted();
        return host;
    }

    // The watcher is joined before StopAll, because it polls the buses that StopAll destroys.
    // m_watchMu is released before the join, since the watcher needs it to leave its wait.
    ~Host() {
        {
            std::lock_guard<std::mutex> lock(m_watchMu);
            m_watchStop = true;
        }
        m_watchCv.notify_all();
        if (m_watcher.joinable()) m_watcher.join();
        StopAll();
    }

    void EnsureStarted() {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        if (m_started) return;
        // Set before any bus starts: a driver that calls Host::Get from within Arrive comes back
        // here on the same thread and must find the work marked as done.
        m_started = true;
        // Units plugged in or pulled out later are seen by the watcher.
        if (!m_watcher.joinable()) m_watcher = std::thread([this] { Watch(); });
        if (const char* sim = std::getenv("VP_USB_SIMBUS"); sim && *sim) m_buses.push_back(MakeSimulatedBus(sim));
        const char* libusb = std::getenv("VP_USB_LIBUSB");
        if (!libusb || std::strcmp(libusb, "0") != 0) m_buses.push_back(MakeLibusbBus());
        for (auto& bus : m_buses)
            if (bus)
                bus->Start([this](std::shared_ptr<BusDevice> d) { Arrive(std::move(d)); },
                           [this](BusDevice* d) { Depart(d); });
    }

    // Sends every device away and then stops the buses. m_started stays true until the end, so a
    // driver calling Host::Get while it is being removed does not start the buses again. Nodes
    // with open handles stay listed until CloseNode removes them.
    void StopAll() {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        // Works on a copy of the pointers, as DepartNode may erase the node from m_nodes during
        // the walk.
        std::vector<Node*> nodes;
        for (auto& node : m_nodes) nodes.push_back(node.get());
        for (Node* node : nodes) DepartNode(*node);
        for (auto& bus : m_buses)
            if (bus) bus->Stop();
        m_buses.clear();
        m_started = false;
    }

    // Holds the recursive lock over both halves, so no other thread can open a device or restart
    // the buses in between.
    void Rescan() {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        StopAll();
        EnsureStarted();
    }

    // The device list is asked for: every bus brings its devices up to date.
    void Refresh() {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        for (auto& bus : m_buses)
            if (bus) bus->Poll(true);
    }

    // Polls the buses now and then for what they were told (hotplug
    // events). A round is skipped while a plug-and-play step holds the lock.
    void Watch() {
        std::unique_lock<std::mutex> lock(m_watchMu);
        while (!m_watchStop) {
            m_watchCv.wait_for(lock, std::chrono::milliseconds(kWatchMs));
            if (m_watchStop) break;
            lock.unlock();
            {
                // Only tries the lock: a removal may hold it for long, and a skipped round is made
                // up for by the next one. m_watchMu is not held here, so the destructor can set
                // the stop flag during a poll.
                std::unique_lock<std::recursive_mutex> pnp(m_pnp, std::try_to_lock);
                if (pnp && m_started)
                    for (auto& bus : m_buses)
                        if (bus) bus->Poll(false);
            }
            lock.lock();
        }
    }

    // Returns straight after the departure, because erasing the node invalidates the loop's
    // iterator.
    bool Unplug(const std::string& instance) {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        for (auto& node : m_nodes)
            if (!node->departed && node->device->InstanceId() == instance) {
                DepartNode(*node);  // may free the node
                return true;
            }
        return false;
    }

    bool Register(DeviceObject* pdo, const std::string& cls, std::string& path) {
        std::lock_guard<std::mutex> lock(m_ifMu);
        auto* node = static_cast<Node*>(pdo->busContext);
        for (const auto& i : m_interfaces)
            if (i.node == node && i.interfaceClass == cls) return false;
        path = "\\\\?\\" + Lower(node->device->HardwareId()) + "#" + node->device->InstanceId() + "#" + Lower(cls);
        // Starts after the four characters of the prefix. With no backslash left in the rest,
        // OpenNode can take one that follows the path as the start of a file name.
        std::replace(path.begin() + 4, path.end(), '\\', '#');
        m_interfaces.push_back({cls, path, node, false});
        return true;
    }

    // A path that is not registered is ignored.
    void SetState(const std::string& path, bool enabled) {
        std::lock_guard<std::mutex> lock(m_ifMu);
        for (auto& i : m_interfaces)
            if (i.path == path) i.enabled = enabled;
    }

    void Remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_ifMu);
        m_interfaces.erase(std::remove_if(m_interfaces.begin(), m_interfaces.end(),
                                          [&](const Interface& i) { return i.path == path; }),
                           m_interfaces.end());
    }

    // The counter n moves only on enabled interfaces of the class, as the && stops before n++ for
    // the others. For index 1 the first match compares 0 and the second compares 1 and is taken.
    // Refresh runs before m_ifMu is taken, because it needs m_pnp, which comes first in the lock
    // order.
    bool InterfacePath(const std::string& cls, uint32_t index, std::string& path) {
        // An enumeration starts: a bus without hotplug events looks again.
        if (index == 0) Refresh();
        std::lock_guard<std::mutex> lock(m_ifMu);
        const std::string wanted = Lower(cls);
        uint32_t n = 0;
        for (const auto& i : m_interfaces)
            if (i.enabled && Lower(i.interfaceClass) == wanted && n++ == index) {
                path = i.path;
                return true;
            }
        return Fail(ERROR_NO_MORE_ITEMS);
    }

    // Finds the enabled interface of a path and takes a handle on its
    // device (claiming it for this process with the first handle).
    Node* OpenNode(const std::string& path, std::string& fileName) {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        Node* node = nullptr;
        {
            std::lock_guard<std::mutex> ifLock(m_ifMu);
            for (const auto& i : m_interfaces) {
                if (!i.enabled || path.compare(0, i.path.size(), i.path) != 0) continue;
                // The prefix must end where the path ends or at a backslash, so a longer name that
                // merely begins alike does not match. The file name keeps its backslash: a path
                // followed by \P1 gives \P1, and the bare path gives an empty name.
                if (path.size() == i.path.size() || path[i.path.size()] == '\\') {
                    node = i.node;
                    fileName = path.substr(i.path.size());
                    break;
                }
            }
        }
        if (!node || node->departed) return Fail(ERROR_FILE_NOT_FOUND), nullptr;
        // A failed claim leaves the count at 0, so the next open tries to claim again.
        if (node->handles == 0 && !node->device->Claim()) return Fail(ERROR_SHARING_VIOLATION), nullptr;
        ++node->handles;
        return node;
    }

    // The last close also finishes the removal that DepartNode put off for a departed device. That
    // frees the node, so the caller must not use it afterwards.
    void CloseNode(Node* node) {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        if (--node->handles > 0) return;
        node->device->Release();
        if (node->departed) Remove(*node);
    }

    // Walks up from the physical device object to the uppermost attached one, where requests must
    // enter so that each driver in the stack sees them.
    DeviceObject* Top(Node* node) {
        DeviceObject* top = node->pdo;
        while (top->attachedDevice) top = top->attachedDevice;
        return top;
    }

private:
    Host() {
        m_busDriver.name = "usbhub";
        m_busDriver.majorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = &BusInternalControl;
        m_busDriver.majorFunction[IRP_MJ_PNP] = &BusSucceed;
        m_busDriver.majorFunction[IRP_MJ_POWER] = &BusSucceed;
        m_busDriver.majorFunction[IRP_MJ_SYSTEM_CONTROL] = &BusSucceed;
    }

    // Finds or loads the module for a hardware id; null when no table entry matches or the load
    // failed. With VP_USB_DRIVER_DIR=/opt/drv, the id ending in PID_1683 loads
    // /opt/drv/librwusbmu.so.
    DriverModule* Driver(const std::string& hardwareId) {
        const char* name = nullptr;
        for (const auto& [id, module] : kDrivers)
            if (hardwareId == id) name = module;
        if (!name) return nullptr;
        auto& slot = m_drivers[name];
        // The slot is filled on the first attempt, good or bad, so DriverEntry is not run again
        // for later devices with the same module.
        if (slot) return slot->loaded ? slot.get() : nullptr;
        slot = std::make_unique<DriverModule>();
        const char* dir = std::getenv("VP_USB_DRIVER_DIR");
        const std::string path = (dir && *dir ? std::string(dir) : OwnFolder()) + "/lib" + name + ".so";
        // RTLD_NOW makes a missing symbol fail here rather than at some later call, and RTLD_LOCAL
        // keeps one module's symbols, such as DriverEntry, from serving another's lookups.
        slot->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!slot->library) {
            std::fprintf(stderr, "usbhost: cannot load the driver %s: %s\n", path.c_str(), dlerror());
            return nullptr;
        }
        auto entry = reinterpret_cast<DriverEntryRoutine>(dlsym(slot->library, "DriverEntry"));
        slot->object.name = name;
        if (!entry || !NT_SUCCESS(entry(&slot->object, name))) {
            std::fprintf(stderr, "usbhost: the driver %s did not start\n", name);
            return nullptr;
        }
        slot->loaded = true;
        return slot.get();
    }

    // Sends one plug-and-play request and waits for its end, so it may be completed during the
    // call or later from another thread. Its callers hold m_pnp: a driver may call the host back
    // on this thread, but must not wait for another thread that does, as Host::Get takes the same
    // lock.
    NTSTATUS SendPnp(Node& node, uint8_t minor) {
        DeviceObject* top = Top(&node);
        Irp* irp = IoAllocateIrp(top->stackSize);
        if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
        KEvent done;
        irp->onComplete = [](Irp*, void* data) { static_cast<KEvent*>(data)->Set(); };
        irp->onCompleteData = &done;
        IoStackLocation* next = IoGetNextIrpStackLocation(irp);
        next->majorFunction = IRP_MJ_PNP;
        next->minorFunction = minor;
        IoCallDriver(top, irp);
        done.Wait();
        // Read from the irp after the wait, since the return value of IoCallDriver may be no more
        // than STATUS_PENDING.
        const NTSTATUS status = irp->ioStatus.status;
        IoFreeIrp(irp);
        return status;
    }

    // Gives a new device its node and physical device object, lets the driver attach and starts
    // it. A device whose start fails keeps its node, so a later departure still sends the driver
    // its removal requests.
    void Arrive(std::shared_ptr<BusDevice> device) {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        auto node = std::make_unique<Node>();
        node->device = std::move(device);
        DeviceObject* pdo = nullptr;
        if (!NT_SUCCESS(IoCreateDevice(&m_busDriver, 0, FILE_DEVICE_UNKNOWN, 0, false, &pdo))) return;
        pdo->busContext = node.get();
        pdo->flags &= ~DO_DEVICE_INITIALIZING;
        node->pdo = pdo;
        Node& n = *node;
        // Listed before the driver is called; the node's address stays the same when the
        // unique_ptr moves, so busContext and n remain valid.
        m_nodes.push_back(std::move(node));
        DriverModule* driver = Driver(n.device->HardwareId());
        if (!driver || !driver->object.addDevice || !NT_SUCCESS(driver->object.addDevice(&driver->object, pdo))) {
            // Nothing drives it: its device object goes now (it was kept
            // until the end, and one more piled up at every rescan).
            if (!pdo->attachedDevice) {
                IoDeleteDevice(pdo);
                m_nodes.pop_back();
            } else {
                // Something is still attached to the device object, so both stay in place. The
                // flags keep DepartNode, Remove and OpenNode from using the node.
                n.departed = n.removed = true;
            }
            return;
        }
        const NTSTATUS status = SendPnp(n, IRP_MN_START_DEVICE);
        if (!NT_SUCCESS(status))
            std::fprintf(stderr, "usbhost: %s did not start (0x%08X)\n", n.device->HardwareId().c_str(),
                         static_cast<unsigned>(status));
    }

    // Matches by address. A device without a node, such as one no driver took, is passed over.
    void Depart(BusDevice* device) {
        std::lock_guard<std::recursive_mutex> lock(m_pnp);
        for (auto& node : m_nodes)
            if (node->device.get() == device) return DepartNode(*node);
    }

    // Marks the device as gone, cancels its transfers, tells the driver, and removes the node at
    // once only if no handle is open. A second call for the same node does nothing.
    void DepartNode(Node& node) {
        if (node.departed) return;
        // Transfers under way end: the device is gone.
        std::vector<Irp*> irps;
        {
            std::lock_guard<std::mutex> lock(g_inflightMu);
            node.departed = true;
            for (const auto& [irp, device] : g_inflight)
                if (device == node.device) irps.push_back(irp);
        }
        // Done without g_inflightMu, which the completions need. A listed irp may have ended by
        // now; its address is used only as an id and is not dereferenced.
        for (Irp* irp : irps) node.device->Cancel(reinterpret_cast<uint64_t>(irp));
        if (node.pdo->attachedDevice) SendPnp(node, IRP_MN_SURPRISE_REMOVAL);
        if (node.handles == 0) Remove(node);
    }

    // Sends the final removal request and frees the node, so neither the reference nor any pointer
    // to it may be used after this returns.
    void Remove(Node& node) {
        if (node.removed) return;
        node.removed = true;
        if (node.pdo->attachedDevice) SendPnp(node, IRP_MN_REMOVE_DEVICE);
        // The driver has detached; the physical device object goes last.
        IoDeleteDevice(node.pdo);
        node.pdo = nullptr;
        m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(), [&](const auto& n) { return n.get() == &node; }),
                      m_nodes.end());
    }

    static constexpr int kWatchMs = 250;

    // Recursive, because drivers call back into the host while a plug-and-play step holds it.
    // Where both are needed it is taken before m_ifMu.
    std::recursive_mutex m_pnp;
    std::mutex m_ifMu;
    bool m_started = false;
    std::mutex m_watchMu;
    std::condition_variable m_watchCv;
    bool m_watchStop = false;
    std::thread m_watcher;
    DriverObject m_busDriver;
    std::vector<std::unique_ptr<Bus>> m_buses;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<Interface> m_interfaces;
    // Keyed by module name and left alone by StopAll, so a rescan reuses loaded drivers.
    std::map<std::string, std::unique_ptr<DriverModule>> m_drivers;
};

}  // namespace

// ------------------------------------------------------------ for drivers

bool RegisterInterface(DeviceObject* physical, const std::string& interfaceClass, std::string& path) {
    // Runs on the driver's thread, often inside Arrive, where m_pnp is already held.
    return Host::Get().Register(physical, interfaceClass, path);
}

void SetInterfaceState(const std::string& path, bool enabled) {
    Host::Get().SetState(path, enabled);
}

void RemoveInterface(const std::string& path) {
    Host::Get().Remove(path);
}

// ------------------------------------------------------------ for user mode

struct File {
    Node* node = nullptr;
    FileObject fileObject;
    bool overlapped = false;
    std::mutex mu;
    std::condition_variable cv;
    // Requests sent and not yet completed, guarded by mu. CancelIo walks this set and CloseHandle
    // waits on cv until it is empty.
    std::set<Irp*> outstanding;
};

namespace {

// Record of one user request from Send to its completion. OnUserComplete deletes it for an
// overlapped request; otherwise the waiting Send does, after reading the result.
struct Pending {
    File* file = nullptr;
    Overlapped* overlapped = nullptr;
    KEvent done;
    NTSTATUS status = STATUS_SUCCESS;
    uint64_t information = 0;
    void* out = nullptr;
    uint32_t outLength = 0;
};

// Completion of every user request: takes the result out of the irp, frees its buffers, strikes it
// off the file's set and wakes whoever waits.
void OnUserComplete(Irp* irp, void* data) {
    auto* p = static_cast<Pending*>(data);
    p->status = irp->ioStatus.status;
    p->information = irp->ioStatus.information;
    if (irp->systemBuffer) {
        // Output is copied only on success, and never beyond the caller's buffer: with 100 bytes
        // reported and room for 64, 64 are copied.
        if (p->out && NT_SUCCESS(p->status))
            std::memcpy(p->out, irp->systemBuffer, std::min<uint64_t>(p->information, p->outLength));
        std::free(irp->systemBuffer);
        irp->systemBuffer = nullptr;
    }
    IoFreeMdl(irp->mdlAddress);
    irp->mdlAddress = nullptr;
    {
        std::lock_guard<std::mutex> lock(p->file->mu);
        p->file->outstanding.erase(irp);
        // Notified with the mutex held: CloseHandle deletes the file once the set is empty, and it
        // cannot leave its wait before the lock is released.
        p->file->cv.notify_all();
    }
    if (Overlapped* ov = p->overlapped) {
        ov->status = p->status;
        ov->information = p->information;
        // Set after status and information, so whoever sees done as true finds both filled in.
        ov->done = true;
        delete p;
        IoFreeIrp(irp);
        ov->event.Set();  // the owner may reuse or drop it from here on
        return;
    }
    p->done.Set();  // the waiting caller frees both
}

// Sends a request built for the file's device; waits unless `overlapped`.
// True when it finished with success (or is under way, overlapped).
bool Send(File* file, Irp* irp, Pending* p, uint64_t* information) {
    p->file = file;
    irp->onComplete = &OnUserComplete;
    irp->onCompleteData = p;
    IoGetNextIrpStackLocation(irp)->fileObject = &file->fileObject;
    {
        std::lock_guard<std::mutex> lock(file->mu);
        // Listed before the call, as the request may be completed within it. An entry added
        // afterwards would never be erased, and CloseHandle would wait forever.
        file->outstanding.insert(irp);
    }
    // Fetched before the call: an overlapped completion deletes p, so after IoCallDriver only ov
    // may be used.
    Overlapped* ov = p->overlapped;
    IoCallDriver(Host::Get().Top(file->node), irp);
    if (ov) {
        if (!ov->done) return Fail(ERROR_IO_PENDING);
        if (information) *information = ov->information;
        return NT_SUCCESS(ov->status) ? true : Fail(ErrorFromStatus(ov->status));
    }
    p->done.Wait();
    const NTSTATUS status = p->status;
    if (information) *information = p->information;
    delete p;
    IoFreeIrp(irp);
    return NT_SUCCESS(status) ? true : Fail(ErrorFromStatus(status));
}

// Sized for the whole stack as it stands, and null when the allocation fails. The caller fills in
// the rest of the next stack location before Send.
Irp* NewIrp(File* file, uint8_t major) {
    Irp* irp = IoAllocateIrp(Host::Get().Top(file->node)->stackSize);
    if (irp) IoGetNextIrpStackLocation(irp)->majorFunction = major;
    return irp;
}

}  // namespace

uint32_t GetLastError() {
    return t_lastError;
}

// Statuses without a case of their own, success codes other than STATUS_SUCCESS included, become
// ERROR_GEN_FAILURE.
uint32_t ErrorFromStatus(NTSTATUS status) {
    switch (status) {
        case STATUS_SUCCESS:
            return ERROR_SUCCESS;
        case STATUS_INVALID_PARAMETER:
            return ERROR_INVALID_PARAMETER;
        case STATUS_INVALID_DEVICE_REQUEST:
            return ERROR_INVALID_FUNCTION;
        case STATUS_NO_SUCH_DEVICE:
            return ERROR_FILE_NOT_FOUND;
        case STATUS_DEVICE_OFF_LINE:
            return ERROR_NOT_READY;
        case STATUS_DELETE_PENDING:
            return ERROR_ACCESS_DENIED;
        case STATUS_CANCELLED:
            return ERROR_OPERATION_ABORTED;
        case STATUS_DEVICE_NOT_CONNECTED:
            return ERROR_DEVICE_NOT_CONNECTED;
        case STATUS_BUFFER_TOO_SMALL:
            return ERROR_INSUFFICIENT_BUFFER;
        case STATUS_IO_TIMEOUT:
            return ERROR_SEM_TIMEOUT;
        case STATUS_SHARING_VIOLATION:
            return ERROR_SHARING_VIOLATION;
        case STATUS_INSUFFICIENT_RESOURCES:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// Takes the node's handle first, so the device cannot be removed while the driver handles the
// create request. If that request fails, the handle is given back.
HANDLE CreateFile(const std::string& path, bool overlapped) {
    auto file = std::make_unique<File>();
    std::string fileName;
    file->node = Host::Get().OpenNode(path, fileName);
    if (!file->node) return nullptr;
    file->overlapped = overlapped;
    file->fileObject.fileName = fileName;
    file->fileObject.device = Host::Get().Top(file->node);
    Irp* irp = NewIrp(file.get(), IRP_MJ_CREATE);
    if (!irp || !Send(file.get(), irp, new Pending(), nullptr)) {
        // Kept aside because CloseNode may run a whole device removal on this thread; the error is
        // set again afterwards.
        const uint32_t error = irp ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        Host::Get().CloseNode(file->node);
        Fail(error);
        return nullptr;
    }
    return file.release();
}

bool CloseHandle(HANDLE file) {
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    CancelIo(file);
    {
        std::unique_lock<std::mutex> lock(file->mu);
        // The close request must be the last one the driver sees for this file, and completions
        // still use the File, so everything under way has to end first.
        file->cv.wait(lock, [&] { return file->outstanding.empty(); });
    }
    if (Irp* irp = NewIrp(file, IRP_MJ_CLOSE)) Send(file, irp, new Pending(), nullptr);
    Host::Get().CloseNode(file->node);
    delete file;
    return true;
}

bool ReadFile(HANDLE file, void* buffer, uint32_t length, uint32_t* read, Overlapped* overlapped) {
    if (read) *read = 0;
    if (!file || (overlapped && !file->overlapped)) return Fail(ERROR_INVALID_PARAMETER);
    Irp* irp = NewIrp(file, IRP_MJ_READ);
    if (!irp) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    IoGetNextIrpStackLocation(irp)->length = length;
    // A read of length 0 carries no MDL. For an overlapped read the buffer must stay valid until
    // the event is signalled.
    if (length) irp->mdlAddress = IoAllocateMdl(buffer, length);
    auto* p = new Pending();
    p->overlapped = overlapped;
    if (overlapped) {
        // Reset before sending, since the read may finish inside Send; clearing afterwards would
        // wipe out its result.
        overlapped->event.Clear();  // as a read that begins does
        overlapped->done = false;
        overlapped->status = STATUS_PENDING;
        overlapped->information = 0;
    }
    uint64_t information = 0;
    const bool ok = Send(file, irp, p, &information);
    // Stays 0 for a read still under way; GetOverlappedResult gives its count later.
    if (read) *read = static_cast<uint32_t>(information);
    return ok;
}

bool WriteFile(HANDLE file, const void* buffer, uint32_t length, uint32_t* written) {
    if (written) *written = 0;
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    Irp* irp = NewIrp(file, IRP_MJ_WRITE);
    if (!irp) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    IoGetNextIrpStackLocation(irp)->length = length;
    if (length) irp->mdlAddress = IoAllocateMdl(const_cast<void*>(buffer), length);
    uint64_t information = 0;
    const bool ok = Send(file, irp, new Pending(), &information);
    if (written) *written = static_cast<uint32_t>(information);
    return ok;
}

bool DeviceIoControl(HANDLE file, uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                     uint32_t* returned) {
    if (returned) *returned = 0;
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if ((inLength && !in) || (outLength && !out)) return Fail(ERROR_INVALID_PARAMETER);
    Irp* irp = NewIrp(file, IRP_MJ_DEVICE_CONTROL);
    if (!irp) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->ioControlCode = code;
    next->inputBufferLength = inLength;
    next->outputBufferLength = outLength;
    // One system buffer for both directions: the answer overwrites the input.
    const uint32_t size = std::max(inLength, outLength);
    if (size) {
        irp->systemBuffer = std::calloc(1, size);
        if (!irp->systemBuffer) {
            IoFreeIrp(irp);
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        if (inLength) std::memcpy(irp->systemBuffer, in, inLength);
    }
    auto* p = new Pending();
    p->out = out;
    p->outLength = outLength;
    uint64_t information = 0;
    const bool ok = Send(file, irp, p, &information);
    // The driver may report more than fits, so the count is limited to the caller's buffer, as the
    // copy is.
    if (returned) *returned = static_cast<uint32_t>(std::min<uint64_t>(information, outLength));
    return ok;
}

bool CancelIo(HANDLE file) {
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    std::vector<Irp*> irps;
    {
        std::lock_guard<std::mutex> lock(file->mu);
        for (Irp* irp : file->outstanding) {
            // The extra reference keeps the irp alive if it completes before its turn; the
            // IoFreeIrp below gives it back. The cancel itself runs without the lock, because
            // OnUserComplete takes file->mu.
            IoReferenceIrp(irp);
            irps.push_back(irp);
        }
    }
    for (Irp* irp : irps) {
        IoCancelIrp(irp);
        IoFreeIrp(irp);
    }
    return true;
}

bool GetOverlappedResult(HANDLE file, Overlapped* overlapped, uint32_t* transferred, bool wait) {
    if (transferred) *transferred = 0;
    if (!file || !overlapped) return Fail(ERROR_INVALID_PARAMETER);
    if (wait) overlapped->event.Wait();
    // After a wait this holds already, as done is set before the event. Without one it tells a
    // read that is still running from a finished one.
    if (!overlapped->done) return Fail(ERROR_IO_INCOMPLETE);
    if (transferred) *transferred = static_cast<uint32_t>(overlapped->information);
    return NT_SUCCESS(overlapped->status) ? true : Fail(ErrorFromStatus(overlapped->status));
}

bool GetInterfacePath(const std::string& interfaceClass, uint32_t index, std::string& path) {
    return Host::Get().InterfacePath(interfaceClass, index, path);
}

void Rescan() {
    Host::Get().Rescan();
}

// The serial is compared with the device's instance id, exactly and with case.
bool Unplug(const std::string& serial) {
    return Host::Get().Unplug(serial);
}

}  // namespace usbhost
