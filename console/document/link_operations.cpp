/*
 * Reads the remembered unit model from the values file and passes it to the codec, has the tool
 * windows closed, and connects with stored settings. Outcomes reach a window as posted messages,
 * so the callers do not wait for them.
 */
#include "console/document/link_operations.h"

#include "console/document/raduraddoc.h"
#include "console/common/frame_messages.h"
#include "console/document/paths.h"

#include "core/transport/transportengine.h"
#include "platform/files.h"

#include "core/codec/encoderdecoder.h"

#include <vector>

namespace radurad {

namespace {
constexpr size_t kUnitModelSlot = 6;
constexpr size_t kLinkValuesFileSize = 28;
}  // namespace

int32_t RememberedUnitModel() {
    std::vector<uint8_t> bytes;
    if (!platform::readFile(GetDataFilePath("PBXDefaults/ORVValues.esq"), bytes, 4096) ||
        bytes.size() < kLinkValuesFileSize)
        return 0;
    // Slot 6 begins at byte 24 and ends at 27, which is why 28 bytes are required. The bytes 2, 0,
    // 0, 0 give 2.
    const uint8_t* p = bytes.data() + 4 * kUnitModelSlot;
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void SelectCodecUnitModel() {
    const int32_t model = RememberedUnitModel();
    // A value no model has (a damaged file) leaves the codec's model as it is.
    if (model >= 0 && model < static_cast<int32_t>(ORV_TYPE_COUNT)) CEncoderDecoder::SetOrvType(ORV_TYPE(model));
}

void CLinkOperations::CloseToolWindows() {
    platform::MessageTarget* main = m_doc.Services().mainWindow;
    // Captures the window pointer and not this object, which may be gone when the closer calls
    // back.
    auto done = [main] {
        if (main) main->post(frame_msg::kToolWindowsClosed, 0, 0);
    };
    if (m_doc.Services().closeToolWindows)
        m_doc.Services().closeToolWindows(done);
    else
        done();
}

void CLinkOperations::ConnectWithSavedSettings(platform::MessageTarget* window) {
    SPtr<CTransportEngine> t = m_doc.Transport();
    ConnectParamsPtr params(new _VMConnectParams());
    if (!t || !t->LoadConnectParams(params.get())) {
        if (window) window->post(frame_msg::kConnectProgress, connect_code::kFailed, 0);
        return;
    }
    // Ownership of the parameters passes to the document here.
    m_doc.Connect(std::move(params), window);
}

}  // namespace radurad
