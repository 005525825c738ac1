/*
 * Models the Windows driver interface on the C++ standard library: events, memory descriptors,
 * requests, device stacks and USB descriptor helpers. A request has one stack location per driver
 * layer above slot 0, which belongs to its builder. A layer fills the next location, then
 * IoCallDriver steps onto it and runs the target's dispatch routine. IoCompleteRequest walks back
 * towards 0, running completion routines on the way, and calls onComplete last.
 * IoBuildInternalDeviceControl uses that last call to copy the status out and set a KEvent.
 */
#include "usb/driver/host/wdm.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace wdm {

namespace {
constexpr uint8_t SL_PENDING_RETURNED = 0x01;
}

void KEvent::Set() {
    std::lock_guard<std::mutex> lock(m_mu);
    m_set = true;
    if (m_manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void KEvent::Clear() {
    std::lock_guard<std::mutex> lock(m_mu);
    m_set = false;
}

// A negative timeout waits without limit, zero only polls. Test and reset happen under one lock,
// so with an event that is not manual one Set lets one waiter through, and several Sets before a
// wait count as one.
bool KEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mu);
    if (timeout.count() < 0)
        m_cv.wait(lock, [&] { return m_set; });
    else if (!m_cv.wait_for(lock, timeout, [&] { return m_set; }))
        return false;
    if (!m_manual) m_set = false;
    return true;
}

// ---------------------------------------------------------------- memory descriptors

Mdl* IoAllocateMdl(void* va, uint32_t length) {
    auto* mdl = new (std::nothrow) Mdl();
    if (!mdl) return nullptr;
    mdl->startVa = static_cast<uint8_t*>(va);
    mdl->byteCount = length;
    mdl->mapped = true;
    return mdl;
}

void IoFreeMdl(Mdl* mdl) {
    delete mdl;
}

// The target becomes a window onto the source's memory; nothing is copied, so that memory must
// outlive it. The sum is taken in 64 bits so that it cannot wrap: for a source of 100 bytes and an
// offset of 60, a length of 40 is accepted and 41 refused.
bool IoBuildPartialMdl(const Mdl* source, Mdl* target, uint8_t* va, uint32_t length) {
    if (!source || !target || va < source->startVa ||
        uint64_t(va - source->startVa) + length > uint64_t{source->byteCount})
        return false;
    target->startVa = va;
    target->byteCount = length;
    target->mapped = false;
    return true;
}

uint8_t* MmGetSystemAddressForMdlSafe(Mdl* mdl) {
    if (!mdl) return nullptr;
    mdl->mapped = true;
    return mdl->startVa;
}

void MmPrepareMdlForReuse(Mdl* mdl) {
    if (mdl) mdl->mapped = false;
}

// ---------------------------------------------------------------- requests

Irp* IoAllocateIrp(int stackSize) {
    auto* irp = new (std::nothrow) Irp();
    if (!irp) return nullptr;
    // The extra location is slot 0. A stackSize of 2 gives slots 0 to 2, enough for two nested
    // IoCallDriver calls.
    irp->stack.resize(static_cast<size_t>(stackSize) + 1);
    return irp;
}

void IoReferenceIrp(Irp* irp) {
    irp->references.fetch_add(1);
}

void IoFreeIrp(Irp* irp) {
    // fetch_sub returns the count before the subtraction, so 1 means the last reference is going.
    if (irp && irp->references.fetch_sub(1) == 1) delete irp;
}

void IoCopyCurrentIrpStackLocationToNext(Irp* irp) {
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    *next = *IoGetCurrentIrpStackLocation(irp);
    // The copied routine belongs to the driver above; left in place, it would run once for each of
    // the two locations. As this also clears control, IoSetCompletionRoutine has to come after the
    // copy.
    next->completionRoutine = nullptr;
    next->context = nullptr;
    next->control = 0;
}

void IoSkipCurrentIrpStackLocation(Irp* irp) {
    // The next IoCallDriver lands on this very location: the lower driver
    // sees it as it is, and the completion set for this driver's caller
    // stays where it was.
    --irp->current;
}

void IoSetCompletionRoutine(Irp* irp, CompletionRoutine routine, void* context, bool onSuccess, bool onError,
                            bool onCancel) {
    // The routine is stored in the lower driver's location, because IoCompleteRequest looks there
    // when that driver finishes.
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->completionRoutine = routine;
    next->context = context;
    next->control = static_cast<uint8_t>((onSuccess ? SL_INVOKE_ON_SUCCESS : 0) | (onError ? SL_INVOKE_ON_ERROR : 0) |
                                         (onCancel ? SL_INVOKE_ON_CANCEL : 0));
}

void IoMarkIrpPending(Irp* irp) {
    IoGetCurrentIrpStackLocation(irp)->control |= SL_PENDING_RETURNED;
}

NTSTATUS IoCallDriver(DeviceObject* device, Irp* irp) {
    // A request built too small for the stack is the caller's fault; it
    // stays with the caller.
    if (static_cast<size_t>(irp->current) + 1 >= irp->stack.size() || !device) return STATUS_INVALID_PARAMETER;
    // With two slots, current goes from 0 to 1 here; another call from 1 is refused by the test
    // above, since 1 + 1 reaches the size.
    ++irp->current;
    IoStackLocation* loc = IoGetCurrentIrpStackLocation(irp);
    loc->deviceObject = device;
    // A location can be used again, for instance after IoSkipCurrentIrpStackLocation, and must not
    // carry a pending mark over from the earlier pass.
    loc->control &= static_cast<uint8_t>(~SL_PENDING_RETURNED);
    DispatchRoutine dispatch = device->driver && loc->majorFunction <= IRP_MJ_MAXIMUM_FUNCTION
                                   ? device->driver->majorFunction[loc->majorFunction]
                                   : nullptr;
    if (!dispatch) {
        irp->ioStatus.status = STATUS_INVALID_DEVICE_REQUEST;
        irp->ioStatus.information = 0;
        IoCompleteRequest(irp);
        // The constant is returned rather than read from the request, which a completion routine
        // or onComplete may have freed by now.
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    return dispatch(device, irp);
}

void IoCompleteRequest(Irp* irp) {
    while (irp->current > 0) {
        // A copy, since the completion routine may free the request or reuse the location.
        // Stepping down before the call makes the location of the driver that set the routine the
        // current one, so that driver finds its own parameters there.
        const IoStackLocation loc = irp->stack[static_cast<size_t>(irp->current)];
        --irp->current;
        irp->pendingReturned = (loc.control & SL_PENDING_RETURNED) != 0;
        const bool ok = NT_SUCCESS(irp->ioStatus.status);
        const bool invoke = loc.completionRoutine && ((irp->cancel && (loc.control & SL_INVOKE_ON_CANCEL)) ||
                                                      (ok && (loc.control & SL_INVOKE_ON_SUCCESS)) ||
                                                      (!ok && (loc.control & SL_INVOKE_ON_ERROR)));
        if (invoke) {
            DeviceObject* device = irp->current > 0 ? IoGetCurrentIrpStackLocation(irp)->deviceObject : nullptr;
            // The routine has taken the request back and may even have freed it, so nothing here
            // touches it again. A later IoCompleteRequest resumes from the current location.
            if (loc.completionRoutine(device, irp, loc.context) == STATUS_MORE_PROCESSING_REQUIRED) return;
        } else if (irp->pendingReturned && irp->current > 0) {
            // Without a routine to do it, the pending mark is passed up here, so that the next
            // layer still sees pendingReturned. A routine that does run has to mark the request
            // itself.
            IoMarkIrpPending(irp);
        }
    }
    if (irp->onComplete) irp->onComplete(irp, irp->onCompleteData);
}

CancelRoutine IoSetCancelRoutine(Irp* irp, CancelRoutine routine) {
    return irp->cancelRoutine.exchange(routine);
}

bool IoCancelIrp(Irp* irp) {
    irp->cancel = true;
    // The exchange hands the routine to one side only: either this call runs it, or a driver that
    // took it back first with IoSetCancelRoutine keeps the request. The cancel flag is set
    // beforehand, so it is already visible to the routine.
    CancelRoutine routine = irp->cancelRoutine.exchange(nullptr);
    if (!routine) return false;
    routine(IoGetCurrentIrpStackLocation(irp)->deviceObject, irp);
    return true;
}

// ---------------------------------------------------------------- device objects

NTSTATUS IoCreateDevice(DriverObject* driver, uint32_t extensionSize, uint32_t deviceType, uint32_t characteristics,
                        bool, DeviceObject** device) {
    *device = nullptr;
    auto* d = new (std::nothrow) DeviceObject();
    if (!d) return STATUS_INSUFFICIENT_RESOURCES;
    if (extensionSize) {
        // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes become 35 / 16
        // * 16 = 32.
        d->deviceExtension = std::aligned_alloc(16, (extensionSize + 15) / 16 * 16);
        if (!d->deviceExtension) {
            delete d;
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        std::memset(d->deviceExtension, 0, extensionSize);
    }
    d->driver = driver;
    d->deviceType = deviceType;
    d->characteristics = characteristics;
    d->flags = DO_DEVICE_INITIALIZING;
    *device = d;
    return STATUS_SUCCESS;
}

// Links to neighbouring devices are not undone, so IoDetachDevice has to come first for an
// attached device.
void IoDeleteDevice(DeviceObject* device) {
    if (!device) return;
    std::free(device->deviceExtension);
    delete device;
}

// Attaches above the topmost device, not directly above target, and returns that device, which is
// what IoDetachDevice later takes. stackSize grows by one per layer, so a request allocated with
// the top device's value has a location for each driver.
DeviceObject* IoAttachDeviceToDeviceStack(DeviceObject* source, DeviceObject* target) {
    if (!source || !target) return nullptr;
    DeviceObject* top = target;
    while (top->attachedDevice) top = top->attachedDevice;
    top->attachedDevice = source;
    source->lowerDevice = top;
    source->stackSize = top->stackSize + 1;
    return top;
}

void IoDetachDevice(DeviceObject* lower) {
    if (!lower || !lower->attachedDevice) return;
    lower->attachedDevice->lowerDevice = nullptr;
    lower->attachedDevice = nullptr;
}

namespace {
struct SyncDone {
    KEvent* event;
    IoStatusBlock* status;
};
void SignalBuilt(Irp* irp, void* data) {
    auto* done = static_cast<SyncDone*>(data);
    // The status must be stored before the event is set: the waiter may return at once, and its
    // status block may go with it.
    if (done->status) *done->status = irp->ioStatus;
    if (done->event) done->event->Set();
    delete done;
}
}  // namespace

// The event and status block must stay valid until the request completes, as only their pointers
// are kept. The parameters go into the next location, which the first IoCallDriver makes current.
Irp* IoBuildInternalDeviceControl(uint32_t code, DeviceObject* device, void* argument1, KEvent* event,
                                  IoStatusBlock* status) {
    Irp* irp = IoAllocateIrp(device->stackSize);
    if (!irp) return nullptr;
    auto* done = new (std::nothrow) SyncDone{event, status};
    if (!done) {
        IoFreeIrp(irp);
        return nullptr;
    }
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->majorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->ioControlCode = code;
    next->argument1 = argument1;
    irp->onComplete = &SignalBuilt;
    irp->onCompleteData = done;
    return irp;
}

// ---------------------------------------------------------------- USB descriptors

const uint8_t* USBD_ParseConfigurationDescriptorEx(const uint8_t* config, size_t totalLength, const uint8_t* start,
                                                   int interfaceNumber, int alternateSetting, int cls, int subClass,
                                                   int protocol) {
    // A value of -1 matches anything. The search includes start itself, so finding a further match
    // means passing a position behind the last result; start must lie on a descriptor boundary.
    if (!config || !start || start < config) return nullptr;
    size_t at = static_cast<size_t>(start - config);
    while (at + 2 <= totalLength) {
        const uint8_t length = config[at];
        // A length below 2 would stall the walk or misread the next header, so the search ends
        // there.
        if (length < 2 || at + length > totalLength) return nullptr;
        if (config[at + 1] == USB_INTERFACE_DESCRIPTOR_TYPE && length >= 9) {
            const uint8_t* d = config + at;
            if ((interfaceNumber == -1 || d[2] == interfaceNumber) &&
                (alternateSetting == -1 || d[3] == alternateSetting) && (cls == -1 || d[5] == cls) &&
                (subClass == -1 || d[6] == subClass) && (protocol == -1 || d[7] == protocol))
                return d;
        }
        at += length;
    }
    return nullptr;
}

Urb* USBD_CreateConfigurationRequestEx(const uint8_t* config, size_t totalLength,
                                       std::vector<UsbdInterfaceListEntry>& list) {
    auto* urb = new (std::nothrow) Urb();
    if (!urb) return nullptr;
    urb->hdr.function = URB_FUNCTION_SELECT_CONFIGURATION;
    urb->configurationDescriptor = config;
    urb->interfaces.reserve(list.size());
    for (auto& entry : list) {
        if (!entry.interfaceDescriptor) break;
        const uint8_t* d = entry.interfaceDescriptor;
        UsbdInterfaceInformation info;
        info.interfaceNumber = d[2];
        info.alternateSetting = d[3];
        info.cls = d[5];
        info.subClass = d[6];
        info.protocol = d[7];
        // The endpoints that follow the interface descriptor, up to the next
        // interface descriptor; a malformed descriptor refuses the block.
        size_t at = static_cast<size_t>(d - config) + d[0];
        unsigned endpoints = d[4];
        // Stops at the announced endpoint count, the next interface descriptor or the end of the
        // data, whichever comes first; fewer endpoints than announced are accepted.
        while (endpoints && at + 2 <= totalLength) {
            const uint8_t length = config[at];
            if (length < 2 || at + length > totalLength) {
                delete urb;
                return nullptr;
            }
            if (config[at + 1] == USB_INTERFACE_DESCRIPTOR_TYPE) break;
            if (config[at + 1] == USB_ENDPOINT_DESCRIPTOR_TYPE && length >= 7) {
                UsbdPipeInformation pipe{};
                pipe.endpointAddress = config[at + 2];
                pipe.pipeType = config[at + 3] & 3;
                // Low byte first: 0x00 followed by 0x02 gives 512.
                pipe.maximumPacketSize = static_cast<uint16_t>(config[at + 4] | config[at + 5] << 8);
                pipe.interval = config[at + 6];
                info.pipes.push_back(pipe);
                --endpoints;
            }
            at += length;
        }
        urb->interfaces.push_back(std::move(info));
    }
    // Filled in only when the array is complete, so a refused block leaves the list unchanged. The
    // pointers lead into the request block and end with it.
    for (size_t i = 0; i < urb->interfaces.size(); ++i) list[i].interface = &urb->interfaces[i];
    return urb;
}

}  // namespace wdm
