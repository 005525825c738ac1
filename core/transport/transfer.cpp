// The transport engine's command exchange and table transfer: commands
// answered by commands, blocks cut into acknowledged data packets of at most
// 508 bytes, and the progress records of a table transfer.

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"
#include "core/protocol/commands.h"
#include "core/protocol/wire.h"
#include "core/transport/tcpiplayer.h"
#include "core/transport/transportengine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <time.h>

namespace {

bool isKeepAlive(const CDataPacket* packet) {
    uint32_t code = 0;
    return packet->GetPacketType() == VM_PACKET_NOTIFICATION && packet->GetPayloadWord(0, code) &&
           code == VM_NOTIFY_KEEPALIVE;
}

// Answers within an exchange; every other command begins one.
bool isAnswer(const CVMCmd* command) {
    const uint32_t code = command->GetPCCode();
    return code == PA_RETURN_OK || code == PA_RETURN_NG || code == PA_READY || code == PA_TRACE_RETURN_OK;
}

// Empty data packets in a row that a block transfer takes before it gives up:
// a unit that sends nothing but them makes no progress.
constexpr unsigned kMaxEmptyDataPackets = 16;

uint32_t maxTableSize() {
    // Read with the other settings, once per configuration instance: not a
    // registry read for every table.
    const int value = COstrellConfig::GetMaxTableSizeSetting();
    return value > 0 ? static_cast<uint32_t>(value) : CTransportEngine::kDefaultMaxTableSize;
}

// What is left of ms since `since` (at least 1 ms, so the wait still looks once).
unsigned long waitLeft(std::chrono::steady_clock::time_point since, unsigned long ms) {
    if (ms == VM_INFINITE) return ms;
    const auto elapsed = static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
    return elapsed >= ms ? 1 : ms - elapsed;
}

// The monotonic clock at its tick's resolution (a few ms), which costs no
// clock read: for the stamps a transfer takes for every packet.
int64_t coarseMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// waitLeft for a coarse stamp.
unsigned long coarseWaitLeft(int64_t sinceMs, unsigned long ms) {
    if (ms == VM_INFINITE) return ms;
    const int64_t elapsed = coarseMs() - sinceMs;
    if (elapsed <= 0) return ms;
    return static_cast<unsigned long>(elapsed) >= ms ? 1 : ms - static_cast<unsigned long>(elapsed);
}

// Runs wait(ms) in short slices when there is a cancel event, so that the
// event ends it within one slice. The event is only read: once set it also
// ends the steps that follow.
template <class Wait>
long waitCancellable(VMEvent* cancel, unsigned long ms, Wait wait) {
    if (!cancel) return wait(ms);
    constexpr unsigned long kSliceMs = 50;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (cancel->IsSet()) return vmresult::kCancelled;
        const long rc = wait(std::min(waitLeft(start, ms), kSliceMs));
        if (rc != vmresult::kTimeout) return rc;
        if (ms != VM_INFINITE && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms))
            return vmresult::kTimeout;
    }
}

// The acknowledgement of every data packet, framed once per transfer.
long FrameReturnOK(CDataPacket& ack) {
    CVMCmdReturnOK ok;
    return ok.Decode(ack);
}

}  // namespace

long CTransportEngine::Send(const void* bytes, unsigned int count) {
    SPtr<CTransportLayer> layer = Layer();
    SetState(1);
    const long rc = layer ? layer->Send(bytes, count) : vmresult::kNotConnected;
    SetState(0);
    return rc;
}

long CTransportEngine::SendPacket(CDataPacket* packet) {
    SPtr<CTransportLayer> layer = Layer();
    if (!layer) return vmresult::kNotConnected;
    if (!packet || !packet->GetPacket()) return vmresult::kNoMemory;
    if (!isKeepAlive(packet)) CancelKeepAlive();
    SetState(1);
    const long rc = layer->Send(packet->GetPacket(), packet->GetEntireSize());
    SetState(0);
    if (rc == vmresult::kOk) g_log.LogPacket(packet, 1);
    return rc;
}

long CTransportEngine::SendCommand(CVMCmd* command) {
    if (!command) return vmresult::kNoMemory;
    CDataPacket packet;
    if (long rc = command->Decode(packet)) return rc;
    // A reply carries no request identifier: data still queued when a new
    // exchange begins (more than an earlier block announced) would be taken
    // for this command's answer.
    // A replay queues the unit's answers before they are asked for: none of
    // its data is stale.
    if (!isAnswer(command)) {
        const SPtr<CTransportLayer> layer = Layer();
        if (!layer || !layer->DeliversAhead()) DropStaleData();
    }
    return SendPacket(&packet);
}

long CTransportEngine::SendReady() {
    CVMCmdReady ready;
    return SendCommand(&ready);
}

long CTransportEngine::SendReturnOK() {
    CVMCmdReturnOK ok;
    return SendCommand(&ok);
}

long CTransportEngine::SendReturnNG(unsigned int error) {
    CVMCmdReturnNG ng;
    ng.SetErrorCode(error);
    return SendCommand(&ng);
}

long CTransportEngine::EncodeCommand(CVMCmd** out, const void* payload, unsigned int length) {
    if (!out) return vmresult::kNoMemory;
    *out = nullptr;
    return VMEncodeUnitCommand(out, payload, length);
}

long CTransportEngine::ReceiveCommand(CVMCmd** out, unsigned long ms, int flag) {
    if (!out) return vmresult::kNoMemory;
    *out = nullptr;
    CDataPacket* raw = nullptr;
    if (long rc = Receive(&raw, ms, flag)) return rc;
    auto packet = SPtr<CDataPacket>::Adopt(raw);
    if (packet->GetPacketType() != VM_PACKET_COMMAND)
        return vmresult::kNotCommand;  // left queued for a later data receive
    short length = 0;
    const unsigned char* payload = packet->GetPayload(&length);
    const long rc = EncodeCommand(out, payload, static_cast<unsigned int>(length > 0 ? length : 0));
    if (rc == vmresult::kOk) RemovePaketFromQueue(packet.get());
    return rc;
}

long CTransportEngine::ReceiveCommandWithCancel(CVMCmd** out, VMEvent& cancel, unsigned long ms) {
    if (!out) return vmresult::kNoMemory;
    *out = nullptr;
    cancel.ResetEvent();
    SPtr<CTransportEngine> self(this);
    const bool unlimited = m_keepAliveAlwaysEnabled.load() != 0 || ms == VM_INFINITE;
    CancelKeepAlive();
    SetState(2);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const long rc = ReceiveCommand(out, 50, 1);
        if (rc != vmresult::kTimeout) {
            SetState(0);
            return rc;
        }
        if (!unlimited && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) {
            SetState(0);
            return vmresult::kTimeout;
        }
        if (cancel.IsSet()) {
            SetState(0);
            return vmresult::kCancelled;
        }
    }
}

long CTransportEngine::WaitReady(unsigned long ms) {
    CVMCmd* reply = nullptr;
    if (long rc = ReceiveCommand(&reply, ms, 0)) return rc;
    auto held = SPtr<CVMCmd>::Adopt(reply);
    return dynamic_cast<CVMCmdReady*>(reply) ? vmresult::kOk : vmresult::kUnexpectedReply;
}

long CTransportEngine::WaitReturnOK(unsigned int* data, unsigned int* error, unsigned long ms) {
    CVMCmd* reply = nullptr;
    if (long rc = ReceiveCommand(&reply, ms, 0)) return rc;
    auto held = SPtr<CVMCmd>::Adopt(reply);
    if (auto* ok = dynamic_cast<CVMCmdReturnOK*>(reply)) {
        if (data) *data = ok->GetSizeOfData();
        return vmresult::kOk;
    }
    if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(reply)) {
        if (error) *error = ng->GetErrorCode();
        return vmresult::kUnexpectedReply;
    }
    if (error) *error = 0;
    return vmresult::kUnexpectedReply;
}

void CTransportEngine::ResetReceiveCursor() {
    // The queue moves its cursor back to the head when it runs empty: take
    // every packet out and put them back in order, under the list lock so the
    // packet receiver cannot slip one in between.
    VMLock lock(m_receiveQueue.GetListLock());
    std::vector<CDataPacket*> packets;
    CDataPacket* packet = nullptr;
    while (m_receiveQueue.TakeHead(packet)) packets.push_back(packet);
    for (CDataPacket* p : packets)
        if (!m_receiveQueue.Append(p)) p->Release();
}

long CTransportEngine::WaitAnyCommand(unsigned long ms) {
    for (;;) {
        CDataPacket* raw = nullptr;
        if (long rc = Receive(&raw, ms, 0)) return rc;
        auto packet = SPtr<CDataPacket>::Adopt(raw);
        if (packet->GetPacketType() == VM_PACKET_COMMAND) {
            ResetReceiveCursor();
            return vmresult::kOk;
        }
        RemovePaketFromQueue(packet.get());
    }
}

long CTransportEngine::WaitCommand(CVMCmd** out, int classId, unsigned long ms) {
    if (!out) return vmresult::kNoMemory;
    *out = nullptr;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed = static_cast<unsigned long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        if (elapsed >= ms) return vmresult::kOk;  // nothing of that class came: *out stays null
        CVMCmd* reply = nullptr;
        if (long rc = ReceiveCommand(&reply, ms - elapsed, 0)) return rc;
        if (reply->GetClassID() == classId) {
            *out = reply;
            return vmresult::kOk;
        }
        reply->Release();
    }
}

long CTransportEngine::SendDataPacket(CDataPacket* packet) {
    SPtr<CTransportLayer> layer = Layer();
    if (!layer) return vmresult::kNotConnected;
    if (!packet || !packet->GetPacket()) return vmresult::kNoMemory;
    CancelKeepAlive();
    g_log.LogPacket(packet, 1);
    SetState(1);
    long rc = layer->Send(packet->GetPacket(), packet->GetEntireSize());
    SetState(0);
    if (rc) return rc;
    // The usual answer, a plain acknowledgement (its code alone, or with a
    // size word), is read in place; any other goes through the command
    // classes as ReceiveCommand reads it.
    CDataPacket* raw = nullptr;
    if ((rc = Receive(&raw, COstrellConfig::GetReceiveTimeout(), 0))) return rc;
    auto answer = SPtr<CDataPacket>::Adopt(raw);
    if (answer->GetPacketType() != VM_PACKET_COMMAND) return vmresult::kNotCommand;  // left queued
    short length = 0;
    const unsigned char* payload = answer->GetPayload(&length);
    if ((length == 4 || length == 8) && vmwire::GetU32(payload) == AP_RETURN_OK) {
        m_lastDataSize = length == 8 ? vmwire::GetU32(payload + 4) : 0;
        m_lastNGError = 0;
        RemovePaketFromQueue(answer.get());
        return vmresult::kOk;
    }
    CVMCmd* reply = nullptr;
    if ((rc = EncodeCommand(&reply, payload, static_cast<unsigned int>(length > 0 ? length : 0)))) return rc;
    RemovePaketFromQueue(answer.get());
    auto held = SPtr<CVMCmd>::Adopt(reply);
    if (auto* ok = dynamic_cast<CVMCmdReturnOK*>(reply)) {
        m_lastDataSize = ok->GetSizeOfData();
        m_lastNGError = 0;
        return vmresult::kOk;
    }
    if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(reply)) {
        m_lastNGError = static_cast<int32_t>(ng->GetErrorCode());
        return vmresult::kUnexpectedReply;
    }
    m_lastNGError = 0;
    return vmresult::kUnexpectedReply;
}

long CTransportEngine::SendData(const void* bytes, unsigned int size) {
    if (!IsConnected()) return vmresult::kNotConnected;
    if (size && !bytes) return vmresult::kNoMemory;
    SendPCNotification(VM_PROGRESS_SENT, 0);
    CDataPacket packet;
    if (!packet.AllocatePacket(VM_MAX_DATA_PAYLOAD)) return vmresult::kNoMemory;
    packet.SetPacketType(VM_PACKET_DATA);
    const auto* p = static_cast<const unsigned char*>(bytes);
    unsigned int sent = 0;
    do {
        const unsigned int n = std::min<unsigned int>(size - sent, VM_MAX_DATA_PAYLOAD);
        packet.SetPayload(p ? p + sent : nullptr, static_cast<short>(n));
        if (long rc = SendDataPacket(&packet)) return rc;
        sent += n;
        SendPCNotification(VM_PROGRESS_SENT, static_cast<int>(sent));
    } while (sent < size);
    return vmresult::kOk;
}

long CTransportEngine::SendData(FILE* file, unsigned int size) {
    if (!IsConnected()) return vmresult::kNotConnected;
    if (!file) return vmtransport::kFileFailed;
    CDataPacket packet;
    if (!packet.AllocatePacket(VM_MAX_DATA_PAYLOAD)) return vmresult::kNoMemory;
    packet.SetPacketType(VM_PACKET_DATA);
    SendPCNotification(VM_PROGRESS_SENT, 0);
    unsigned char chunk[VM_MAX_DATA_PAYLOAD];
    unsigned int sent = 0;
    while (sent != size) {
        const size_t want = std::min<unsigned int>(size - sent, VM_MAX_DATA_PAYLOAD);
        const size_t got = std::fread(chunk, 1, want, file);
        if (got == 0)
            return vmtransport::kFileFailed;  // the file ended (or failed) before size bytes: the unit waits for more
        packet.SetPayload(chunk, static_cast<short>(got));
        if (long rc = SendDataPacket(&packet)) return rc;
        sent += static_cast<unsigned int>(got);
        SendPCNotification(VM_PROGRESS_SENT, static_cast<int>(sent));
    }
    return vmresult::kOk;
}

long CTransportEngine::ReceiveData(void* buffer, unsigned int size, unsigned long ms, VMEvent* cancel) {
    SendPCNotification(VM_PROGRESS_RECEIVED, 0);
    CDataPacket ack;
    if (long rc = FrameReturnOK(ack)) return rc;
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned int received = 0;
    unsigned empty = 0;
    // The time-out counts from the last packet that brought bytes: empty
    // ones do not renew it. Stamped on the coarse clock (no clock read per
    // packet); right after a packet with bytes the whole time is left.
    int64_t lastProgressMs = coarseMs();
    bool progressed = true;
    do {
        CDataPacket* raw = nullptr;
        const unsigned long wait = progressed ? ms : coarseWaitLeft(lastProgressMs, ms);
        if (long rc = waitCancellable(cancel, wait, [&](unsigned long w) { return Receive(&raw, w, 0); })) return rc;
        auto packet = SPtr<CDataPacket>::Adopt(raw);
        if (packet->GetPacketType() != VM_PACKET_DATA) return vmresult::kNotData;  // left queued
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        const unsigned int n = length > 0 ? static_cast<unsigned int>(length) : 0;
        if (size != 0 && n > size - received) {
            // More than the unit announced: never written past the buffer.
            RemovePaketFromQueue(packet.get());
            return vmresult::kUnexpectedReply;
        }
        if (long rc = SendPacket(&ack)) return rc;
        if (n && size != 0) std::memcpy(out + received, payload, n);
        RemovePaketFromQueue(packet.get());
        if (size == 0) return vmresult::kOk;
        if (n == 0) {
            if (++empty >= kMaxEmptyDataPackets) return vmresult::kUnexpectedReply;
            progressed = false;
        } else {
            empty = 0;
            progressed = true;
            lastProgressMs = coarseMs();
        }
        received += n;
        SendPCNotification(VM_PROGRESS_RECEIVED, static_cast<int>(received));
    } while (received < size);
    return vmresult::kOk;
}

long CTransportEngine::ReceiveData(FILE* file, unsigned int size, VMEvent* cancel, unsigned long ms) {
    SendPCNotification(VM_PROGRESS_RECEIVED, 0);
    if (!file) return vmtransport::kFileFailed;
    CDataPacket ack;
    if (long rc = FrameReturnOK(ack)) return rc;
    unsigned int received = 0;
    unsigned empty = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    // A block of 0 bytes still comes as one empty data packet, taken and
    // acknowledged like any other.
    bool first = true;
    while (received < size || (size == 0 && first)) {
        first = false;
        CDataPacket* raw = nullptr;
        const unsigned long wait = waitLeft(lastProgress, ms);
        const long rc = cancel ? ReceiveWithCancel(&raw, *cancel, wait) : Receive(&raw, wait, 0);
        if (rc) return rc;
        auto packet = SPtr<CDataPacket>::Adopt(raw);
        if (packet->GetPacketType() != VM_PACKET_DATA) return vmresult::kNotData;
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        const unsigned int n = length > 0 ? static_cast<unsigned int>(length) : 0;
        if (n > size - received) {
            RemovePaketFromQueue(packet.get());
            return vmresult::kUnexpectedReply;
        }
        if (long sent = SendPacket(&ack)) return sent;
        if (n && std::fwrite(payload, 1, n, file) != n) return vmtransport::kFileFailed;
        RemovePaketFromQueue(packet.get());
        if (n == 0) {
            if (++empty >= kMaxEmptyDataPackets) return vmresult::kUnexpectedReply;
        } else {
            empty = 0;
            lastProgress = std::chrono::steady_clock::now();
        }
        received += n;
        SendPCNotification(VM_PROGRESS_RECEIVED, static_cast<int>(received));
    }
    return vmresult::kOk;
}

long CTransportEngine::SendImportDataPacket(CDataPacket* packet, VMEvent& cancel) {
    SPtr<CTransportLayer> layer = Layer();
    if (!layer) return vmresult::kNotConnected;
    if (!packet || !packet->GetPacket()) return vmresult::kNoMemory;
    if (!isKeepAlive(packet)) CancelKeepAlive();
    SetState(1);
    long rc = layer->Send(packet->GetPacket(), packet->GetEntireSize());
    SetState(0);
    if (rc) return rc;
    CVMCmd* reply = nullptr;
    if ((rc = ReceiveCommandWithCancel(&reply, cancel, COstrellConfig::GetReceiveTimeout()))) return rc;
    auto held = SPtr<CVMCmd>::Adopt(reply);
    auto* ok = dynamic_cast<CVMCmdPRSReturnOK*>(reply);
    return ok && ok->GetInReplyTo() == 16 ? vmresult::kOk : vmresult::kUnexpectedReply;
}

long CTransportEngine::ReadTable(CVMCmdRead* command, CDataBuffer& buffer, unsigned long ms, VMEvent* cancel) {
    if (!IsConnected()) return vmresult::kNotConnected;
    if (cancel && cancel->IsSet()) return vmresult::kCancelled;
    try {
        SendPCNotification(VM_PROGRESS_START, nullptr, 0);
        if (long rc = SendCommand(command)) return rc;
        CVMCmd* reply = nullptr;
        if (long rc = waitCancellable(cancel, ms, [&](unsigned long wait) { return ReceiveCommand(&reply, wait, 0); }))
            return rc;
        auto held = SPtr<CVMCmd>::Adopt(reply);
        auto* ok = dynamic_cast<CVMCmdReturnOK*>(reply);
        if (!ok) return vmresult::kUnexpectedReply;
        const uint32_t size = ok->GetSizeOfData();
        SendPCNotification(VM_PROGRESS_SIZE, static_cast<int>(size));
        // A size no table can have is refused before anything is allocated.
        if (size > maxTableSize()) return vmresult::kUnexpectedReply;
        if (!buffer.Alloc(size)) return vmresult::kNoMemory;
        if (long rc = SendReady()) return rc;
        if (long rc = ReceiveData(buffer.GetBytes(), size, ms, cancel)) return rc;
        SendPCNotification(VM_PROGRESS_DONE, nullptr, 0);
        return vmresult::kOk;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

long CTransportEngine::WriteTable(CVMCmdWrite* command, const void* bytes, unsigned long ms) {
    if (!IsConnected()) return vmresult::kNotConnected;
    if (!command) return vmresult::kNoMemory;
    try {
        SendPCNotification(VM_PROGRESS_START, nullptr, 0);
        if (long rc = SendCommand(command)) return rc;
        CVMCmd* reply = nullptr;
        if (long rc = ReceiveCommand(&reply, ms, 0)) return rc;
        auto held = SPtr<CVMCmd>::Adopt(reply);
        if (!dynamic_cast<CVMCmdReady*>(reply)) return vmresult::kUnexpectedReply;
        if (long rc = SendData(bytes, command->GetSizeOfData())) return rc;
        SendPCNotification(VM_PROGRESS_DONE, nullptr, 0);
        return vmresult::kOk;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

long CTransportEngine::WriteTable(CVMCmdWrite* command, CDataBuffer& buffer, unsigned long ms) {
    if (!IsConnected()) return vmresult::kNotConnected;
    // The unit would be told of more bytes than the buffer holds.
    if (!command || buffer.GetSize() < command->GetSizeOfData()) return vmresult::kUnexpectedReply;
    return WriteTable(command, buffer.GetBytes(), ms);
}
