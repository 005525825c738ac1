// The USB main unit's function driver: device object and configuration,
// whole-device and per-pipe handles, bulk reads and writes in pieces and
// five control requests. Built twice: HMXUSB_NAME, HMXUSB_GUID and
// HMXUSB_TRANSFER tell the builds apart.
#include "usb/driver/hmxusb.h"

#include "usb/driver/host/generic.h"
#include "usb/driver/host/wdm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#ifndef HMXUSB_NAME
#error "HMXUSB_NAME, HMXUSB_GUID and HMXUSB_TRANSFER name the build"
#endif

using namespace wdm;
using namespace generic;

namespace {

#pragma pack(push, 4)
// One pipe's open count next to what the bus reported for it. An open pipe handle keeps a pointer
// to its record in fsContext, so a record has to stay where it is for as long as the device
// extension lives. The table goes out to callers byte for byte, which is why packing and size are
// pinned.
struct PIPE_RECORD {
    uint32_t openCount;
    UsbdPipeInformation info;
};
// Number of pipes, then two fixed slots. HMXUSB_StartDevice refuses a first interface with more
// than two pipes, and HMXUSB_DispatchCreate checks a pipe number against numberOfPipes before it
// indexes the slots.
struct PIPE_STATUS {
    uint32_t numberOfPipes;
    PIPE_RECORD pipes[2];
};
#pragma pack(pop)
// The pipe status request copies kPipeStatusSize bytes straight out of the structure, so a size
// that drifted from the header's constants would cut the answer or read past the table.
static_assert(sizeof(PIPE_RECORD) == hmxusb::kPipeRecordSize);
static_assert(sizeof(PIPE_STATUS) == hmxusb::kPipeStatusSize);

// State of one device, built with placement new in the memory the device object brings along. The
// kit's own extension follows directly behind it. Because the memory is raw, whoever deletes the
// device object must run the destructor by hand first.
struct DEVICE_EXTENSION {
    DeviceObject* pdo = nullptr;
    uint32_t configurationHandle = 0;
    uint8_t* configurationDescriptor = nullptr;  // configurationLength bytes from a start until the stop
    // The length the block was made with: the wTotalLength of the first read.
    // The copy in the block says what the second read said, which a device may
    // have changed in between.
    uint32_t configurationLength = 0;
    // Interface descriptors found in the block, which can be fewer than the configuration
    // descriptor declares. Bounds the interface number in a file name.
    uint32_t numberOfInterfaces = 0;
    PIPE_STATUS pipeStatus{};  // number of pipes and the pipe table, answered as one block
    // Pipe handles open over the whole device; the count for a single pipe is in its PIPE_RECORD.
    uint32_t openPipeHandles = 0;
    // Largest piece of a bulk read or write sent to the bus in one go. Set at start, and not left
    // at 0, since StartIo and OnTransferComplete cut requests by it.
    uint32_t readPieceSize = 0;
    uint32_t writePieceSize = 0;
    // Open whole-device handles, those opened with an empty name. At most one open succeeds at a
    // time.
    uint32_t openers = 0;
    DeviceObject* fdo = nullptr;
    DeviceObject* ldo = nullptr;
    // Taken around work that uses this extension or the lower device. A failed acquire means that
    // removal has begun and the request has to be turned away.
    RemoveLock removeLock;
    GenericExtension* kit = nullptr;
    // Reads and writes queue separately, so a read waiting for data does not hold up writes.
    DevQueue readQueue;
    DevQueue writeQueue;
    uint8_t deviceDescriptor[18] = {};
    // First language the device lists, fetched with the first string; 0 means not fetched yet.
    uint16_t languageId = 0;
    // Keeps a copy of the configuration block apart from the stop that frees it.
    std::mutex configurationLock;
};

// Progress of one read or write across its pieces. StartIo allocates it and OnTransferComplete
// deletes it after the last piece. The URB lives in here because the bus still uses it after
// StartIo has returned.
struct TRANSFER_CONTEXT {
    Urb urb;
    // Start of the piece to send after the one under way; moves forward as a piece is handed out,
    // not when it completes.
    uint8_t* nextVa = nullptr;
    // Bytes not yet handed to the bus. The piece under way is already subtracted.
    uint32_t remaining = 0;
    Mdl* partial = nullptr;
    // Sum of what the bus reported for the finished pieces; becomes the request's information on
    // success.
    uint32_t moved = 0;
    uint32_t asked = 0;  // the piece under way
};

bool g_win98 = false;

DEVICE_EXTENSION* Ext(DeviceObject* fdo) {
    return static_cast<DEVICE_EXTENSION*>(fdo->deviceExtension);
}

// Returns the new value, not the old one. The create path depends on this: of several opens racing
// for one handle, just the one that sees 1 may keep it.
uint32_t Increment(uint32_t* counter) {
    return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
}
uint32_t Decrement(uint32_t* counter) {
    return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

// The environment is looked at once, on the first call, so setting the variable later changes
// nothing. Being set is enough, even to an empty value.
void Trace(const char* format, ...) {
    static const bool on = std::getenv("VP_USB_TRACE") != nullptr;
    if (!on) return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// Keeps one byte per UTF-16 unit: units below 0x100 keep their value, others become '?', so a
// surrogate pair turns into two of them. The limit counts characters and leaves no room for a
// terminator; a caller filling a fixed field passes one less than its size.
std::string Narrow(const std::u16string& s, size_t limit) {
    std::string out;
    for (char16_t c : s) {
        if (out.size() >= limit) break;
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return out;
}

// Returns the status it was given instead of reading it back from the request, because the request
// may no longer exist once IoCompleteRequest has run. Callers must not touch irp afterwards
// either.
NTSTATUS HMXUSB_CompleteRequest(Irp* irp, NTSTATUS status, uint64_t information) {
    irp->ioStatus.status = status;
    irp->ioStatus.information = information;
    IoCompleteRequest(irp);
    return status;
}

// ------------------------------------------------------------ synchronous requests to the bus

NTSTATUS OnSyncIrpComplete(DeviceObject*, Irp*, void* context) {
    static_cast<KEvent*>(context)->Set();
    // Stops the completion here, so the request stays with SendAwaitUrb, which still reads its
    // status and then frees it.
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Sends one URB to the lower device and blocks until it is finished. The URB, the event and often
// the data buffer sit on a caller's stack, so no path may return while the bus could still use
// them. That includes the time-out path, which cancels and then waits again.
NTSTATUS SendAwaitUrb(DeviceObject* fdo, Urb* urb) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    Irp* irp = IoAllocateIrp(pdx->ldo->stackSize);
    if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
    KEvent done;
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->majorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->ioControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->argument1 = urb;
    IoSetCompletionRoutine(irp, &OnSyncIrpComplete, &done, true, true, true);
    bool timedOut = false;
    // The timed wait matters just for a pending request; one that finished inside IoCallDriver has
    // already set the event.
    if (IoCallDriver(pdx->ldo, irp) == STATUS_PENDING && !done.Wait(std::chrono::seconds(30))) {
        IoCancelIrp(irp);
        // The cancel merely asks. This second wait, without a limit, lasts until the completion
        // routine has run and the request may be freed.
        done.Wait();
        timedOut = true;
    } else {
        // After a timed wait that succeeded this waits a second time, so it relies on the event
        // staying set.
        done.Wait();
    }
    // A request that ran out of time reports the time-out even if it completed successfully just
    // before the cancel reached it.
    const NTSTATUS status = timedOut ? STATUS_IO_TIMEOUT : irp->ioStatus.status;
    IoFreeIrp(irp);
    return status;
}

// The URB's length field goes out as the room in the buffer and comes back as the number of bytes
// received. A descriptor may be shorter than asked for without an error, so callers compare the
// returned count with what they need. After a failure that count is 0.
NTSTATUS GetDescriptor(DeviceObject* fdo, uint8_t type, uint8_t index, uint16_t language, void* buffer, uint32_t length,
                       uint32_t* returned) {
    Urb urb;
    urb.hdr.function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
    urb.descriptorType = type;
    urb.index = index;
    urb.languageId = language;
    urb.transferBuffer = buffer;
    urb.transferBufferLength = length;
    const NTSTATUS status = SendAwaitUrb(fdo, &urb);
    if (returned) *returned = NT_SUCCESS(status) ? urb.transferBufferLength : 0;
    return status;
}

NTSTATUS GetStringDescriptor(DeviceObject* fdo, uint8_t index, std::u16string& out) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    uint8_t buffer[256];
    uint32_t got = 0;
    if (pdx->languageId == 0) {
        // String index 0 holds the list of languages instead of text. Bytes 2 and 3 are its first
        // entry, low byte first: 0x09 0x04 gives 0x0409. Four bytes are the least that contain
        // one.
        NTSTATUS status = GetDescriptor(fdo, USB_STRING_DESCRIPTOR_TYPE, 0, 0, buffer, sizeof buffer, &got);
        if (!NT_SUCCESS(status)) return status;
        if (got < 4 || buffer[0] < 4) return STATUS_DEVICE_DATA_ERROR;
        pdx->languageId = static_cast<uint16_t>(buffer[2] | buffer[3] << 8);
    }
    NTSTATUS status =
        GetDescriptor(fdo, USB_STRING_DESCRIPTOR_TYPE, index, pdx->languageId, buffer, sizeof buffer, &got);
    if (!NT_SUCCESS(status)) return status;
    // A length byte below 2 describes nothing; one beyond what came is cut.
    if (got < 2 || buffer[0] < 2) return STATUS_DEVICE_DATA_ERROR;
    // The text ends at the shorter of what the descriptor claims and what arrived, so stale bytes
    // of the stack buffer are not read.
    const uint32_t length = std::min<uint32_t>(buffer[0], got);
    out.clear();
    // Characters start behind the two header bytes. An odd byte at the end is dropped: a length of
    // 7 reads the pairs at 2 and 4 and stops, as the pair at 6 would need a byte 7.
    for (uint32_t i = 2; i + 1 < length; i += 2) out.push_back(static_cast<char16_t>(buffer[i] | buffer[i + 1] << 8));
    return STATUS_SUCCESS;
}

// Fetches and traces one string at start; only a time-out matters.
NTSTATUS TraceString(DeviceObject* fdo, uint8_t index, const char* what) {
    // Index 0 in a descriptor means that there is no such string; asking for it would bring the
    // language list.
    if (index == 0) return STATUS_SUCCESS;
    std::u16string s;
    const NTSTATUS status = GetStringDescriptor(fdo, index, s);
    if (NT_SUCCESS(status)) Trace("%s - %s %s\n", HMXUSB_NAME, what, Narrow(s, 255).c_str());
    return status == STATUS_IO_TIMEOUT ? status : STATUS_SUCCESS;
}

// ------------------------------------------------------------ port and pipe

NTSTATUS PortRequest(DeviceObject* fdo, uint32_t code, uint32_t* argument) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    KEvent done;
    IoStatusBlock status;
    Irp* irp = IoBuildInternalDeviceControl(code, pdx->ldo, argument, &done, &status);
    if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS result = IoCallDriver(pdx->ldo, irp);
    // Waits in every case, since the lower driver writes to the status block and the caller's
    // argument, and both must outlive the request. The status block is consulted just when the
    // call itself said pending.
    done.Wait();
    if (result == STATUS_PENDING) result = status.status;
    IoFreeIrp(irp);
    return result;
}

NTSTATUS HMXUSB_GetPortStatus(DeviceObject* fdo, uint32_t* portStatus) {
    *portStatus = 0;
    return PortRequest(fdo, IOCTL_INTERNAL_USB_GET_PORT_STATUS, portStatus);
}

NTSTATUS HMXUSB_ResetPort(DeviceObject* fdo) {
    return PortRequest(fdo, IOCTL_INTERNAL_USB_RESET_PORT, nullptr);
}

// Brings the port back to connected and enabled. A port that is already enabled is left alone, and
// one with nothing connected fails without a reset. After a reset the port is read again, because
// the reset can succeed while the device is gone or stays disabled.
NTSTATUS HMXUSB_ResetDevice(DeviceObject* fdo) {
    uint32_t port = 0;
    NTSTATUS status = HMXUSB_GetPortStatus(fdo, &port);
    if (!NT_SUCCESS(status)) return status;
    if (!(port & USBD_PORT_CONNECTED)) return STATUS_NO_SUCH_DEVICE;
    if (port & USBD_PORT_ENABLED) return STATUS_SUCCESS;
    status = HMXUSB_ResetPort(fdo);
    if (!NT_SUCCESS(status)) return status;
    status = HMXUSB_GetPortStatus(fdo, &port);
    if (!NT_SUCCESS(status)) return status;
    return (port & (USBD_PORT_CONNECTED | USBD_PORT_ENABLED)) == (USBD_PORT_CONNECTED | USBD_PORT_ENABLED)
               ? STATUS_SUCCESS
               : STATUS_NO_SUCH_DEVICE;
}

NTSTATUS HMXUSB_ResetPipe(DeviceObject* fdo, uint32_t pipeHandle) {
    Urb urb;
    urb.hdr.length = 24;
    urb.hdr.function = URB_FUNCTION_RESET_PIPE;
    urb.pipeHandle = pipeHandle;
    return SendAwaitUrb(fdo, &urb);
}

// ------------------------------------------------------------ start, stop, removal

NTSTATUS HMXUSB_StartDevice(DeviceObject* fdo, void*, void*) {
    // Start runs in a fixed order: device descriptor, strings, configuration block, interface
    // list, then the select request. The extension takes over the block at the very end, after the
    // last step that can fail.
    DEVICE_EXTENSION* pdx = Ext(fdo);
    uint32_t got = 0;
    NTSTATUS status =
        GetDescriptor(fdo, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, pdx->deviceDescriptor, sizeof pdx->deviceDescriptor, &got);
    if (!NT_SUCCESS(status)) return status;
    // The string indices are read from bytes 14 to 16 below, so a cut descriptor is refused.
    if (got < sizeof pdx->deviceDescriptor) return STATUS_DEVICE_DATA_ERROR;

    // Bytes 14, 15 and 16 of a device descriptor are the indices of the manufacturer, product and
    // serial number strings.
    if (!NT_SUCCESS(status = TraceString(fdo, pdx->deviceDescriptor[14], "Configuring device from"))) return status;
    if (!NT_SUCCESS(status = TraceString(fdo, pdx->deviceDescriptor[15], "Product is"))) return status;
    if (!NT_SUCCESS(status = TraceString(fdo, pdx->deviceDescriptor[16], "Serial number is"))) return status;

    uint8_t head[9] = {};
    // The first read fetches just the 9-byte configuration descriptor, whose bytes 2 and 3 give
    // the length of the whole block, low byte first: 0x20 0x00 means 32 bytes. The second read
    // then asks for that many.
    status = GetDescriptor(fdo, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, head, sizeof head, &got);
    if (!NT_SUCCESS(status)) return status;
    const uint32_t total = static_cast<uint32_t>(head[2] | head[3] << 8);
    if (got < sizeof head || total < sizeof head) return STATUS_DEVICE_DATA_ERROR;
    // The block belongs to this function until it is stored in the extension near the end. Every
    // error return in between has to delete it.
    auto* block = new (std::nothrow) uint8_t[total];
    if (!block) return STATUS_INSUFFICIENT_RESOURCES;
    status = GetDescriptor(fdo, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, block, total, &got);
    // The parser and the later copy to callers both go by total, so a block that arrived shorter
    // would expose bytes that were never filled.
    if (NT_SUCCESS(status) && got < total) status = STATUS_DEVICE_DATA_ERROR;
    if (NT_SUCCESS(status)) status = TraceString(fdo, block[6], "Selecting configuration named");
    if (!NT_SUCCESS(status)) {
        delete[] block;
        return status;
    }

    // The interface descriptors, at most bNumInterfaces of them; the list
    // keeps one empty entry at its end.
    const uint32_t declared = block[4];
    std::vector<UsbdInterfaceListEntry> list(declared + 1);
    uint32_t found = 0;
    for (const uint8_t* at = block; found < declared;) {
        // The search is bounded by total, the size of the allocation, and not by the length
        // written in the block. The -1 arguments match any interface, setting and class.
        const uint8_t* d = USBD_ParseConfigurationDescriptorEx(block, total, at, -1, -1, -1, -1, -1);
        if (!d) break;
        list[found++].interfaceDescriptor = d;
        if (!NT_SUCCESS(status = TraceString(fdo, d[8], "Selecting interface named"))) {
            delete[] block;
            return status;
        }
        // An interface descriptor is 9 bytes long; going on behind it keeps the search from
        // finding the same one again.
        at = d + 9;
    }
    pdx->numberOfInterfaces = found;

    Urb* urb = USBD_CreateConfigurationRequestEx(block, total, list);
    if (!urb) {
        delete[] block;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Asks for the build's transfer size on each pipe. The values the bus returns with the select
    // request replace it further down.
    for (auto& i : urb->interfaces)
        for (auto& pipe : i.pipes) pipe.maximumTransferSize = HMXUSB_TRANSFER;
    pdx->readPieceSize = pdx->writePieceSize = HMXUSB_TRANSFER;
    // The pipe table has room for the first interface's two pipes.
    if (!urb->interfaces.empty() && urb->interfaces[0].pipes.size() > 2) status = STATUS_DEVICE_DATA_ERROR;
    // Sent just when the pipe count passed the check above. On success the URB carries the
    // configuration handle, the pipe handles and the transfer sizes that are read below.
    if (NT_SUCCESS(status)) status = SendAwaitUrb(fdo, urb);
    if (!NT_SUCCESS(status)) {
        delete urb;
        delete[] block;
        return status;
    }

    pdx->configurationHandle = urb->configurationHandle;
    PIPE_STATUS table{};
    if (!urb->interfaces.empty()) {
        const auto& pipes = urb->interfaces[0].pipes;
        table.numberOfPipes = static_cast<uint32_t>(pipes.size());
        for (size_t i = 0; i < pipes.size(); ++i) {
            table.pipes[i].info = pipes[i];
            // A transfer size of 0 would never move a byte: the asked size stays.
            if (pipes[i].maximumTransferSize == 0) continue;
            // Bit 7 of an endpoint address gives the direction: 0x81 is an IN endpoint and sets
            // the read size, 0x02 is an OUT endpoint and sets the write size.
            if (pipes[i].endpointAddress & 0x80)
                pdx->readPieceSize = pipes[i].maximumTransferSize;
            else
                pdx->writePieceSize = pipes[i].maximumTransferSize;
        }
    }
    // Replaces the whole table, so open counts restart at 0 too. A pipe handle opened before a
    // restart can therefore close on a count of 0, which HMXUSB_DispatchClose checks for.
    pdx->pipeStatus = table;
    {
        std::lock_guard<std::mutex> lock(pdx->configurationLock);
        // Ownership passes to the extension here, and HMXUSB_StopDevice frees the block. Pointer
        // and length change under one lock so that a descriptor request sees both or neither.
        pdx->configurationDescriptor = block;
        pdx->configurationLength = total;
    }
    delete urb;
    return STATUS_SUCCESS;
}

void HMXUSB_StopDevice(DeviceObject* fdo, bool started) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    if (started) {
        // A select request without a configuration descriptor returns the device to its
        // unconfigured state. It is sent before the lock is taken, as it can block for as long as
        // SendAwaitUrb waits.
        Urb urb;
        urb.hdr.function = URB_FUNCTION_SELECT_CONFIGURATION;
        SendAwaitUrb(fdo, &urb);
    }
    std::lock_guard<std::mutex> lock(pdx->configurationLock);
    // Deleting a null pointer does nothing, so a stop without a completed start, or a second stop,
    // passes through here unharmed.
    delete[] pdx->configurationDescriptor;
    pdx->configurationDescriptor = nullptr;
    pdx->configurationLength = 0;
}

void HMXUSB_RemoveDevice(DeviceObject* fdo) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    if (pdx->ldo) IoDetachDevice(pdx->ldo);
    // With g_win98 set, the device object has to survive this callback, and HMXUSB_DispatchPnp
    // deletes it once the kit has returned. Otherwise it ends here, and neither fdo nor pdx may be
    // used afterwards.
    if (!g_win98) {
        pdx->~DEVICE_EXTENSION();
        IoDeleteDevice(fdo);
    }
}

// ------------------------------------------------------------ create and close

NTSTATUS HMXUSB_DispatchCreate(DeviceObject* fdo, Irp* irp) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    if (GenericDeviceState(pdx->kit) != WORKING) return HMXUSB_CompleteRequest(irp, STATUS_DEVICE_OFF_LINE, 0);
    FileObject* file = IoGetCurrentIrpStackLocation(irp)->fileObject;
    // A null fsContext marks the whole-device handle. Reads, writes, the pipe reset and the close
    // all tell the two kinds of handle apart by it.
    file->fsContext = nullptr;
    const std::string& name = file->fileName;
    if (name.empty()) {
        // Counts first and tests afterwards, so two opens at the same moment cannot both pass. The
        // loser sees 2, puts the count back to 1 and is refused.
        if (Increment(&pdx->openers) > 1) {
            Decrement(&pdx->openers);
            return HMXUSB_CompleteRequest(irp, STATUS_INVALID_PARAMETER, 0);
        }
        HMXUSB_ResetDevice(fdo);
        return HMXUSB_CompleteRequest(irp, STATUS_SUCCESS, 0);
    }
    // "\if<N>pipe<M>": the letters are not compared; what follows M is ignored.
    int state = 0;
    uint32_t interfaceNumber = 0, pipe = 0;
    for (char c : name) {
        if (c == 0) break;
        const bool digit = c >= '0' && c <= '9';
        // States: 0 before the first number, 1 inside it, 2 between the numbers, 3 inside the
        // second, 4 behind it. For "\if0pipe1" the 0 moves to state 1, the p to 2 and the 1 to 3,
        // where the name ends with interface 0 and pipe 1.
        if (((state == 0 || state == 2) && digit) || ((state == 1 || state == 3) && !digit)) ++state;
        if (state == 1) {
            interfaceNumber = interfaceNumber * 10 + static_cast<uint32_t>(c - '0');
            // Checked after each digit and not just at the end, so a long run of digits is refused
            // before the number can overflow. The pipe number below is treated alike.
            if (interfaceNumber >= pdx->numberOfInterfaces)
                return HMXUSB_CompleteRequest(irp, STATUS_INVALID_PARAMETER, 0);
        } else if (state == 3) {
            pipe = pipe * 10 + static_cast<uint32_t>(c - '0');
            if (pipe >= pdx->pipeStatus.numberOfPipes) return HMXUSB_CompleteRequest(irp, STATUS_INVALID_PARAMETER, 0);
        } else if (state == 4) {
            break;
        }
    }
    // A name that ended before its second number selects no pipe.
    if (state < 3) return HMXUSB_CompleteRequest(irp, STATUS_INVALID_PARAMETER, 0);
    PIPE_RECORD* record = &pdx->pipeStatus.pipes[pipe];
    // The same count-then-test as for the whole-device handle, here for one pipe: a pipe has one
    // open handle at a time.
    if (Increment(&record->openCount) > 1) {
        Decrement(&record->openCount);
        return HMXUSB_CompleteRequest(irp, STATUS_INVALID_PARAMETER, 0);
    }
    // Set just after the open has won the pipe, so a refused open leaves no record behind in the
    // file object.
    file->fsContext = record;
    Increment(&pdx->openPipeHandles);
    HMXUSB_ResetPipe(fdo, record->info.pipeHandle);
    return HMXUSB_CompleteRequest(irp, STATUS_SUCCESS, 0);
}

NTSTATUS HMXUSB_DispatchClose(DeviceObject* fdo, Irp* irp) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    auto* record = static_cast<PIPE_RECORD*>(IoGetCurrentIrpStackLocation(irp)->fileObject->fsContext);
    // Gives back the count that the create took: openers for a handle without a record, otherwise
    // the pipe's count and the total.
    if (!record) {
        Decrement(&pdx->openers);
    } else if (__atomic_load_n(&record->openCount, __ATOMIC_SEQ_CST) > 0) {
        Decrement(&pdx->openPipeHandles);
        Decrement(&record->openCount);
    }
    return HMXUSB_CompleteRequest(irp, STATUS_SUCCESS, 0);
}

// ------------------------------------------------------------ bulk read and write

NTSTATUS OnTransferComplete(DeviceObject* fdo, Irp* irp, TRANSFER_CONTEXT* ctx, bool read);

// The context does not hold the direction, so reads and writes have a completion routine each that
// supplies it.
NTSTATUS OnReadComplete(DeviceObject* fdo, Irp* irp, void* context) {
    return OnTransferComplete(fdo, irp, static_cast<TRANSFER_CONTEXT*>(context), true);
}

NTSTATUS OnWriteComplete(DeviceObject* fdo, Irp* irp, void* context) {
    return OnTransferComplete(fdo, irp, static_cast<TRANSFER_CONTEXT*>(context), false);
}

// Sends the piece that ctx->urb describes. The next stack location is filled anew for each piece,
// because completion consumes it. The completion routine is asked for on success, error and
// cancel, so the call's own result is not needed. The last piece may complete inside IoCallDriver,
// after which irp and ctx are gone; nothing may use them behind this call.
void SendPiece(DeviceObject* fdo, Irp* irp, TRANSFER_CONTEXT* ctx, bool read) {
    IoStackLocation* next = IoGetNextIrpStackLocation(irp);
    next->majorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->ioControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->argument1 = &ctx->urb;
    IoSetCompletionRoutine(irp, read ? &OnReadComplete : &OnWriteComplete, ctx, true, true, true);
    IoCallDriver(Ext(fdo)->ldo, irp);
}

// Runs after each piece. It either sends the next one and keeps the request, or cleans up and lets
// the request complete. With a piece size of 4096, a write of 10000 bytes goes out as 4096, 4096
// and 1808, while remaining falls from 5904 to 1808 to 0.
NTSTATUS OnTransferComplete(DeviceObject* fdo, Irp* irp, TRANSFER_CONTEXT* ctx, bool read) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    const uint32_t pieceSize = read ? pdx->readPieceSize : pdx->writePieceSize;
    // The bus has overwritten the length with the bytes really moved, which is why the size asked
    // for is kept separately in ctx->asked.
    const uint32_t moved = ctx->urb.transferBufferLength;
    ctx->moved += moved;
    if (NT_SUCCESS(irp->ioStatus.status)) {
        // A short piece of a read ends it: the data must not have a gap.
        const bool shortRead = read && moved < ctx->asked;
        if (ctx->remaining > 0 && !shortRead) {
            const uint32_t piece = std::min(ctx->remaining, pieceSize);
            // The same partial MDL serves all pieces, so the mapping of the previous one is undone
            // before it is built over the next range.
            if (ctx->partial->mapped) MmPrepareMdlForReuse(ctx->partial);
            if (IoBuildPartialMdl(irp->mdlAddress, ctx->partial, ctx->nextVa, piece) &&
                MmGetSystemAddressForMdlSafe(ctx->partial)) {
                ctx->urb.transferBufferLength = piece;
                ctx->asked = piece;
                ctx->nextVa += piece;
                ctx->remaining -= piece;
                SendPiece(fdo, irp, ctx, read);
                // The request is under way again and will come back here; ctx must not be touched
                // on this path.
                return STATUS_MORE_PROCESSING_REQUIRED;
            }
            // The next piece could not be described, so the request fails as a whole even though
            // earlier pieces went through; the check below sets the byte count to 0.
            irp->ioStatus.status = STATUS_INSUFFICIENT_RESOURCES;
        } else {
            irp->ioStatus.information = ctx->moved;
        }
    }
    if (!NT_SUCCESS(irp->ioStatus.status)) irp->ioStatus.information = 0;
    IoFreeMdl(ctx->partial);
    delete ctx;
    // The next request is started while the remove lock is still held. Once the lock is released,
    // removal may go on and destroy the extension that contains the queue.
    StartNextPacket(read ? &pdx->readQueue : &pdx->writeQueue, fdo);
    GenericReleaseRemoveLock(&pdx->removeLock, irp);
    return irp->ioStatus.status;
}

// Called by the queue for one request at a time. It sends the first piece, and OnTransferComplete
// carries on from there. The remove lock taken here stays held until the whole transfer has ended.
// Errors before the first piece go through finish, which also keeps the queue moving.
void StartIo(DeviceObject* fdo, Irp* irp, bool read) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    DevQueue* queue = read ? &pdx->readQueue : &pdx->writeQueue;
    const uint32_t pieceSize = read ? pdx->readPieceSize : pdx->writePieceSize;
    NTSTATUS status = GenericAcquireRemoveLock(&pdx->removeLock, irp);
    if (!NT_SUCCESS(status)) {
        // Removal is under way: the kit empties the queue, so no next
        // request is started from here.
        HMXUSB_CompleteRequest(irp, status, 0);
        return;
    }
    auto finish = [&](NTSTATUS s) {
        StartNextPacket(queue, fdo);
        HMXUSB_CompleteRequest(irp, s, 0);
        GenericReleaseRemoveLock(&pdx->removeLock, irp);
    };
    auto* record = static_cast<PIPE_RECORD*>(IoGetCurrentIrpStackLocation(irp)->fileObject->fsContext);
    auto* ctx = new (std::nothrow) TRANSFER_CONTEXT();
    if (!ctx) return finish(STATUS_INSUFFICIENT_RESOURCES);
    const uint32_t length = irp->mdlAddress ? irp->mdlAddress->byteCount : 0;
    // A request without a buffer or with zero bytes succeeds without going to the bus.
    if (length == 0) {
        delete ctx;
        return finish(STATUS_SUCCESS);
    }
    uint8_t* va = irp->mdlAddress->startVa;
    const uint32_t piece = std::min(length, pieceSize);
    // Allocated for a full piece even if the first is smaller, since the MDL is reused for the
    // pieces that follow.
    ctx->partial = IoAllocateMdl(va, pieceSize);
    if (!ctx->partial) {
        delete ctx;
        return finish(STATUS_INSUFFICIENT_RESOURCES);
    }
    if (!IoBuildPartialMdl(irp->mdlAddress, ctx->partial, va, piece) || !MmGetSystemAddressForMdlSafe(ctx->partial)) {
        IoFreeMdl(ctx->partial);
        delete ctx;
        return finish(STATUS_INSUFFICIENT_RESOURCES);
    }
    ctx->urb.hdr.length = 72;
    ctx->urb.hdr.function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    ctx->urb.pipeHandle = record->info.pipeHandle;
    // The short-transfer flag makes a read that brings less than asked a success.
    // OnTransferComplete then recognises it by its length and ends the request there.
    ctx->urb.transferFlags = USBD_SHORT_TRANSFER_OK | (read ? USBD_TRANSFER_DIRECTION_IN : 0);
    ctx->urb.transferBufferLength = piece;
    ctx->urb.transferBufferMdl = ctx->partial;
    // From here the context describes the state with the first piece under way: 10000 bytes in
    // pieces of 4096 leave nextVa 4096 bytes in and 5904 remaining.
    ctx->asked = piece;
    ctx->nextVa = va + piece;
    ctx->remaining = length - piece;
    ctx->moved = 0;
    SendPiece(fdo, irp, ctx, read);
}

void HMXUSB_StartIoRead(DeviceObject* fdo, Irp* irp) {
    StartIo(fdo, irp, true);
}

void HMXUSB_StartIoWrite(DeviceObject* fdo, Irp* irp) {
    StartIo(fdo, irp, false);
}

// A cancel routine receives just the device and the request, so each queue has its own to say
// where the request is waiting.
void OnCancelRead(DeviceObject* fdo, Irp* irp) {
    CancelRequest(&Ext(fdo)->readQueue, irp);
}

void OnCancelWrite(DeviceObject* fdo, Irp* irp) {
    CancelRequest(&Ext(fdo)->writeQueue, irp);
}

// Checks and queues the request; the transfer itself begins in StartIo. The check for a pipe
// record has to happen here, because StartIo uses the record without testing it.
NTSTATUS HMXUSB_DispatchReadWrite(DeviceObject* fdo, Irp* irp) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    if (GenericDeviceState(pdx->kit) != WORKING) return HMXUSB_CompleteRequest(irp, STATUS_DEVICE_OFF_LINE, 0);
    IoStackLocation* loc = IoGetCurrentIrpStackLocation(irp);
    // The whole-device handle carries no pipe.
    if (!loc->fileObject || !loc->fileObject->fsContext)
        return HMXUSB_CompleteRequest(irp, STATUS_INVALID_PARAMETER, 0);
    // Marked before queueing, as the request can start and even complete inside StartPacket. For
    // the same reason the return value is the fixed STATUS_PENDING and not something read from
    // irp.
    IoMarkIrpPending(irp);
    if (loc->majorFunction == IRP_MJ_READ)
        StartPacket(&pdx->readQueue, fdo, irp, &OnCancelRead);
    else
        StartPacket(&pdx->writeQueue, fdo, irp, &OnCancelWrite);
    return STATUS_PENDING;
}

// ------------------------------------------------------------ device control

NTSTATUS DeviceStrings(DeviceObject* fdo, uint8_t* out) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    const uint8_t indices[3] = {pdx->deviceDescriptor[14], pdx->deviceDescriptor[15], pdx->deviceDescriptor[16]};
    // The three string indices in one word, manufacturer highest: 1, 2 and 3 give 0x00010203. A
    // caller can tell from it whether a blank field means no string or one that could not be read.
    const uint32_t packed = uint32_t{indices[0]} << 16 | uint32_t{indices[1]} << 8 | indices[2];
    std::memcpy(out + 384, &packed, 4);
    for (int i = 0; i < 3; ++i) {
        uint8_t* field = out + i * hmxusb::kStringField;
        // Clearing the field first gives a missing or unreadable string an empty text, and
        // supplies the terminating zero, as the text is cut to one byte less than the field.
        std::memset(field, 0, hmxusb::kStringField);
        std::u16string s;
        if (indices[i] && NT_SUCCESS(GetStringDescriptor(fdo, indices[i], s))) {
            const std::string text = Narrow(s, hmxusb::kStringField - 1);
            std::memcpy(field, text.data(), text.size());
        }
    }
    return STATUS_SUCCESS;
}

// Handles the requests under the remove lock, with one completion at the end. Input and output
// share the system buffer, so an input byte has to be read before the answer is written over it.
// Each case sets status and, if it answers with data, the number of bytes in information.
NTSTATUS HMXUSB_DispatchControl(DeviceObject* fdo, Irp* irp) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    NTSTATUS status = GenericAcquireRemoveLock(&pdx->removeLock, irp);
    if (!NT_SUCCESS(status)) return HMXUSB_CompleteRequest(irp, status, 0);
    IoStackLocation* loc = IoGetCurrentIrpStackLocation(irp);
    auto* buffer = static_cast<uint8_t*>(irp->systemBuffer);
    const uint32_t inLength = loc->inputBufferLength, outLength = loc->outputBufferLength;
    const int state = GenericDeviceState(pdx->kit);
    uint64_t information = 0;
    switch (loc->ioControlCode) {
        case hmxusb::IOCTL_HMXUSB_RESET_DEVICE:
            // The reset's own result is not reported: the caller learns the
            // device's state from the configured flag and its next transfer.
            HMXUSB_ResetDevice(fdo);
            status = STATUS_SUCCESS;
            break;
        case hmxusb::IOCTL_HMXUSB_RESET_PIPE: {
            auto* record = loc->fileObject ? static_cast<PIPE_RECORD*>(loc->fileObject->fsContext) : nullptr;
            if (record) HMXUSB_ResetPipe(fdo, record->info.pipeHandle);
            status = record ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
            break;
        }
        case hmxusb::IOCTL_HMXUSB_GET_DESCRIPTORS:
            // Exactly one input byte with the value 1 asks for the device strings. Other input, or
            // none, asks for the raw configuration block.
            if (inLength == 1 && buffer && buffer[0] == 1) {
                if (state != WORKING)
                    status = STATUS_DEVICE_OFF_LINE;
                else if (outLength < hmxusb::kDeviceStringsSize)
                    status = STATUS_INVALID_PARAMETER;
                else if (NT_SUCCESS(status = DeviceStrings(fdo, buffer)))
                    information = hmxusb::kDeviceStringsSize;
            } else {
                // Held across the copy: HMXUSB_StopDevice frees the block under the same lock, so
                // it cannot vanish halfway through. With the device stopped the pointer is null
                // and the request fails.
                std::lock_guard<std::mutex> lock(pdx->configurationLock);
                const uint8_t* block = pdx->configurationDescriptor;
                const uint32_t total = block ? pdx->configurationLength : 0;
                if (!block)
                    status = STATUS_DEVICE_DATA_ERROR;
                else if (outLength < total || !buffer)
                    status = STATUS_INVALID_PARAMETER;
                else {
                    std::memcpy(buffer, block, total);
                    information = total;
                    status = STATUS_SUCCESS;
                }
            }
            break;
        case hmxusb::IOCTL_HMXUSB_GET_CONFIGURED: {
            if (outLength < 4 || !buffer) {
                status = STATUS_BUFFER_TOO_SMALL;
                break;
            }
            // A stop or removal that is merely pending can still be called off, so the device
            // counts as configured in those states.
            const uint32_t configured = state == WORKING || state == PENDINGSTOP || state == PENDINGREMOVE ? 1 : 0;
            std::memcpy(buffer, &configured, 4);
            information = 4;
            // An unconfigured device gives an error status, yet the four bytes holding 0 are still
            // returned as the answer.
            status = configured ? STATUS_SUCCESS : STATUS_DEVICE_NOT_CONNECTED;
            break;
        }
        case hmxusb::IOCTL_HMXUSB_GET_PIPE_STATUS:
            if (outLength < hmxusb::kPipeStatusSize || !buffer) {
                status = STATUS_BUFFER_TOO_SMALL;
                break;
            }
            std::memcpy(buffer, &pdx->pipeStatus, hmxusb::kPipeStatusSize);
            information = hmxusb::kPipeStatusSize;
            status = STATUS_SUCCESS;
            break;
        default:
            status = STATUS_INVALID_DEVICE_REQUEST;
            break;
    }
    GenericReleaseRemoveLock(&pdx->removeLock, irp);
    // The configured flag is an answer either way (information 4).
    const bool answered = NT_SUCCESS(status) || (loc->ioControlCode == hmxusb::IOCTL_HMXUSB_GET_CONFIGURED && information);
    return HMXUSB_CompleteRequest(irp, status, answered ? information : 0);
}

// ------------------------------------------------------------ plug and play, power, pass-through

NTSTATUS HMXUSB_DispatchPnp(DeviceObject* fdo, Irp* irp) {
    // Read ahead of the dispatch, because the request may be complete and gone when the kit
    // returns.
    const uint8_t minor = IoGetCurrentIrpStackLocation(irp)->minorFunction;
    const NTSTATUS status = GenericDispatchPnp(Ext(fdo)->kit, irp);
    // g_win98 decides which side deletes the device object. Without it HMXUSB_RemoveDevice has
    // already done so during a removal, and fdo must not be touched here.
    if (minor == IRP_MN_REMOVE_DEVICE && NT_SUCCESS(status) && g_win98) {
        Ext(fdo)->~DEVICE_EXTENSION();
        IoDeleteDevice(fdo);
    }
    return status;
}

NTSTATUS HMXUSB_DispatchPower(DeviceObject* fdo, Irp* irp) {
    return GenericDispatchPower(Ext(fdo)->kit, irp);
}

// Hands the request to the lower device unchanged. Skipping the stack location lets the lower
// driver see the same parameters, and that driver completes the request.
NTSTATUS HMXUSB_DispatchInternalControl(DeviceObject* fdo, Irp* irp) {
    DEVICE_EXTENSION* pdx = Ext(fdo);
    NTSTATUS status = GenericAcquireRemoveLock(&pdx->removeLock, irp);
    if (!NT_SUCCESS(status)) return HMXUSB_CompleteRequest(irp, status, 0);
    IoSkipCurrentIrpStackLocation(irp);
    status = IoCallDriver(pdx->ldo, irp);
    GenericReleaseRemoveLock(&pdx->removeLock, irp);
    return status;
}

void QMHMXUSB_Unload(DriverObject*) {}

// Builds the device object for a newly found device, attaches it to the stack and registers the
// callbacks with the kit. The hardware is not touched until the kit calls HMXUSB_StartDevice.
NTSTATUS QMHMXUSB_PnPAddDevice(DriverObject* driver, DeviceObject* pdo) {
    DeviceObject* fdo = nullptr;
    // One allocation holds both extensions, ours first and the kit's behind it; pdx->kit is set to
    // that offset below.
    NTSTATUS status = IoCreateDevice(driver, sizeof(DEVICE_EXTENSION) + GetSizeofGenericExtension(),
                                     FILE_DEVICE_UNKNOWN, FILE_AUTOGENERATED_DEVICE_NAME, false, &fdo);
    if (!NT_SUCCESS(status)) return status;
    auto* pdx = new (fdo->deviceExtension) DEVICE_EXTENSION();
    pdx->pdo = pdo;
    pdx->fdo = fdo;
    // Direct I/O makes reads and writes arrive with an MDL. StartIo takes buffer and length from
    // it and would treat requests without one as empty.
    fdo->flags |= DO_DIRECT_IO;
    pdx->ldo = IoAttachDeviceToDeviceStack(fdo, pdo);
    fdo->flags |= DO_POWER_PAGABLE;

    GenericInit init;
    init.size = 128;
    init.deviceObject = fdo;
    init.physicalDeviceObject = pdo;
    init.lowerDeviceObject = pdx->ldo;
    init.removeLock = &pdx->removeLock;
    init.startDevice = &HMXUSB_StartDevice;
    init.stopDevice = &HMXUSB_StopDevice;
    init.removeDevice = &HMXUSB_RemoveDevice;
    init.debugName = HMXUSB_NAME;
    init.flags = GENERIC_USAGE_REMOVABLE;
    init.numberOfQueues = 2;
    // Queue and start routine belong together by index: 0 reads, 1 writes. Swapping one without
    // the other would send requests in the wrong direction.
    init.queues[0] = &pdx->readQueue;
    init.startIo[0] = &HMXUSB_StartIoRead;
    init.queues[1] = &pdx->writeQueue;
    init.startIo[1] = &HMXUSB_StartIoWrite;

    pdx->kit = reinterpret_cast<GenericExtension*>(reinterpret_cast<uint8_t*>(pdx) + sizeof(DEVICE_EXTENSION));
    status = InitializeGenericExtension(pdx->kit, &init);
    if (NT_SUCCESS(status)) status = GenericRegisterInterface(pdx->kit, HMXUSB_GUID);
    // Undoes the steps above in reverse: detach, destroy the extension, then delete the object
    // whose memory it lives in.
    if (!NT_SUCCESS(status)) {
        if (pdx->ldo) IoDetachDevice(pdx->ldo);
        pdx->~DEVICE_EXTENSION();
        IoDeleteDevice(fdo);
        return status;
    }
    // Cleared last, since the device accepts opens from here on and everything they use has to be
    // in place.
    fdo->flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

}  // namespace

// The one function visible outside the module, with C linkage so that it can be found by its plain
// name. It fills in the dispatch table; devices are created later through addDevice.
extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(DriverObject* driver, const char*) {
    g_win98 = false;  // the host offers everything the driver asks of it
    driver->unload = &QMHMXUSB_Unload;
    driver->addDevice = &QMHMXUSB_PnPAddDevice;
    driver->majorFunction[IRP_MJ_CREATE] = &HMXUSB_DispatchCreate;
    driver->majorFunction[IRP_MJ_CLOSE] = &HMXUSB_DispatchClose;
    // Reads and writes share a routine, which picks the queue by the major function.
    driver->majorFunction[IRP_MJ_READ] = &HMXUSB_DispatchReadWrite;
    driver->majorFunction[IRP_MJ_WRITE] = &HMXUSB_DispatchReadWrite;
    driver->majorFunction[IRP_MJ_DEVICE_CONTROL] = &HMXUSB_DispatchControl;
    driver->majorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = &HMXUSB_DispatchInternalControl;
    // System control requests are passed down just like internal ones, as the driver has no answer
    // of its own for them.
    driver->majorFunction[IRP_MJ_SYSTEM_CONTROL] = &HMXUSB_DispatchInternalControl;
    driver->majorFunction[IRP_MJ_PNP] = &HMXUSB_DispatchPnp;
    driver->majorFunction[IRP_MJ_POWER] = &HMXUSB_DispatchPower;
    return STATUS_SUCCESS;
}
