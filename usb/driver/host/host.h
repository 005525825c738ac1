// The host's plug-and-play manager and I/O manager. Buses report devices;
// the manager gives each one a physical device object, loads the driver
// module named for its hardware id (from the host library's own folder, or
// VP_USB_DRIVER_DIR), calls the module's DriverEntry once and its add-device
// routine per device, and starts the device. Drivers register device
// interfaces, which user mode lists by class and opens by path (the
// interface path alone: the whole device; followed by a file name: what the
// driver makes of it).
//
// Buses: the simulated bus when VP_USB_SIMBUS describes devices (see
// simbus.cpp), and the libusb-1.0 bus unless VP_USB_LIBUSB is 0.
#pragma once

#include "usb/driver/host/wdm.h"

#include <cstdint>
#include <string>

namespace usbhost {

// ------------------------------------------------------------ for drivers

// Registers an interface of a class ("{xxxxxxxx-...}") on a physical device;
// disabled until enabled. False when that class is already registered there.
bool RegisterInterface(wdm::DeviceObject* physical, const std::string& interfaceClass, std::string& path);
void SetInterfaceState(const std::string& path, bool enabled);
void RemoveInterface(const std::string& path);

// ------------------------------------------------------------ for user mode

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_NOT_READY = 21;
constexpr uint32_t ERROR_GEN_FAILURE = 31;
constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_SEM_TIMEOUT = 121;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
constexpr uint32_t ERROR_IO_INCOMPLETE = 996;
constexpr uint32_t ERROR_IO_PENDING = 997;
constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;

// The error of the calling thread's last failed call.
uint32_t GetLastError();
uint32_t ErrorFromStatus(wdm::NTSTATUS status);

struct File;
using HANDLE = File*;

// An overlapped read: the event is signalled when it has finished.
struct Overlapped {
    wdm::KEvent event{true, false};
    std::atomic<bool> done{false};
    wdm::NTSTATUS status = wdm::STATUS_SUCCESS;
    uint64_t information = 0;
};

// Null on failure. `overlapped`: reads may be given an Overlapped.
HANDLE CreateFile(const std::string& path, bool overlapped);
// Cancels what is still under way on the handle, waits for it, and closes.
bool CloseHandle(HANDLE handle);
// Without `overlapped` the call waits; with it a read not done at once fails
// with ERROR_IO_PENDING and finishes through the Overlapped.
bool ReadFile(HANDLE handle, void* buffer, uint32_t length, uint32_t* read, Overlapped* overlapped);
bool WriteFile(HANDLE handle, const void* buffer, uint32_t length, uint32_t* written);
bool DeviceIoControl(HANDLE handle, uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                     uint32_t* returned);
bool CancelIo(HANDLE handle);
bool GetOverlappedResult(HANDLE handle, Overlapped* overlapped, uint32_t* transferred, bool wait);

// The path of the `index`-th enabled interface of a class, in the order the
// devices arrived; false (ERROR_NO_MORE_ITEMS) past the last.
bool GetInterfacePath(const std::string& interfaceClass, uint32_t index, std::string& path);

// Every device leaves and the buses are read again from the environment
// (for tests that change the simulated devices).
void Rescan();
// A simulated device leaves as if unplugged; false when none has that
// serial number.
bool Unplug(const std::string& serial);

}  // namespace usbhost
