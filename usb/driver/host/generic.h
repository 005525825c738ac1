// The generic support library under the driver: device states, the remove
// lock, request queues with one active request each, and the plug-and-play
// and power handling that calls the driver's start, stop and remove
// callbacks and enables its device interfaces after each start.
#pragma once

#include "usb/driver/host/wdm.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace generic {

enum DeviceState : int {
    STOPPED = 0,
    WORKING = 1,
    PENDINGSTOP = 2,
    PENDINGREMOVE = 3,
    SURPRISEREMOVED = 4,
    REMOVED = 5
};

struct RemoveLock {
    std::mutex mu;
    std::condition_variable cv;
    int usage = 1;
    bool removing = false;
};

wdm::NTSTATUS GenericAcquireRemoveLock(RemoveLock* lock, void* tag);
void GenericReleaseRemoveLock(RemoveLock* lock, void* tag);
// Takes the lock's own reference away and waits until every holder is gone.
void GenericReleaseRemoveLockAndWait(RemoveLock* lock, void* tag);

using StartIoRoutine = void (*)(wdm::DeviceObject*, wdm::Irp*);

// A request queue: one request active at a time, the others waiting.
struct DevQueue {
    std::mutex mu;
    std::deque<wdm::Irp*> waiting;
    wdm::Irp* current = nullptr;
    int stalls = 0;
    wdm::NTSTATUS abortStatus = wdm::STATUS_SUCCESS;
    StartIoRoutine startIo = nullptr;
    wdm::DeviceObject* device = nullptr;
};

void StartPacket(DevQueue* queue, wdm::DeviceObject* device, wdm::Irp* irp, wdm::CancelRoutine cancel);
void StartNextPacket(DevQueue* queue, wdm::DeviceObject* device);
// Takes a waiting request out of the queue and completes it cancelled.
void CancelRequest(DevQueue* queue, wdm::Irp* irp);

using StartDeviceRoutine = wdm::NTSTATUS (*)(wdm::DeviceObject*, void* raw, void* translated);
using StopDeviceRoutine = void (*)(wdm::DeviceObject*, bool started);
using RemoveDeviceRoutine = void (*)(wdm::DeviceObject*);

constexpr uint32_t GENERIC_USAGE_REMOVABLE = 0x20;

struct GenericInit {
    uint32_t size = 0;
    wdm::DeviceObject* deviceObject = nullptr;
    wdm::DeviceObject* physicalDeviceObject = nullptr;
    wdm::DeviceObject* lowerDeviceObject = nullptr;
    RemoveLock* removeLock = nullptr;
    StartDeviceRoutine startDevice = nullptr;
    StopDeviceRoutine stopDevice = nullptr;
    RemoveDeviceRoutine removeDevice = nullptr;
    std::string debugName;
    uint32_t flags = 0;
    uint32_t numberOfQueues = 0;
    DevQueue* queues[2] = {};
    StartIoRoutine startIo[2] = {};
};

struct GenericExtension;

uint32_t GetSizeofGenericExtension();
wdm::NTSTATUS InitializeGenericExtension(GenericExtension* pdx, const GenericInit* init);
wdm::NTSTATUS GenericRegisterInterface(GenericExtension* pdx, const std::string& interfaceClass);
wdm::NTSTATUS GenericDispatchPnp(GenericExtension* pdx, wdm::Irp* irp);
wdm::NTSTATUS GenericDispatchPower(GenericExtension* pdx, wdm::Irp* irp);
DeviceState GenericDeviceState(const GenericExtension* pdx);

}  // namespace generic
