// The administration table (unit table 0) as a whole: the offsets of its
// sub-records per layout, the PBX environment, the time setting, the unit-model
// selection and the system-parameters tree walk.
//
// System-parameters tree 0, top-level nodes in order: Time Setting, Prompt
// Setting, PBX Parameters (PBX Environment, Inband Signaling, Digit Translation
// Table), Dialling Parameters, Message Waiting Notification, External Message
// Delivery, Intercom Paging Parameters, Fax Management, Disconnect Parameters,
// Transfer to Outside (Outside Transfer Sequence, Trunk Group (skipped), Number of
// Digits, four caller-ID modify tables), VM Menu, E-mail Integration.
#pragma once

#include <cstddef>

#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "outside/templates/paramtree.h"

VM_RECORD(pbxinf, 296);  // 264 coded bytes, then 32 the codec does not touch
VM_RECORD(tmset, 18);
VM_RECORD(daily_time, 4);

// The client's system parameters: thirteen trees (0 main, 1 translation table,
// 2 extension numbers of the 24 VPS ports, 3-12 the ten guidance trees), then the
// local area codes of the four caller-ID modify tables.
struct _SystemParameters {
    CParametersTree trees[13];
    _LocalAreaCodeVector codes[4] = {};
};

namespace vpcodec {

// Sub-record offsets in the table image for one layout.
struct AdmiLayout {
    std::size_t automatedAttendant, rotary, nameEntry, timeSetting, promptSetting, pbx, inband, digitTranslation,
        dialling, mwn, emd, paging, fax, disconnect, callerIdModify, vmMenuPorts, email, global, tollSaver, outside,
        ports;
};
// 20: the 2.0 offsets; any other code the 1.x offsets (the e-mail record differs
// between 10 and 11; email is 0 for a code other than 10, 11, 20).
AdmiLayout AdmiLayoutFor(unsigned char version);

constexpr std::size_t kAdmiModelCode = 0;  // u16

// The integration-mode codes of the client's choices 0-3.
constexpr unsigned char kIntegrationCodes[4] = {0, 1, 4, 2};

}  // namespace vpcodec
