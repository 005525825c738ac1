// The USB main unit's driver, as user mode sees it: its control codes and
// their answers. One source, built twice (RWUSBMU, ESQUSBMU) with its own
// name, device interface class and requested transfer size.
#pragma once

#include <cstdint>

namespace hmxusb {

constexpr uint32_t CtlCode(uint32_t function) {
    // FILE_DEVICE_UNKNOWN, METHOD_BUFFERED, FILE_ANY_ACCESS
    return 0x22u << 16 | function << 2;
}

constexpr uint32_t IOCTL_HMXUSB_RESET_DEVICE = CtlCode(1);     // 0x220004
constexpr uint32_t IOCTL_HMXUSB_RESET_PIPE = CtlCode(2);       // 0x220008
constexpr uint32_t IOCTL_HMXUSB_GET_DESCRIPTORS = CtlCode(5);  // 0x220014
constexpr uint32_t IOCTL_HMXUSB_GET_CONFIGURED = CtlCode(6);   // 0x220018
constexpr uint32_t IOCTL_HMXUSB_GET_PIPE_STATUS = CtlCode(7);  // 0x22001C
static_assert(IOCTL_HMXUSB_GET_PIPE_STATUS == 0x22001C);

// Device interface classes of the two builds.
constexpr const char* GUID_CLASS_ESQUSBMU = "{a7e806a6-3c55-4ad2-99a9-a54cb1fe0e84}";
constexpr const char* GUID_CLASS_RWUSBMU = "{627b5a16-b7e4-40f0-83b3-113a9ce96477}";

constexpr uint32_t kStringField = 128;
constexpr uint32_t kDeviceStringsSize = 400;  // three string fields, the packed indices, 12 unused bytes
constexpr uint32_t kPipeStatusSize = 52;      // pipe count and two 24-byte pipe records
constexpr uint32_t kPipeRecordSize = 24;

}  // namespace hmxusb
