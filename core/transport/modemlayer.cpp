/*
 * Dials the unit and then passes the traffic to an inner TCP/IP layer that runs over the dialled
 * link. Connect starts the dial, sleeps until a notification signals success or failure or the
 * client shuts down, and then connects the inner layer to the address at the far end.
 * Notifications reach the layer through a shared DialContext, whose back pointer the destructor
 * clears under its lock. A nonzero m_handle marks a dial in hand, and Disconnect depends on it.
 * CSetModemInitString swaps the modem's registry string for the time Connect runs.
 */
#include "core/transport/modemlayer.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"
#include "core/transport/transportengine.h"
#include "platform/wipe.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <thread>

namespace {

std::mutex g_mapLock;
// The pointers are not owned: Connect adds an entry once the dial has a handle, and Disconnect
// removes it.
std::map<platform::ras::ConnectionId, CRS232Layer*> g_layers;

std::mutex g_passwordLock;
std::string g_password;

CTransportLayer* CreateModemLayer() {
    return new (std::nothrow) CRS232Layer();
}

[[maybe_unused]] const VMTransportLayerFactory g_modemRegistered =
    VMRegisterTransportLayer(VM_CONNECT_MODEM, &CreateModemLayer);

void pause(const char* setting, int defaultMs) {
    // A setting of 0 or less skips the wait.
    const int ms = COstrellConfig::GetProfileIntA(kOstrellSettingsSection, setting, defaultMs);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

CRS232Layer::CRS232Layer() : m_context(std::make_shared<DialContext>()) {
    m_context->layer = this;
}

CRS232Layer::~CRS232Layer() {
    CRS232Layer::Disconnect();
    // A notification in progress holds this lock, so the destructor waits for it; a later one
    // finds a null layer.
    std::lock_guard<std::mutex> lock(m_context->lock);
    m_context->layer = nullptr;
}

void CRS232Layer::SetDialPassword(const char* password) {
    std::lock_guard<std::mutex> lock(g_passwordLock);
    g_password = password ? password : "";
}

CRS232Layer* CRS232Layer::FromHandlePermanent(platform::ras::ConnectionId handle) {
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = g_layers.find(handle);
    return it == g_layers.end() ? nullptr : it->second;
}

void CRS232Layer::OnDialNotify(const std::shared_ptr<DialContext>& context, platform::ras::DialState state, int error) {
    // Held through the call, so that the layer cannot be destroyed during it. RasDialFunc1 must
    // not take this lock again, as std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(context->lock);
    if (context->layer) context->layer->RasDialFunc1(state, error);
}

void CRS232Layer::RasDialFunc1(platform::ras::DialState state, int error) {
    using platform::ras::DialState;
    DialContext& c = *m_context;
    switch (state) {
        case DialState::Connected:
            c.state = 1;
            c.connected.SetEvent();
            break;
        case DialState::Disconnected:
            // The same notice means two things: while dialling (2) it fails the dial and wakes
            // Connect, and on a standing link (1) it tells the engine that the link was lost. The
            // state then goes to 0, so a repeated notice does nothing.
            if (c.state == 2) {
                c.failed.SetEvent();
            } else if (c.state == 1) {
                c.state = 0;
                if (SPtr<CTransportEngine> engine = GetTransportEngine()) engine->OnConnectionClosed();
            }
            break;
        case DialState::Failed:
            if (c.state == 2) c.failed.SetEvent();
            break;
    }
}

long CRS232Layer::Connect(const void* parameters) {
    if (long rc = CTransportLayer::Connect(parameters)) return rc;
    const auto* block = static_cast<const _VMRS232ConnectParams*>(parameters);
    if (!block || !block->device || m_handle) return vmresult::kCannotOpen;

    // The modem's own init string, changed for this dial only.
    _VM::CString modemName = block->device->deviceName;
    _VM::CString initString = block->device->initString;
    // modemInit keeps references to the two strings. Declared after them, it is destroyed first
    // and can still read them when it writes the old string back, on whichever return.
    CSetModemInitString modemInit(modemName, initString, GetOstrell());

    platform::ras::DialRequest request;
    request.entryName = kEntryName;
    request.device = block->device->deviceName.str();
    request.phoneNumber = block->telephoneNumber.str();
    // The init string is in force for this dial only: it goes into the
    // dial's own script.
    request.initString = block->device->initString.str();
    request.user = COstrellConfig::GetProfileStringA(kOstrellSettingsSection, "DialUpUser", kDefaultUser).str();
    {
        std::lock_guard<std::mutex> lock(g_passwordLock);
        request.password = g_password;
    }

    m_dialer = platform::ras::GetDialer();
    if (!m_dialer) return vmresult::kCannotOpen;
    // Events and state are set up before Dial, since a notification may come on the dialer's
    // thread before Dial returns. A later reset could erase its signal and leave Connect waiting.
    m_context->connected.ResetEvent();
    m_context->failed.ResetEvent();
    m_context->state = 2;
    // The callback holds a weak reference, so a late notification finds nothing to lock once the
    // context is gone.
    std::weak_ptr<DialContext> weak = m_context;
    platform::ras::ConnectionId handle = 0;
    const int dialed = m_dialer->Dial(
        request,
        [weak](platform::ras::ConnectionId, platform::ras::DialState state, int error) {
            if (auto context = weak.lock()) OnDialNotify(context, state, error);
        },
        &handle);
    platform::WipeSecret(request.password);
    if (dialed != platform::ras::kOk || !handle) {
        m_context->state = 0;
        g_log.Log("Modem Layer: Cannot start the dial (%d).\n", dialed);
        return vmresult::kCannotOpen;
    }
    // From here on Disconnect can hang up; with m_handle at 0 it would return at once.
    m_handle = handle;
    {
        std::lock_guard<std::mutex> lock(g_mapLock);
        g_layers.emplace(handle, this);
    }

    platform::Waitable* handles[3] = {m_context->connected.GetHandle(), m_context->failed.GetHandle(), nullptr};
    size_t count = 2;
    if (const _OstrellInitParams* init = GetOstrellParameters(); init && init->shutdownEvent)
        handles[count++] = init->shutdownEvent;
    const int which = platform::waitForAny(std::span<platform::Waitable* const>(handles, count), platform::kInfinite);
    // The index follows the array: 0 connected, 1 failed, 2 the shutdown event, which is in the
    // list only when the client supplied one. Any other result also hangs up.
    if (which != 0) {
        Disconnect();
        if (which == 2) return vmresult::kShutdown;
        g_log.Log("Modem Layer: The dial failed.\n");
        return vmresult::kCannotOpen;
    }

    platform::ras::Projection projection;
    if (m_dialer->GetProjection(m_handle, projection) != platform::ras::kOk || projection.serverAddress.empty()) {
        Disconnect();
        return vmresult::kCannotOpen;
    }
    _VMTCPIPConnectParams inner;
    inner.SetAddress(projection.serverAddress.c_str());
    inner.port = block->port;
    inner.mode = 2;

    m_inner = SPtr<CTCPIPLayer>::Adopt(new (std::nothrow) CTCPIPLayer());
    if (!m_inner) {
        Disconnect();
        return vmresult::kNoMemory;
    }
    m_inner->SetOstrell(GetOstrell().get());
    m_inner->SetTransportEngine(GetTransportEngine().get());
    // m_inner is already set, so Disconnect closes it along with the dial; rc keeps the inner
    // layer's reason.
    if (long rc = m_inner->Connect(&inner)) {
        Disconnect();
        return rc;
    }
    return vmresult::kOk;
}

long CRS232Layer::Disconnect() {
    if (!m_handle) return vmresult::kNotConnected;
    // The inner layer goes first, while the link it runs over has not been hung up yet.
    if (m_inner) {
        m_inner->Disconnect();
        m_inner->CTransportLayer::Disconnect();
        m_inner.Reset();
    }
    // A real modem needs a moment before and after the hang-up.
    pause("ModemHangUpDelay", 5000);
    // A failed hang-up skips the second wait but not the clean-up below. With the defaults, a call
    // blocks for 5000 + 10000 = 15000 ms.
    if (m_dialer->HangUp(m_handle) == platform::ras::kOk) pause("ModemSettleDelay", 10000);
    {
        std::lock_guard<std::mutex> lock(g_mapLock);
        g_layers.erase(m_handle);
    }
    m_handle = 0;
    m_context->state = 0;
    CTransportLayer::Disconnect();
    return vmresult::kOk;
}

void CRS232Layer::AbortSends() {
    if (m_inner) m_inner->AbortSends();
}

long CRS232Layer::Send(const void* bytes, unsigned int length) {
    if (!m_handle || !m_inner) return vmresult::kNotConnected;
    return m_inner->Send(bytes, length);
}

long CRS232Layer::BuildRASDevices(const std::vector<platform::ras::DeviceInfo>& devices,
                                  std::vector<VMRASDevice>& out) {
    out.clear();
    for (const platform::ras::DeviceInfo& d : devices) {
        if (d.type != "modem") continue;
        VMRASDevice device;
        if (!d.port.empty())
            device.displayName.Format("%s (%s)", d.name.c_str(), d.port.c_str());
        else
            device.displayName = d.name;
        device.deviceType = d.type;
        device.deviceName = d.name;
        out.push_back(std::move(device));
    }
    return out.empty() ? vmresult::kNoDevices : vmresult::kOk;
}

int CRS232Layer::DetectDevices(std::vector<VMRASDevice>& out) {
    std::shared_ptr<platform::ras::Dialer> dialer = platform::ras::GetDialer();
    // Without a dialer the list stays as it was; with one, BuildRASDevices empties it first.
    if (!dialer) return 0;
    return BuildRASDevices(dialer->EnumDevices(), out) == vmresult::kOk ? 1 : 0;
}

int CRS232Layer::DetectDevices(CTransportEngine* engine) {
    if (!engine) return 0;
    std::shared_ptr<platform::ras::Dialer> dialer = platform::ras::GetDialer();
    if (!dialer) return 0;
    const std::vector<platform::ras::DeviceInfo> devices = dialer->EnumDevices();
    if (devices.empty()) return 0;
    return engine->BuildRASDevices(devices.data(), static_cast<int>(devices.size())) == vmresult::kOk ? 1 : 0;
}

// ---------------------------------------------------------------- CSetModemInitString

CSetModemInitString::CSetModemInitString(_VM::CString& modemName, _VM::CString& initString, SPtr<ZAZEZIZUDIZuro> core)
    : m_initString(initString), m_modemName(modemName) {
    // An empty string leaves m_core null and the registry untouched. The destructor tests the same
    // referenced string again, so the caller must not change it in between.
    if (m_initString.IsEmpty()) return;
    // GetRegKey chooses the registry branch from m_core, so it is set before the first lookup.
    m_core = std::move(core);
    m_saved = GetInitString();
    SetInitString(m_initString.c_str());
}

CSetModemInitString::~CSetModemInitString() {
    if (!m_initString.IsEmpty()) SetInitString(m_saved.c_str());
    m_core.Reset();
}

int CSetModemInitString::GetRegKey(platform::RegKey& key) {
    // Without a core the NT branch is used.
    if (!m_core || m_core->IsWinNT()) return GetWin2kXPRegKey(key);
    return GetWin9xRegKey(key);
}

int CSetModemInitString::GetWin2kXPRegKey(platform::RegKey& key) {
    return FindModemKey(kWinNTKeyPrefix, "FriendlyName", key);
}

int CSetModemInitString::GetWin9xRegKey(platform::RegKey& key) {
    return FindModemKey(kWin9xKeyPrefix, "DriverDesc", key);
}

int CSetModemInitString::FindModemKey(const char* prefix, const char* nameValue, platform::RegKey& key) {
    // The modems' keys are numbered from 0 without gaps: the first number
    // without a key ends the search.
    for (int n = 0; n <= 9999; ++n) {
        char number[8];
        // Number 12 becomes "0012". When two modems share a name, the lower number wins.
        std::snprintf(number, sizeof number, "%04d", n);
        platform::RegKey candidate;
        if (platform::RegKey::open(platform::RegRoot::LocalMachine, std::string(prefix) + number, candidate, false) !=
            platform::RegResult::Ok)
            return 0;
        std::string name;
        if (candidate.getString(nameValue, name) != platform::RegResult::Ok) name.clear();
        if (name.size() > 255) name.resize(255);
        if (name == m_modemName.str()) {
            key = candidate;
            return 1;
        }
    }
    return 0;
}

_VM::CString CSetModemInitString::GetInitString() {
    platform::RegKey key;
    // A missing key, a missing value and an empty value look alike to the caller.
    if (!GetRegKey(key)) return {};
    std::string value;
    if (key.getString(kValueName, value) != platform::RegResult::Ok) return {};
    return _VM::CString(value);
}

int CSetModemInitString::SetInitString(const char* text) {
    platform::RegKey key;
    if (!GetRegKey(key)) return 0;
    return key.setString(kValueName, text ? text : "") == platform::RegResult::Ok ? 1 : 0;
}
