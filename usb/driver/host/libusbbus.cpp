// The libusb-1.0 bus: the devices of vendor 0xF0A5, those present when the
// host starts and those plugged in later (hotplug events where libusb has
// them, else a new look whenever the device list is asked for). Descriptors are read through a device handle opened on first use;
// claiming interface 0 gives this process the device (the kernel refuses a
// second claim from any process); bulk transfers are asynchronous and
// finished by the bus's event thread. Without access to USB (no usbfs, no
// permission) the bus lists no device.
#include "usb/driver/host/bus.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace usbhost {

using namespace wdm;

namespace {

// Turns libusb devices into BusDevice objects and carries their requests. LibusbBus keeps the list
// of known devices and reports changes through the two callbacks given to Start; hotplug events
// are only queued on the event thread, and Poll works them off on its caller's thread. A UsbDevice
// runs control requests synchronously under its mutex, while Bulk records each transfer by id so
// that Cancel can find it and Finished, called by libusb, can remove it. Claim has to come before
// Bulk, which refuses an unclaimed device.
constexpr uint16_t kVendor = 0xF0A5;
constexpr unsigned kControlTimeoutMs = 5000;

// Errors without a case of their own, such as a stalled endpoint or a busy interface, become
// STATUS_UNSUCCESSFUL.
NTSTATUS FromLibusb(int rc) {
    switch (rc) {
        case LIBUSB_SUCCESS:
            return STATUS_SUCCESS;
        case LIBUSB_ERROR_NO_DEVICE:
            return STATUS_DEVICE_NOT_CONNECTED;
        case LIBUSB_ERROR_TIMEOUT:
            return STATUS_IO_TIMEOUT;
        case LIBUSB_ERROR_NO_MEM:
            return STATUS_INSUFFICIENT_RESOURCES;
        case LIBUSB_ERROR_INVALID_PARAM:
            return STATUS_INVALID_PARAMETER;
        default:
            return STATUS_UNSUCCESSFUL;
    }
}

class UsbDevice : public BusDevice {
public:
    // Takes its own reference, so the libusb_device outlives the list or event it came from. Bus
    // 1, address 5 gives the instance id "BUS001-005"; the address is assigned at enumeration, so
    // the id can differ after replugging.
    UsbDevice(libusb_device* device, uint16_t product) : m_device(libusb_ref_device(device)), m_product(product) {
        char id[32];
        std::snprintf(id, sizeof id, "BUS%03u-%03u", libusb_get_bus_number(device), libusb_get_device_address(device));
        m_instance = id;
    }
    ~UsbDevice() override {
        // Release locks m_mu itself, and the mutex is not recursive, so this call must come before
        // the lock below.
        Release();
        std::lock_guard<std::mutex> lock(m_mu);
        if (m_handle) libusb_close(m_handle);
        libusb_unref_device(m_device);
    }

    std::string HardwareId() const override {
        char id[64];
        std::snprintf(id, sizeof id, "USB\\VID_%04X&PID_%04X", kVendor, m_product);
        return id;
    }
    std::string InstanceId() const override { return m_instance; }

    bool Claim() override {
        std::lock_guard<std::mutex> lock(m_mu);
        if (!Handle()) return false;
        // The result is ignored because not every platform supports this; the claim on the next
        // line decides. Where supported, a kernel driver bound to the interface is detached by the
        // claim and reattached by the release.
        libusb_set_auto_detach_kernel_driver(m_handle, 1);
        m_claimed = libusb_claim_interface(m_handle, 0) == LIBUSB_SUCCESS;
        return m_claimed;
    }

    void Release() override {
        std::lock_guard<std::mutex> lock(m_mu);
        if (m_claimed && m_handle) libusb_release_interface(m_handle, 0);
        m_claimed = false;
    }

    // On entry length is the room in buffer, on success the number of bytes the device returned;
    // on failure it is left as it was.
    NTSTATUS GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buffer, uint32_t& length) override {
        std::lock_guard<std::mutex> lock(m_mu);
        if (!Handle()) return STATUS_DEVICE_NOT_CONNECTED;
        // The request value holds the type in its high byte and the index in its low byte: type 2,
        // index 0 gives 0x0200. The length field of a control request has 16 bits, hence the cap
        // at 0xFFFF.
        const int rc = libusb_control_transfer(
            m_handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR, static_cast<uint16_t>(type << 8 | index),
            language, buffer, static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF)), kControlTimeoutMs);
        if (rc < 0) return FromLibusb(rc);
        length = static_cast<uint32_t>(rc);
        return STATUS_SUCCESS;
    }

    NTSTATUS SelectConfiguration(const uint8_t* configuration,
                                 std::vector<UsbdInterfaceInformation>& interfaces) override {
        std::lock_guard<std::mutex> lock(m_mu);
        if (!Handle()) return STATUS_DEVICE_NOT_CONNECTED;
        if (!configuration) return STATUS_SUCCESS;  // another process may be using it
        int current = 0;
        // Byte 5 of a configuration descriptor is its configuration value. It is set only when it
        // differs, because setting the active configuration again makes the device reset its
        // state.
        if (libusb_get_configuration(m_handle, &current) == LIBUSB_SUCCESS && current != configuration[5]) {
            const int rc = libusb_set_configuration(m_handle, configuration[5]);
            if (rc != LIBUSB_SUCCESS) return FromLibusb(rc);
        }
        // The endpoint address itself serves as the pipe handle (0x81 stays 0x81), which is why
        // Bulk and ResetPipe can cast it straight back.
        for (auto& i : interfaces)
            for (auto& pipe : i.pipes) pipe.pipeHandle = pipe.endpointAddress;
        return STATUS_SUCCESS;
    }

    // Calls done exactly once: from here if the transfer can't be started, otherwise from
    // Finished. The buffer must stay valid until then. The direction libusb uses comes from bit 7
    // of the pipe handle.
    void Bulk(uint64_t id, uint32_t pipeHandle, bool in, uint8_t* buffer, uint32_t length, Done done) override {
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        if (!transfer) return done(STATUS_INSUFFICIENT_RESOURCES, 0);
        auto* context = new Pending{this, id, std::move(done)};
        {
            std::lock_guard<std::mutex> lock(m_mu);
            if (!m_handle || !m_claimed) {
                libusb_free_transfer(transfer);
                Done d = std::move(context->done);
                delete context;
                return d(STATUS_DEVICE_NOT_CONNECTED, 0);
            }
            // Recorded before submission, since Finished may run on the event thread before the
            // submit call returns; recording it later could leave a pointer to a freed transfer.
            // Ids must be unique among the transfers in flight.
            m_transfers[id] = transfer;
            // The final 0 means no timeout: a read waits until data comes, it fails or it is
            // cancelled.
            libusb_fill_bulk_transfer(transfer, m_handle, static_cast<unsigned char>(pipeHandle), buffer,
                                      static_cast<int>(length), &UsbDevice::Finished, context, 0);
        }
        const int rc = libusb_submit_transfer(transfer);
        // libusb doesn't call Finished for a transfer it refused, so the map entry, the transfer
        // and the context are cleaned up here.
        if (rc != LIBUSB_SUCCESS) {
            {
                std::lock_guard<std::mutex> lock(m_mu);
                m_transfers.erase(id);
            }
            libusb_free_transfer(transfer);
            Done d = std::move(context->done);
            delete context;
            d(FromLibusb(rc), 0);
        }
    }

    // Only asks for cancellation; done is called later by Finished, possibly with another status
    // if the transfer ended first. An unknown id is ignored. Finished removes the entry under the
    // same mutex before freeing, so a transfer found here still exists.
    void Cancel(uint64_t id) override {
        std::lock_guard<std::mutex> lock(m_mu);
        auto it = m_transfers.find(id);
        if (it != m_transfers.end()) libusb_cancel_transfer(it->second);
    }

    NTSTATUS ResetPipe(uint32_t pipeHandle) override {
        std::lock_guard<std::mutex> lock(m_mu);
        // With no claim there is no pipe in use, so nothing is sent and the reset counts as done.
        if (!m_handle || !m_claimed) return STATUS_SUCCESS;
        return FromLibusb(libusb_clear_halt(m_handle, static_cast<unsigned char>(pipeHandle)));
    }

    NTSTATUS PortStatus(uint32_t& status) override {
        status = USBD_PORT_CONNECTED | USBD_PORT_ENABLED;
        return STATUS_SUCCESS;
    }

    NTSTATUS ResetPort() override {
        std::lock_guard<std::mutex> lock(m_mu);
        if (!Handle()) return STATUS_DEVICE_NOT_CONNECTED;
        // If the device must enumerate again after the reset, libusb reports it as not found,
        // which becomes STATUS_UNSUCCESSFUL and leaves this handle unusable.
        return FromLibusb(libusb_reset_device(m_handle));
    }

private:
    // Travels as the transfer's user_data and is deleted by whichever of Bulk or Finished ends the
    // transfer.
    struct Pending {
        UsbDevice* device;
        uint64_t id;
        Done done;
    };

    static void LIBUSB_CALL Finished(libusb_transfer* transfer) {
        auto* context = static_cast<Pending*>(transfer->user_data);
        NTSTATUS status;
        switch (transfer->status) {
            case LIBUSB_TRANSFER_COMPLETED:
                status = STATUS_SUCCESS;
                break;
            case LIBUSB_TRANSFER_CANCELLED:
                status = STATUS_CANCELLED;
                break;
            case LIBUSB_TRANSFER_NO_DEVICE:
                status = STATUS_DEVICE_NOT_CONNECTED;
                break;
            case LIBUSB_TRANSFER_TIMED_OUT:
                status = STATUS_IO_TIMEOUT;
                break;
            default:
                status = STATUS_UNSUCCESSFUL;
                break;
        }
        // Read before the transfer is freed, and passed on whatever the status: a read cancelled
        // after 128 bytes reports STATUS_CANCELLED with 128.
        const auto moved = static_cast<uint32_t>(transfer->actual_length);
        {
            std::lock_guard<std::mutex> lock(context->device->m_mu);
            context->device->m_transfers.erase(context->id);
        }
        libusb_free_transfer(transfer);
        Done done = std::move(context->done);
        delete context;
        // Runs with m_mu released, so the callback may start or cancel another transfer on this
        // device.
        done(status, moved);
    }

    // The caller must hold m_mu. A failed open leaves the handle null, so the next call tries
    // again.
    libusb_device_handle* Handle() {
        if (!m_handle && libusb_open(m_device, &m_handle) != LIBUSB_SUCCESS) m_handle = nullptr;
        return m_handle;
    }

    libusb_device* m_device;
    uint16_t m_product;
    std::string m_instance;
    // Guards m_handle, m_claimed and m_transfers.
    std::mutex m_mu;
    libusb_device_handle* m_handle = nullptr;
    bool m_claimed = false;
    std::map<uint64_t, libusb_transfer*> m_transfers;
};

// m_devices has no lock, so Start, Poll and Stop must not run at the same time; the event thread
// touches only m_pending.
class LibusbBus : public Bus {
public:
    void Start(Arrived arrived, Departed departed) override {
        m_arrived = std::move(arrived);
        m_departed = std::move(departed);
        // If this fails the context stays null, no thread is started, and Poll returns at once.
        if (libusb_init(&m_context) != LIBUSB_SUCCESS) {
            m_context = nullptr;
            return;
        }
        // With hotplug events the bus is told of arrivals and removals (on
        // its event thread, which only queues them); without, it looks again
        // whenever the device list is asked for.
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) &&
            libusb_hotplug_register_callback(
                m_context,
                static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                                  LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
                LIBUSB_HOTPLUG_NO_FLAGS, kVendor, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                &LibusbBus::Hotplug, this, &m_hotplug) == LIBUSB_SUCCESS)
            m_hasHotplug = true;
        // Comes after the registration so that a device plugged in between is not missed; if it is
        // seen both ways, Add drops the duplicate.
        Rescan();
        m_running = true;
        m_events = std::thread([this] {
            while (m_running) {
                // Waits at most 100 ms at a time, so the loop soon notices that Stop has cleared
                // m_running.
                timeval tv{0, 100000};
                libusb_handle_events_timeout_completed(m_context, &tv, nullptr);
            }
        });
    }

    void Stop() override {
        if (m_hasHotplug) libusb_hotplug_deregister_callback(m_context, m_hotplug);
        m_hasHotplug = false;
        // The event thread is still running here, so transfers cancelled in response to a
        // departure can still be finished by it.
        for (auto& d : m_devices) m_departed(d.bus.get());
        m_running = false;
        if (m_events.joinable()) m_events.join();
        m_devices.clear();
        {
            std::lock_guard<std::mutex> lock(m_eventsMu);
            // Events that Poll never handled still hold the reference taken in Hotplug, which must
            // be dropped before the context goes.
            for (const auto& e : m_pending) libusb_unref_device(e.device);
            m_pending.clear();
        }
        if (m_context) libusb_exit(m_context);
        m_context = nullptr;
    }

    void Poll(bool listAsked) override {
        if (!m_context) return;
        if (!m_hasHotplug) {
            if (listAsked) Rescan();
            return;
        }
        std::vector<Event> events;
        {
            std::lock_guard<std::mutex> lock(m_eventsMu);
            // Swapping the queue out keeps the lock short: the arrival and departure callbacks run
            // without it, and the event thread can go on queueing.
            events.swap(m_pending);
        }
        for (const Event& e : events) {
            if (e.arrived) {
                Add(e.device);
            } else {
                for (size_t i = 0; i < m_devices.size(); ++i)
                    if (m_devices[i].device == e.device) {
                        Take(i);
                        break;
                    }
            }
            libusb_unref_device(e.device);
        }
    }

    ~LibusbBus() override {
        if (m_context) Stop();
    }

private:
    struct Known {
        libusb_device* device;  // identity only; the UsbDevice holds the reference
        std::shared_ptr<UsbDevice> bus;
    };
    struct Event {
        libusb_device* device;  // referenced until handled
        bool arrived;
    };

    // The reference keeps the device valid until Poll handles the event, even if libusb has
    // dropped its own by then.
    static int LIBUSB_CALL Hotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                                   void* self) {
        auto* bus = static_cast<LibusbBus*>(self);
        std::lock_guard<std::mutex> lock(bus->m_eventsMu);
        bus->m_pending.push_back({libusb_ref_device(device), event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED});
        return 0;  // stay registered
    }

    void Add(libusb_device* device) {
        for (const auto& k : m_devices)
            if (k.device == device) return;
        libusb_device_descriptor d{};
        // Rescan passes in the devices of every vendor, so the filter is needed here even though
        // hotplug events are already limited to kVendor.
        if (libusb_get_device_descriptor(device, &d) != LIBUSB_SUCCESS || d.idVendor != kVendor) return;
        auto usb = std::make_shared<UsbDevice>(device, d.idProduct);
        m_devices.push_back({device, usb});
        m_arrived(usb);
    }

    void Take(size_t i) {
        // This copy keeps the device alive until m_departed returns, after its entry has left the
        // list.
        const std::shared_ptr<UsbDevice> gone = m_devices[i].bus;
        m_devices.erase(m_devices.begin() + static_cast<std::ptrdiff_t>(i));
        m_departed(gone.get());
    }

    // The devices of the vendor now present: new ones arrive, gone ones leave.
    void Rescan() {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(m_context, &list);
        std::vector<libusb_device*> present;
        for (ssize_t i = 0; i < count; ++i) present.push_back(list[i]);
        // The index stays put after Take, because the erase moves the next device into that place.
        for (size_t i = 0; i < m_devices.size();) {
            if (std::find(present.begin(), present.end(), m_devices[i].device) != present.end())
                ++i;
            else
                Take(i);
        }
        for (libusb_device* device : present) Add(device);
        // Drops the list's reference on each device, so it must follow Add, where a new UsbDevice
        // takes its own.
        if (list) libusb_free_device_list(list, 1);
    }

    libusb_context* m_context = nullptr;
    Arrived m_arrived;
    Departed m_departed;
    std::vector<Known> m_devices;
    bool m_hasHotplug = false;
    libusb_hotplug_callback_handle m_hotplug = 0;
    std::mutex m_eventsMu;
    std::vector<Event> m_pending;
    std::atomic<bool> m_running{false};
    std::thread m_events;
};

}  // namespace

// Touches no USB until Start is called.
std::unique_ptr<Bus> MakeLibusbBus() {
    return std::make_unique<LibusbBus>();
}

}  // namespace usbhost
