#pragma once
// The USB layer: a connection to a unit through the USB access library,
// which the core does not link against. VMUSBDriver loads it by name
// (QMHMXUSB_LIBRARY_NAME, from the core library's own folder first) and takes
// its four entry points; the library delivers each incoming message to a
// callback on its receive thread, which finds the layer by device handle.

#include "core/foundation/vmobject.h"
#include "core/transport/connectparams.h"
#include "core/transport/tcpiplayer.h"
#include "platform/dynlib.h"
#include "usb/include/qmhmxusb.h"

#include <cstdint>
#include <string>
#include <vector>

class VMUSBDriver : public VMObject {
public:
    // Loads the library; when it cannot be loaded everything stays null.
    VMUSBDriver();
    ~VMUSBDriver() override;

    // TRUE only with the library and all four entry points.
    int IsDriverInstalled() const;
    // Forward to the library; an absent entry point gives -1.
    int EnumPBX(const char* hardwareId, int32_t* count, char*** manufacturers, char*** identities);
    int Open(const char* hardwareId, QMHMXUSB_CALLBACK callback, uint32_t* handle, const char* manufacturer,
             char* identity);
    int Close(uint32_t handle);
    int SendData(uint32_t handle, const unsigned char* bytes, uint32_t length);

    // Where the library is loaded from: empty for the default search. For
    // tests and tools that bring a library of their own.
    static void SetLibraryPath(const std::string& path);

private:
    platform::DynLib m_module;
    QMHMXUSB_ENUMPBX m_enum = nullptr;
    QMHMXUSB_OPEN m_open = nullptr;
    QMHMXUSB_CLOSE m_close = nullptr;
    QMHMXUSB_SENDDATA m_send = nullptr;
};

class CUSBLayer : public CTransportLayer {
public:
    CUSBLayer();
    ~CUSBLayer() override;

    // Given a _VMUSBConnectParams: 0, or 11 when the library is missing or
    // cannot open the unit (GetLastLibraryResult says why).
    long Connect(const void* parameters) override;
    // 3 when no device is open; 11 when the library cannot close it (the
    // layer then stays open).
    long Disconnect() override;
    // 3 when no device is open, 11 when the library refuses the message.
    long Send(const void* bytes, unsigned int length) override;

    // The layer registered for a device handle, null when none.
    static CUSBLayer* FromHandlePermanent(uint32_t handle);
    void OnDataReceived(const void* bytes, unsigned int count);

    int GetLastLibraryResult() const { return m_lastResult; }
    uint32_t GetDeviceHandle() const { return m_handle; }

    // Finds the units: TRUE with the new list in `out`. FALSE with `out`
    // left alone when the library is missing, fails or finds nothing; FALSE
    // with `out` emptied when units were found but none of them is listed.
    static int DetectDevices(std::vector<VMUSBDevice>& out);
    // Finds the units and has the engine build its USB device list from
    // them: TRUE when that gave a list with units in it. When the library is
    // missing, fails or finds nothing the engine's list stays as it was.
    static int DetectDevices(CTransportEngine* engine);
    // The list from the library's two parallel arrays: only units whose
    // model word (identity text up to its first "_") is of class 2. 23 when
    // none is listed, else 0.
    static long BuildUSBDevices(uint32_t count, char** manufacturers, char** identities, std::vector<VMUSBDevice>& out);
    // 2 listed models, 1 and -1 not listed.
    static int ModelClass(const std::string& model);

private:
    static void USBCallback(uint32_t handle, const uint8_t* bytes, uint32_t length, uint32_t error, uint32_t reserved);

    uint32_t m_handle = 0;
    int m_lastResult = 0;
    SPtr<VMUSBDriver> m_driver;
};
