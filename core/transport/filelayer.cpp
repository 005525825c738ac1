/*
 * Runs a replay thread beside a masked recorder of the sent bytes. Connect opens the files, clears
 * the masking state and starts the thread, which turns length-prefixed records into OnDataReceived
 * calls on the engine. Send goes the other way, through WriteMasked into the output file.
 * m_fileLock guards the file pointers and the masking state, and m_stop tells the thread to end.
 * CloseFiles undoes Connect, for a repeated Connect, a failed thread start and Disconnect alike.
 */
#include "core/transport/filelayer.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/transport/connectparams.h"
#include "core/transport/transportengine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace {

constexpr uint16_t kPacketCommand = 0;
constexpr uint16_t kPacketData = 1;
constexpr uint32_t kFileConnectCommand = 0x05;

CTransportLayer* CreateFileLayer() {
    return new (std::nothrow) CFileLayer();
}

[[maybe_unused]] const VMTransportLayerFactory g_fileRegistered =
    VMRegisterTransportLayer(VM_CONNECT_FILE, &CreateFileLayer);

}  // namespace

CFileLayer::CFileLayer() = default;

CFileLayer::~CFileLayer() {
    // The thread's body captures this, so it has to be stopped before the members go.
    CFileLayer::Disconnect();
}

long CFileLayer::Connect(const void* parameters) {
    if (long rc = CTransportLayer::Connect(parameters)) return rc;
    CloseFiles();  // a second Connect starts afresh
    const _VM::CString input = COstrellConfig::GetFileLayerInput();
    const _VM::CString output = COstrellConfig::GetFileLayerOutput();
    if (output.IsEmpty()) return vmresult::kCannotOpen;
    FILE* in = input.IsEmpty() ? nullptr : std::fopen(input.c_str(), "rb");
    // A link at the output's name is not followed.
    const int outFd = ::open(output.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // fdopen takes the descriptor over, so it is closed by hand only when fdopen fails. O_TRUNC
    // above has already emptied the file, which fdopen itself would not do.
    FILE* out = outFd < 0 ? nullptr : ::fdopen(outFd, "w+b");
    if (!out) {
        if (outFd >= 0) ::close(outFd);
        if (in) std::fclose(in);
        return vmresult::kCannotOpen;
    }
    {
        std::lock_guard<std::mutex> lock(m_fileLock);
        m_input = in;
        m_output = out;
        m_maskNextData = m_masking = m_firstWordPending = false;
        m_headerHave = m_payloadLeft = m_firstWordHave = 0;
    }
    // CloseFiles left the flag set; it has to be cleared before the start, or the new thread would
    // end at once.
    m_stop = false;
    if (!m_thread.Start([this](platform::Event&) { ReceiveThreadProc(); })) {
        CloseFiles();
        return vmresult::kNoMemory;
    }
    return vmresult::kOk;
}

unsigned long CFileLayer::ReceiveThreadProc() {
    FILE* in;
    {
        // The lock covers just the copy of the pointer: held across the reads, it would block Send
        // for as long as a read takes.
        std::lock_guard<std::mutex> lock(m_fileLock);
        in = m_input;
    }
    if (!in) return 1;
    unsigned char buffer[kRecordBuffer];
    while (!m_stop) {
        unsigned char lengthBytes[4];
        if (std::fread(lengthBytes, 1, 4, in) != 4) return 0;
        // The casts keep the shift by 24 out of signed arithmetic. Bytes 0C 01 00 00 give 12 + 256
        // = 268, which fits the buffer.
        const uint32_t length = uint32_t(lengthBytes[0]) | uint32_t(lengthBytes[1]) << 8 |
                                uint32_t(lengthBytes[2]) << 16 | uint32_t(lengthBytes[3]) << 24;
        if (length > kRecordBuffer) return 0;
        if (length && std::fread(buffer, 1, length, in) != length) return 0;
        if (m_stop) return 0;
        if (SPtr<CTransportEngine> engine = GetTransportEngine(); engine && length)
            engine->OnDataReceived(buffer, length);
    }
    return 0;
}

long CFileLayer::Disconnect() {
    CloseFiles();
    CTransportLayer::Disconnect();
    return vmresult::kOk;
}

void CFileLayer::CloseFiles() {
    m_stop = true;
    // m_fileLock is not held here, because the thread takes it when it starts and would keep Stop
    // waiting.
    const bool ended = m_thread.Stop(0, 400);
    {
        std::lock_guard<std::mutex> lock(m_fileLock);
        // A replay thread that did not end in time still reads the input:
        // the file is left open for it rather than closed under it.
        if (m_input && ended) std::fclose(m_input);
        m_input = nullptr;
        if (m_output) std::fclose(m_output);
        m_output = nullptr;
    }
}

// Writes the block, zeroing the payload of the data packet that follows a
// connect command. The block may hold several packets or part of one.
void CFileLayer::WriteMasked(const unsigned char* bytes, unsigned int length) {
    unsigned char copy[512];
    unsigned int pos = 0;
    while (pos < length) {
        unsigned int n = length - pos < sizeof copy ? length - pos : static_cast<unsigned int>(sizeof copy);
        std::memcpy(copy, bytes + pos, n);
        for (unsigned int i = 0; i < n; ++i) {
            if (m_payloadLeft == 0) {
                m_header[m_headerHave++] = copy[i];
                if (m_headerHave == 4) {
                    m_headerHave = 0;
                    const uint16_t type = uint16_t(m_header[0] | m_header[1] << 8);
                    // The low 15 bits are the payload length. Header 00 00 04 00 announces a
                    // command of 4 bytes; its payload 05 00 00 00 sets m_maskNextData, and a
                    // following header 01 00 18 00 makes 24 bytes go out as zeros.
                    m_payloadLeft = uint16_t(m_header[2] | m_header[3] << 8) & 0x7FFF;
                    m_masking = type == kPacketData && m_maskNextData;
                    if (type == kPacketData) m_maskNextData = false;
                    m_firstWordPending = type == kPacketCommand;
                    m_firstWordHave = 0;
                    // A command too short to hold a code cannot be a connect command, so it
                    // cancels the masking.
                    if (type == kPacketCommand && m_payloadLeft < 4) m_maskNextData = false;
                }
                continue;
            }
            --m_payloadLeft;
            if (m_firstWordPending) {
                m_firstWord[m_firstWordHave++] = copy[i];
                if (m_firstWordHave == 4) {
                    m_firstWordPending = false;
                    const uint32_t code = uint32_t(m_firstWord[0]) | uint32_t(m_firstWord[1]) << 8 |
                                          uint32_t(m_firstWord[2]) << 16 | uint32_t(m_firstWord[3]) << 24;
                    m_maskNextData = code == kFileConnectCommand;
                }
            }
            if (m_masking) copy[i] = 0;
        }
        if (std::fwrite(copy, 1, n, m_output) != n) return;
        pos += n;
    }
}

long CFileLayer::Send(const void* bytes, unsigned int length) {
    std::lock_guard<std::mutex> lock(m_fileLock);
    if (!m_output) return vmresult::kNotConnected;
    if (!bytes || length == 0) return vmresult::kCannotOpen;
    const long before = std::ftell(m_output);
    WriteMasked(static_cast<const unsigned char*>(bytes), length);
    // With 100 bytes before and a block of 8, the position must be 108; WriteMasked returns
    // nothing, so a short write shows up here.
    if (std::fflush(m_output) != 0 || std::ftell(m_output) != before + static_cast<long>(length))
        return vmresult::kCannotOpen;
    return vmresult::kOk;
}
