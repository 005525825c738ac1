/*
 * Carries a connection's bytes to and from a USB unit through a library loaded at run time.
 * Connect loads the library, opens the device and enters the layer in a process-wide map under the
 * device handle; the library's callback looks the handle up there and passes the bytes, or the
 * news of a lost device, to the layer's engine. Disconnect closes the device first and removes the
 * map entry after that, so the handle stays valid for routing until the close has succeeded.
 * Finding units needs no layer: it loads the library for the length of one call and copies the
 * units found.
 */
#include "core/transport/usblayer.h"

#include "core/foundation/coretext.h"
#include "core/foundation/vmlog.h"
#include "core/transport/transportengine.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

std::mutex g_pathLock;
std::string g_libraryPath;

// Device handle -> layer. The lock is held while a callback uses the layer
// it found, so a layer cannot leave the map (and be destroyed) under it; it
// is never held while the library closes a device, which waits for the
// receive thread.
std::mutex g_usbMapLock;
std::map<uint32_t, CUSBLayer*> g_usbLayers;

CTransportLayer* CreateUSBLayer() {
    return new (std::nothrow) CUSBLayer();
}

// The variable exists for its initializer: the factory is registered while the program's static
// objects are set up, with no explicit call needed.
[[maybe_unused]] const VMTransportLayerFactory g_registered = VMRegisterTransportLayer(VM_CONNECT_USB, &CreateUSBLayer);

}  // namespace

// ---------------------------------------------------------------- VMUSBDriver

void VMUSBDriver::SetLibraryPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_libraryPath = path;
}

VMUSBDriver::VMUSBDriver() {
    std::string path;
    {
        // The path is copied under the lock, so the lock is not held while the library loads.
        std::lock_guard<std::mutex> lock(g_pathLock);
        path = g_libraryPath;
    }
    bool loaded;
    // A path that was set is the only one tried; if it fails, there is no fall back to the default
    // search.
    if (!path.empty()) {
        loaded = m_module.open(path);
    } else {
        // The address of a function in this module tells which folder the module was loaded from.
        // When that folder is unknown or holds no such library, the bare name is left to the
        // platform's own search.
        const std::string own = platform::moduleDirOf(reinterpret_cast<const void*>(&VMUSBDriver::SetLibraryPath));
        loaded =
            (!own.empty() && m_module.open(own + "/" + QMHMXUSB_LIBRARY_NAME)) || m_module.open(QMHMXUSB_LIBRARY_NAME);
    }
    if (!loaded) return;
    m_enum = m_module.function<QMHMXUSB_ENUMPBX>("QMHMXUSB_EnumPBX");
    m_open = m_module.function<QMHMXUSB_OPEN>("QMHMXUSB_Open");
    m_close = m_module.function<QMHMXUSB_CLOSE>("QMHMXUSB_Close");
    m_send = m_module.function<QMHMXUSB_SENDDATA>("QMHMXUSB_SendData");
}

VMUSBDriver::~VMUSBDriver() {
    // The entry points lie inside the module, so they are cleared before it is unloaded.
    m_enum = nullptr;
    m_open = nullptr;
    m_close = nullptr;
    m_send = nullptr;
    m_module.close();
}

int VMUSBDriver::IsDriverInstalled() const {
    return m_module.isOpen() && m_enum && m_open && m_close && m_send ? 1 : 0;
}

int VMUSBDriver::EnumPBX(const char* hardwareId, int32_t* count, char*** manufacturers, char*** identities) {
    return m_enum ? m_enum(hardwareId, count, manufacturers, identities) : -1;
}

int VMUSBDriver::Open(const char* hardwareId, QMHMXUSB_CALLBACK callback, uint32_t* handle, const char* manufacturer,
                      char* identity) {
    return m_open ? m_open(hardwareId, callback, handle, manufacturer, identity) : -1;
}

int VMUSBDriver::Close(uint32_t handle) {
    return m_close ? m_close(handle) : -1;
}

int VMUSBDriver::SendData(uint32_t handle, const unsigned char* bytes, uint32_t length) {
    return m_send ? m_send(handle, bytes, length) : -1;
}

// ---------------------------------------------------------------- CUSBLayer

CUSBLayer::CUSBLayer() = default;

CUSBLayer::~CUSBLayer() {
    // This takes the layer out of the map only when the close succeeds; the sweep below covers the
    // case where it fails.
    CUSBLayer::Disconnect();
    // A device the library could not close keeps its handle; the layer must
    // still never be found again once it is gone.
    std::lock_guard<std::mutex> lock(g_usbMapLock);
    for (auto it = g_usbLayers.begin(); it != g_usbLayers.end();)
        it = it->second == this ? g_usbLayers.erase(it) : std::next(it);
}

CUSBLayer* CUSBLayer::FromHandlePermanent(uint32_t handle) {
    std::lock_guard<std::mutex> lock(g_usbMapLock);
    auto it = g_usbLayers.find(handle);
    return it == g_usbLayers.end() ? nullptr : it->second;
}

void CUSBLayer::OnDataReceived(const void* bytes, unsigned int count) {
    // The local pointer holds the engine for the length of the call; with no engine the bytes are
    // dropped.
    if (SPtr<CTransportEngine> engine = GetTransportEngine()) engine->OnDataReceived(bytes, count);
}

void CUSBLayer::USBCallback(uint32_t handle, const uint8_t* bytes, uint32_t length, uint32_t error, uint32_t) {
    // This mutex is not recursive and stays held through the calls into the engine, so nothing
    // they run on this thread may connect or disconnect a USB layer.
    std::lock_guard<std::mutex> lock(g_usbMapLock);
    auto it = g_usbLayers.find(handle);
    if (it == g_usbLayers.end()) return;
    CUSBLayer* layer = it->second;
    if (error == 0) {
        if (bytes && length) layer->OnDataReceived(bytes, length);
        return;
    }
    g_log.Log("\nUSB Layer: Error (%08X) received in USBCallback.\n", error);
    // 6 and 7: the library's receive thread has stopped after a failed read.
    if (error == QMHMXUSB_DEVICE_GONE || error == QMHMXUSB_READ_FAILED) {
        if (SPtr<CTransportEngine> engine = layer->GetTransportEngine()) engine->OnConnectionClosed();
    }
}

long CUSBLayer::Connect(const void* parameters) {
    if (long rc = CTransportLayer::Connect(parameters)) return rc;
    const auto* block = static_cast<const _VMUSBConnectParams*>(parameters);
    // A layer holds one device at a time: opening a second would overwrite the handle needed to
    // close the first.
    if (!block || !block->device || m_handle) return vmresult::kCannotOpen;
    if (!m_driver) m_driver = SPtr<VMUSBDriver>::Adopt(new (std::nothrow) VMUSBDriver());
    if (!m_driver || !m_driver->IsDriverInstalled()) {
        m_lastResult = -1;
        return vmresult::kCannotOpen;
    }
    // The library copies the identity of the device it found back into the buffer.
    char identity[QMHMXUSB_TEXT_SIZE] = {};
    // Copying one byte less than the buffer leaves its last zero in place, so an overlong identity
    // is cut but still terminated.
    std::strncpy(identity, block->device->identity.c_str(), sizeof identity - 1);
    uint32_t handle = 0;
    m_lastResult = m_driver->Open(QMHMXUSB_HWID_UNIT, &CUSBLayer::USBCallback, &handle,
                                  block->device->manufacturer.c_str(), identity);
    // 0 marks "no device" in m_handle, so it cannot serve as a handle. A device opened with a
    // handle above the maximum is closed again before 11 is returned, as nothing would remember
    // it.
    if (m_lastResult != 0 || handle == 0 || handle > QMHMXUSB_MAX_HANDLE) {
        if (m_lastResult == 0 && handle) m_driver->Close(handle);
        return vmresult::kCannotOpen;
    }
    m_handle = handle;
    std::lock_guard<std::mutex> lock(g_usbMapLock);
    g_usbLayers.emplace(handle, this);
    return vmresult::kOk;
}

long CUSBLayer::Disconnect() {
    if (!m_handle) return vmresult::kNotConnected;
    m_lastResult = m_driver->Close(m_handle);
    // On failure the handle and the map entry both stay, so messages still reach the layer and
    // Disconnect can be called again.
    if (m_lastResult != 0) return vmresult::kCannotOpen;
    {
        std::lock_guard<std::mutex> lock(g_usbMapLock);
        g_usbLayers.erase(m_handle);
    }
    m_handle = 0;
    m_lastResult = 0;
    CTransportLayer::Disconnect();
    return vmresult::kOk;
}

long CUSBLayer::Send(const void* bytes, unsigned int length) {
    if (!m_handle) return vmresult::kNotConnected;
    // m_driver is set whenever m_handle is, because Connect stores a handle only after the library
    // has loaded, and Disconnect keeps the driver.
    m_lastResult = m_driver->SendData(m_handle, static_cast<const unsigned char*>(bytes), length);
    return m_lastResult == 0 ? vmresult::kOk : vmresult::kCannotOpen;
}

// Whole names are compared, case included; an empty model gives -1.
int CUSBLayer::ModelClass(const std::string& model) {
    if (model == "QM-ESQ200" || model == "QM-ORV200" || model == "VuvozAdidivizarArudoz") return 2;
    if (model == "QM-ESQ50" || model == "QM-ORV50") return 1;
    return -1;
}

long CUSBLayer::BuildUSBDevices(uint32_t count, char** manufacturers, char** identities,
                                std::vector<VMUSBDevice>& out) {
    out.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (!manufacturers || !identities || !manufacturers[i] || !identities[i]) continue;
        // Texts are at most QMHMXUSB_TEXT_SIZE bytes, terminated or not.
        const std::string identity(identities[i], ::strnlen(identities[i], QMHMXUSB_TEXT_SIZE));
        const std::string manufacturer(manufacturers[i], ::strnlen(manufacturers[i], QMHMXUSB_TEXT_SIZE));
        const size_t cut = identity.find('_');
        // "QM-ORV200_7" gives the model "QM-ORV200", class 2, and is listed; "QM-ORV50_7" gives
        // class 1 and is skipped. An identity without "_" gives an empty model and is skipped too.
        const std::string model = cut == std::string::npos ? std::string() : identity.substr(0, cut);
        if (ModelClass(model) != 2) continue;
        VMUSBDevice device;
        device.model = model;
        device.manufacturer = manufacturer;
        device.identity = identity;
        out.push_back(std::move(device));
    }
    return out.empty() ? vmresult::kNoDevices : vmresult::kOk;
}

int CUSBLayer::DetectDevices(std::vector<VMUSBDevice>& out) {
    auto driver = SPtr<VMUSBDriver>::Adopt(new (std::nothrow) VMUSBDriver());
    if (!driver || !driver->IsDriverInstalled()) return 0;
    int32_t count = 0;
    char** manufacturers = nullptr;
    char** identities = nullptr;
    // Testing for a count of 0 or less also protects the cast below: -1 would become 4294967295
    // entries.
    if (driver->EnumPBX(QMHMXUSB_HWID_UNIT, &count, &manufacturers, &identities) != 0 || count <= 0) return 0;
    // The arrays stay the library's; they are read before it is unloaded.
    return BuildUSBDevices(static_cast<uint32_t>(count), manufacturers, identities, out) == vmresult::kOk ? 1 : 0;
}

int CUSBLayer::DetectDevices(CTransportEngine* engine) {
    if (!engine) return 0;
    // The driver is local, so the library stays loaded until the engine has built its list.
    auto driver = SPtr<VMUSBDriver>::Adopt(new (std::nothrow) VMUSBDriver());
    if (!driver || !driver->IsDriverInstalled()) return 0;
    int32_t count = 0;
    char** manufacturers = nullptr;
    char** identities = nullptr;
    if (driver->EnumPBX(QMHMXUSB_HWID_UNIT, &count, &manufacturers, &identities) != 0 || count <= 0) return 0;
    // The arrays stay the library's; they are copied before it is unloaded.
    return engine->BuildUSBDevices(static_cast<unsigned long>(count), reinterpret_cast<unsigned char**>(manufacturers),
                                   reinterpret_cast<unsigned char**>(identities)) == vmresult::kOk
               ? 1
               : 0;
}
