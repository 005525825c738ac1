// Feeds arbitrary bytes through the received-byte stream, packet cutting and
// every answer parser.

#include "core/protocol/commands.h"
#include "core/protocol/datastream.h"
#include "core/protocol/wire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VMEvent shutdown(true, false);
    CDataStream stream(shutdown);
    // The first byte chooses how the bytes are split into chunks.
    const size_t chunk = size ? (data[0] % 16) + 1 : 1;
    for (size_t at = 1; at < size; at += chunk)
        stream.Write(data + at, static_cast<unsigned>(size - at < chunk ? size - at : chunk));
    shutdown.SetEvent();

    SPtr<CDataPacket> packet;
    for (;;) {
        const VMPacketCut cut = VMReadPacket(stream, packet);
        if (cut == VMPacketCut::Stopped) break;
        if (cut != VMPacketCut::Packet) continue;
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        // Every answer class, whatever the code says, and the dispatch by code.
        for (uint32_t code :
             {AP_RETURN_OK, AP_RETURN_NG, AP_READY, AP_CALL_DISCON, AP_COUNTRY_RETURN_OK, AP_COUNTRY_RETURN_NG,
              AP_CDCK_RETURN_OK, AP_LVSET_RETURN_OK, AP_LVSET_RETURN_NG, AP_PRS_RETURN_OK, AP_PRS_RETURN_NG}) {
            SPtr<CVMCmd> answer = SPtr<CVMCmd>::Adopt(VMCreateUnitCommand(code));
            answer->Encode(payload, static_cast<unsigned>(length));
        }
        CVMCmd* command = nullptr;
        if (VMEncodeUnitCommand(&command, payload, static_cast<unsigned>(length)) == 0) command->Release();
    }
    return 0;
}
