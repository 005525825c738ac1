// The document's small queries and its requests to the main window.
#include "console/document/raduraddoc.h"

#include "console/common/frame_messages.h"

#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"

namespace radurad {

intptr_t CRaduradDoc::RequestDisconnect(uintptr_t value) {
    // A document being destroyed joins its worker on the user-interface
    // thread, which then cannot answer a send.
    if (!m_services.mainWindow || m_closing.load()) return 0;
    return m_services.mainWindow->send(frame_msg::kDisconnectRequest, value, 0);
}

int CRaduradDoc::GetSystemTypeFromAdmin(const uint8_t* admin) {
    constexpr size_t kPbxInfo = 3760;
    CEncoderDecoder codec;
    auto* record = reinterpret_cast<pbxinf*>(const_cast<uint8_t*>(admin + kPbxInfo));
    // The codec takes every unknown product code for model 5; the console
    // must tell such a unit apart.
    const uint16_t model = CountryCodeOf(admin);
    if (!CEncoderDecoder::IsKnownModelCode(model)) return kNoSystemType;
    return static_cast<int>(codec.GetSelectedORVFromAdmi(record, model));
}

int CRaduradDoc::GetDefaultIntegrationMode(int pbxType) {
    (void)pbxType;  // every PBX type starts in the first integration mode
    return 0;
}

}  // namespace radurad
