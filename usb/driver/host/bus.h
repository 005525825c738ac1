// The USB bus under the host, at the level of USB requests: descriptors,
// configuration, bulk transfers, pipe reset, port status and reset, and the
// arrival and removal of devices. Two implementations: a simulated bus whose
// devices forward whole messages to the unit simulator, and libusb-1.0 for
// real units.
#pragma once

#include "usb/driver/host/wdm.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace usbhost {

class BusDevice {
public:
    virtual ~BusDevice() = default;
    // "USB\VID_xxxx&PID_xxxx", upper-case hexadecimal.
    virtual std::string HardwareId() const = 0;
    // Unique on its bus, used in the device's interface path.
    virtual std::string InstanceId() const = 0;

    // Takes the device for this process; false when another process holds
    // it. Release gives it back.
    virtual bool Claim() = 0;
    virtual void Release() = 0;

    // Standard descriptor request; `length` in: room, out: bytes returned.
    virtual wdm::NTSTATUS GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buffer,
                                        uint32_t& length) = 0;
    // Selects the configuration (null: unconfigured) and fills in the pipes'
    // handles and transfer sizes.
    virtual wdm::NTSTATUS SelectConfiguration(const uint8_t* configuration,
                                              std::vector<wdm::UsbdInterfaceInformation>& interfaces) = 0;
    // Starts a bulk transfer known by `id`; `done` runs once with the
    // status and the bytes moved, possibly before this returns.
    using Done = std::function<void(wdm::NTSTATUS status, uint32_t moved)>;
    virtual void Bulk(uint64_t id, uint32_t pipeHandle, bool in, uint8_t* buffer, uint32_t length, Done done) = 0;
    // Ends the transfer `id` with STATUS_CANCELLED if it is still under way.
    virtual void Cancel(uint64_t id) = 0;
    virtual wdm::NTSTATUS ResetPipe(uint32_t pipeHandle) = 0;
    virtual wdm::NTSTATUS PortStatus(uint32_t& status) = 0;
    virtual wdm::NTSTATUS ResetPort() = 0;
};

class Bus {
public:
    using Arrived = std::function<void(std::shared_ptr<BusDevice>)>;
    using Departed = std::function<void(BusDevice*)>;
    virtual ~Bus() = default;
    // Reports the devices present through `arrived`; later arrivals and
    // removals come through the same callbacks.
    virtual void Start(Arrived arrived, Departed departed) = 0;
    virtual void Stop() = 0;
    // Brings the devices up to date, reporting arrivals and removals through
    // the callbacks given to Start. Called now and then by the host's
    // watcher (listAsked false: only what the bus has been told, such as
    // hotplug events) and when the device list is asked for (listAsked
    // true: a bus without hotplug events looks again).
    virtual void Poll(bool listAsked) { (void)listAsked; }
};

// The simulated bus, its devices read from a description (see simbus.cpp);
// "@path" names a file holding the description, read again at every poll,
// so that units may be added and removed while the host runs.
std::unique_ptr<Bus> MakeSimulatedBus(const std::string& description);
// The libusb-1.0 bus: the devices of vendor 0xF0A5. A bus without access
// to USB lists no device.
std::unique_ptr<Bus> MakeLibusbBus();

}  // namespace usbhost
