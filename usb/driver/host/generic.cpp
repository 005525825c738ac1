/*
 * Runs the plug and play life of a device and the request queues tied to it. GenericDispatchPnp
 * moves the device between states and, on the way, stalls, aborts or restarts the queues, switches
 * the interfaces and calls the driver's own start, stop and remove routines. Requests enter
 * through StartPacket, which runs one at a time and holds the others until StartNextPacket takes
 * them. Each queue's mutex guards its stall count, current request and waiting list, while the
 * remove lock holds back removal until its other holders have let go. InitializeGenericExtension
 * must succeed before the dispatch routines are used.
 */
#include "usb/driver/host/generic.h"

#include "usb/driver/host/host.h"

#include <new>
#include <vector>

namespace generic {

using namespace wdm;

struct GenericExtension {
    // Null while removeDevice runs, so GenericDeviceState then answers STOPPED rather than
    // REMOVED.
    struct Impl* impl;
};

struct Impl {
    GenericInit init;
    // Atomic because GenericDeviceState reads it without taking a lock.
    std::atomic<int> state{STOPPED};
    // True from a successful startDevice until the next stopDevice; it keeps a removal that
    // follows a surprise removal from stopping the device twice.
    bool started = false;
    // Tells IRP_MN_STOP_DEVICE that a query came first, so that it neither adds a second stall nor
    // aborts the waiting requests.
    bool stopQueried = false;
    std::vector<std::string> interfaces;
};

namespace {

void CompleteWith(Irp* irp, NTSTATUS status) {
    irp->ioStatus.status = status;
    irp->ioStatus.information = 0;
    IoCompleteRequest(irp);
}

// Stalls are counted, so each one needs its own Restart. The current request runs on; only the
// start of further ones is held back.
void Stall(DevQueue* q) {
    std::lock_guard<std::mutex> lock(q->mu);
    ++q->stalls;
}

void Restart(DevQueue* q, DeviceObject* device) {
    {
        std::lock_guard<std::mutex> lock(q->mu);
        if (q->stalls > 0) --q->stalls;
        // With a request still current, starting another would break the one-at-a-time rule; the
        // waiting ones are left for the StartNextPacket that ends it.
        if (q->stalls > 0 || q->current) return;
    }
    StartNextPacket(q, device);
}

// Turns away new requests with `status` until Allow, and completes the waiting ones. The list is
// swapped out under the mutex but completed after it is released, so that completion code may use
// the queue again without deadlock. The current request is not touched.
void Abort(DevQueue* q, NTSTATUS status) {
    std::deque<Irp*> gone;
    {
        std::lock_guard<std::mutex> lock(q->mu);
        q->abortStatus = status;
        gone.swap(q->waiting);
    }
    for (Irp* irp : gone)
        if (IoSetCancelRoutine(irp, nullptr)) CompleteWith(irp, status);  // else its cancel routine completes it
}

void Allow(DevQueue* q) {
    std::lock_guard<std::mutex> lock(q->mu);
    q->abortStatus = STATUS_SUCCESS;
}

NTSTATUS OnForwardDone(DeviceObject*, Irp*, void* context) {
    static_cast<KEvent*>(context)->Set();
    // Stops the completion here, so the request still belongs to ForwardAndWait's caller, which
    // must complete it itself.
    return STATUS_MORE_PROCESSING_REQUIRED;
}

NTSTATUS ForwardAndWait(Impl* impl, Irp* irp) {
    KEvent done;
    IoCopyCurrentIrpStackLocationToNext(irp);
    // The routine is asked for on success, error and cancel alike; otherwise the wait below might
    // never end. That wait also keeps `done`, a local, alive until it has been set.
    IoSetCompletionRoutine(irp, &OnForwardDone, &done, true, true, true);
    IoCallDriver(impl->init.lowerDeviceObject, irp);
    done.Wait();
    return irp->ioStatus.status;
}

NTSTATUS PassDown(Impl* impl, Irp* irp) {
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(impl->init.lowerDeviceObject, irp);
}

void ForQueues(Impl* impl, void (*fn)(DevQueue*)) {
    for (uint32_t i = 0; i < impl->init.numberOfQueues; ++i) fn(impl->init.queues[i]);
}

}  // namespace

NTSTATUS GenericAcquireRemoveLock(RemoveLock* lock, void*) {
    std::lock_guard<std::mutex> guard(lock->mu);
    if (lock->removing) return STATUS_DELETE_PENDING;
    ++lock->usage;
    return STATUS_SUCCESS;
}

void GenericReleaseRemoveLock(RemoveLock* lock, void*) {
    std::lock_guard<std::mutex> guard(lock->mu);
    if (--lock->usage == 0) lock->cv.notify_all();
}

// Ends new acquisitions, then waits for the other holders. With one other holder the count is 3:
// it drops to 1 here, and that holder's release brings it to 0 and wakes the wait.
void GenericReleaseRemoveLockAndWait(RemoveLock* lock, void*) {
    std::unique_lock<std::mutex> guard(lock->mu);
    lock->removing = true;
    // The caller's own acquisition and the lock's initial reference.
    lock->usage -= 2;
    lock->cv.wait(guard, [&] { return lock->usage <= 0; });
}

// Starts the request, queues it or completes it at once with the abort status. It may thus be
// finished before this returns, and the caller must not touch it afterwards.
void StartPacket(DevQueue* q, DeviceObject* device, Irp* irp, CancelRoutine cancel) {
    std::unique_lock<std::mutex> lock(q->mu);
    if (q->abortStatus != STATUS_SUCCESS) {
        const NTSTATUS status = q->abortStatus;
        lock.unlock();
        CompleteWith(irp, status);
        return;
    }
    if (q->current || q->stalls) {
        IoSetCancelRoutine(irp, cancel);
        // A cancel that came before the routine was set would have found nothing to call, so it is
        // checked for here. If the routine has already been taken, the request is queued all the
        // same: CancelRequest waits for the mutex, then removes and completes it.
        if (irp->cancel && IoSetCancelRoutine(irp, nullptr)) {
            lock.unlock();
            CompleteWith(irp, STATUS_CANCELLED);
            return;
        }
        q->waiting.push_back(irp);
        return;
    }
    q->current = irp;
    // startIo runs without the mutex, since it may finish the request at once and call
    // StartNextPacket, which locks it again.
    lock.unlock();
    q->startIo(device, irp);
}

void StartNextPacket(DevQueue* q, DeviceObject* device) {
    std::unique_lock<std::mutex> lock(q->mu);
    // Cleared even when stalled, so that the last Restart finds the queue idle and resumes it.
    q->current = nullptr;
    if (q->stalls) return;
    while (!q->waiting.empty()) {
        Irp* irp = q->waiting.front();
        q->waiting.pop_front();
        // A request whose cancel routine is already gone is being cancelled:
        // that routine completes it.
        if (!IoSetCancelRoutine(irp, nullptr)) continue;
        q->current = irp;
        lock.unlock();
        q->startIo(device, irp);
        return;
    }
}

// The request may already be off the list, taken by StartNextPacket or Abort; it is completed here
// either way, because those two leave it alone once its cancel routine is gone.
void CancelRequest(DevQueue* q, Irp* irp) {
    {
        std::lock_guard<std::mutex> lock(q->mu);
        for (auto it = q->waiting.begin(); it != q->waiting.end(); ++it)
            if (*it == irp) {
                q->waiting.erase(it);
                break;
            }
    }
    CompleteWith(irp, STATUS_CANCELLED);
}

uint32_t GetSizeofGenericExtension() {
    return sizeof(GenericExtension);
}

DeviceState GenericDeviceState(const GenericExtension* pdx) {
    return pdx && pdx->impl ? static_cast<DeviceState>(pdx->impl->state.load()) : STOPPED;
}

// Copies `init`, but the queues and the remove lock it points to must outlive the extension. At
// most two queues are accepted, and `pdx` is set only on success.
NTSTATUS InitializeGenericExtension(GenericExtension* pdx, const GenericInit* init) {
    if (!pdx || !init || !init->deviceObject || !init->physicalDeviceObject || !init->lowerDeviceObject ||
        !init->startDevice || !init->stopDevice || !init->removeDevice || !init->removeLock || init->numberOfQueues > 2)
        return STATUS_INVALID_PARAMETER;
    auto* impl = new (std::nothrow) Impl();
    if (!impl) return STATUS_INSUFFICIENT_RESOURCES;
    impl->init = *init;
    for (uint32_t i = 0; i < init->numberOfQueues; ++i) {
        if (!init->queues[i] || !init->startIo[i]) {
            delete impl;
            return STATUS_INVALID_PARAMETER;
        }
        init->queues[i]->startIo = init->startIo[i];
        init->queues[i]->device = init->deviceObject;
        init->queues[i]->stalls = 1;  // until the first start
    }
    pdx->impl = impl;
    return STATUS_SUCCESS;
}

NTSTATUS GenericRegisterInterface(GenericExtension* pdx, const std::string& interfaceClass) {
    Impl* impl = pdx->impl;
    std::string path;
    if (!usbhost::RegisterInterface(impl->init.physicalDeviceObject, interfaceClass, path))
        return STATUS_INVALID_PARAMETER;
    impl->interfaces.push_back(path);
    return STATUS_SUCCESS;
}

NTSTATUS GenericDispatchPnp(GenericExtension* pdx, Irp* irp) {
    Impl* impl = pdx->impl;
    RemoveLock* removeLock = impl->init.removeLock;
    NTSTATUS status = GenericAcquireRemoveLock(removeLock, irp);
    if (!NT_SUCCESS(status)) {
        CompleteWith(irp, status);
        return status;
    }
    DeviceObject* fdo = impl->init.deviceObject;
    switch (IoGetCurrentIrpStackLocation(irp)->minorFunction) {
        case IRP_MN_START_DEVICE:
            // The lower driver must have started the device before startDevice can use it, hence
            // the wait.
            status = ForwardAndWait(impl, irp);
            if (NT_SUCCESS(status)) status = impl->init.startDevice(fdo, nullptr, nullptr);
            if (NT_SUCCESS(status)) {
                impl->state = WORKING;
                impl->started = true;
                impl->stopQueried = false;
                for (const auto& path : impl->interfaces) usbhost::SetInterfaceState(path, true);
                for (uint32_t i = 0; i < impl->init.numberOfQueues; ++i) {
                    // Allow comes before Restart so that a queue aborted by an earlier stop
                    // accepts requests again. Restart then takes off the one stall left by
                    // initialization or the stop: 1 becomes 0 and the queue runs.
                    Allow(impl->init.queues[i]);
                    Restart(impl->init.queues[i], fdo);
                }
            }
            CompleteWith(irp, status);
            GenericReleaseRemoveLock(removeLock, irp);
            return status;
        case IRP_MN_QUERY_STOP_DEVICE:
        case IRP_MN_QUERY_REMOVE_DEVICE:
            // Only a working device is stalled, so a second query adds nothing: the count goes
            // from 0 to 1 once, and a single Restart on cancel or start undoes it.
            if (impl->state == WORKING) ForQueues(impl, &Stall);
            impl->state = IoGetCurrentIrpStackLocation(irp)->minorFunction == IRP_MN_QUERY_STOP_DEVICE ? PENDINGSTOP
                                                                                                       : PENDINGREMOVE;
            impl->stopQueried = true;
            break;
        case IRP_MN_CANCEL_STOP_DEVICE:
        case IRP_MN_CANCEL_REMOVE_DEVICE:
            if (impl->state == PENDINGSTOP || impl->state == PENDINGREMOVE) {
                impl->state = WORKING;
                impl->stopQueried = false;
                for (uint32_t i = 0; i < impl->init.numberOfQueues; ++i) Restart(impl->init.queues[i], fdo);
            }
            break;
        case IRP_MN_STOP_DEVICE:
            // After a query the queues are already stalled, and their waiting requests stay queued
            // for the next start.
            if (!impl->stopQueried) {
                ForQueues(impl, &Stall);
                for (uint32_t i = 0; i < impl->init.numberOfQueues; ++i)
                    Abort(impl->init.queues[i], STATUS_DELETE_PENDING);
            }
            impl->init.stopDevice(fdo, impl->started);
            impl->started = false;
            impl->state = STOPPED;
            break;
        case IRP_MN_SURPRISE_REMOVAL:
            if (impl->state == WORKING) ForQueues(impl, &Stall);
            impl->state = SURPRISEREMOVED;
            for (uint32_t i = 0; i < impl->init.numberOfQueues; ++i) Abort(impl->init.queues[i], STATUS_DELETE_PENDING);
            for (const auto& path : impl->interfaces) usbhost::SetInterfaceState(path, false);
            impl->init.stopDevice(fdo, impl->started);
            impl->started = false;
            break;
        case IRP_MN_REMOVE_DEVICE: {
            impl->state = REMOVED;
            for (uint32_t i = 0; i < impl->init.numberOfQueues; ++i) Abort(impl->init.queues[i], STATUS_DELETE_PENDING);
            for (const auto& path : impl->interfaces) usbhost::RemoveInterface(path);
            if (impl->started) impl->init.stopDevice(fdo, true);
            impl->started = false;
            // Must follow the aborts and stopDevice, which let outstanding requests finish;
            // nothing below may run while another holder still uses the device.
            GenericReleaseRemoveLockAndWait(removeLock, irp);
            status = PassDown(impl, irp);
            // Copied out because `impl` is deleted before the call. removeDevice comes last, as it
            // may free the memory that holds `pdx`.
            RemoveDeviceRoutine remove = impl->init.removeDevice;
            pdx->impl = nullptr;
            delete impl;
            remove(fdo);
            return status;
        }
        default:
            break;
    }
    status = PassDown(impl, irp);
    GenericReleaseRemoveLock(removeLock, irp);
    return status;
}

// Leaves the device state and the queues as they are.
NTSTATUS GenericDispatchPower(GenericExtension* pdx, Irp* irp) {
    return PassDown(pdx->impl, irp);
}

}  // namespace generic
