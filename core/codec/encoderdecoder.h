#pragma once
// The codec: converts between the unit's packed table records (layouts 1.0,
// 1.1 and 2.0, codes 10, 11, 20) and parameter trees.
//
// Rules every member follows:
// - Members named Encode* fill a record from a tree, Decode* set a tree's
//   values from a record. They return 1 for success and 0 for failure.
// - A member that codes a sub-record takes the node of that sub-record and
//   reads the fields from its first child on, sibling after sibling, in the
//   order given beside each member; a whole-table member starts at the tree's
//   first top-level node. A missing node (or a node without a descriptor)
//   ends the member with 0 at once; what was coded before stays.
// - Values are not range-checked here (the client validates before it
//   encodes), but counts, lengths and indexes read from a record are checked
//   against their limits before use, and no member reads or writes outside
//   the record it is given: texts are cut at their fields' ends.
// - Unit texts stay bytes. Dates and times formatted here ("%d %b", "%H:%M")
//   use English month names whatever the process locale.

#include "core/codec/orvtables.h"
#include "core/codec/records.h"
#include "core/foundation/ostrell.h"
#include "core/foundation/vmstring.h"
#include "outside/templates/cstring.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CParametersTree;
class CParametersNode;

// One routing entry as the client lists it: its tree, its index in the unit's
// table (-1 for a new one) and a flag.
struct _CID_DID_PIN {
    std::unique_ptr<CParametersTree> tree;
    int32_t index = -1;
    int32_t flag = 0;

    _CID_DID_PIN();
    ~_CID_DID_PIN();
};
using CidDidPinList = std::vector<std::unique_ptr<_CID_DID_PIN>>;
// Makes the tree of a new routing entry with its nodes (the decoders fill it).
using RoutingTreeFactory = std::function<std::unique_ptr<CParametersTree>()>;

// One local area / international call code as the client holds it.
struct _LocalAreaCallCode {
    char code[8] = {};
    int32_t length = 0;
    unsigned char flag = 0;
    char second[6] = {};
    int32_t secondLength = 0;
};
struct _LocalAreaCodeVector {
    _LocalAreaCallCode codes[10];
};

// A trunk group as the client holds it: a tree whose root's children are EFA
// Transfer, Caller ID Callback, Outside Line Access Sequence, Use Caller-ID
// Modify Table No.
using _TrunkGroup = CParametersTree;

// Enumeration ids whose texts the codec compares or sets.
namespace CodecEnum {
inline constexpr int32_t kSystemSequence = 37;  // IDMbxCallTransferSeq_Enum1
inline constexpr int32_t kCallerIdPredefined1 = 45;
inline constexpr int32_t kCallerIdPredefined2 = 46;
inline constexpr int32_t kPromptMode1 = 63;       // IDPromptMode_Enum1
inline constexpr int32_t kPromptMode2 = 64;       // IDPromptMode_Enum2
inline constexpr int32_t kPortsNone = 101;        // IDHolPortAffected_Enum1
inline constexpr int32_t kTrunksNone = 102;       // IDHolTrunkAffected_Enum1
inline constexpr int32_t kLanguageNone = 149;     // IDEnumTransferTo10
inline constexpr int32_t kBusyReorderNone = 159;  // IDPortBusyReorderThresholdTime_Enum1
inline constexpr int32_t kGreetingSystem = 191;  // IDCompanuGreetingNo_Enum1
inline constexpr int32_t kGreetingNone = 192;    // IDCompanuGreetingNo_Enum2
}  // namespace CodecEnum

class CEncoderDecoder : public COstrellModule {
public:
    CEncoderDecoder();
    ~CEncoderDecoder() override;

    static ORV_TYPE GetOrvType();
    static void SetOrvType(ORV_TYPE type);
    // True for the product codes of the unit models the codec knows (3 to 7
    // and 9 to 13). GetSelectedORVFromAdmi gives model 5 for every other code,
    // so a caller that must refuse an unknown unit asks this first.
    static bool IsKnownModelCode(unsigned long model);

    // ---- Field primitives ----
    int EncodeByte(unsigned char* dst, CParametersNode* node);
    int EncodeByteDiv(unsigned char* dst, CParametersNode* node, unsigned divisor);
    int EncodeString(unsigned char* dst, CParametersNode* node, int size);
    int EncodeBCD(unsigned char* dst, CParametersNode* node, int size);
    int EncodeTimeEx(timez* dst, CParametersNode* node);
    int DecodeTimeEx(timez* src, CParametersNode* node);
    int EncodePortRange(portinf* dst, CParametersNode* node);
    int DecodePortRange(portinf ports, _VM::CString& out);
    int EncodeTrunkAffected(trunktinf* dst, CParametersNode* node);
    int DecodeTrunkAffected(trunktinf* src, CParametersNode* node);
    int EncodePassword(unsigned char* dst, CParametersNode* node, int size);
    int EncodePasswordToBCD(unsigned char* dst, CParametersNode* node, int size);
    int DecodePassword(const unsigned char* src, CParametersNode* node, int size);
    int DecodePasswordFromBCD(const unsigned char* src, CParametersNode* node, int size);
    int DecodeBCD(const unsigned char* src, CParametersNode* node, int size);
    int DecodeBCDToNodeValue(CParametersNode* node, const unsigned char* src, int size);
    int DecodeString(const unsigned char* src, int size, CParametersNode* node);
    int DecodeByte(const unsigned char* src, CParametersNode* node);
    int DecodeWord(const unsigned char* src, CParametersNode* node);
    int EncodeDTMFName(unsigned char* dst, CParametersNode* node, unsigned short unused, unsigned char keyLayout);
    int EncodeIPAddress(unsigned char* dst, int size, const char* text);
    int DecodeIPAddress(_VM::CString& out, const unsigned char* src, int size);
    int EncodeIPAddress_V1(unsigned char* dst, int size, const char* text);
    int DecodeIPAddress_V1(_VM::CString& out, const unsigned char* src, int size);
    int DecodeAllGroups(const unsigned char* src, CParametersNode* node);
    int DecodeSelectiveGroups(const unsigned char* src, CParametersTree* tree, CParametersNode*& node);

    // ---- Dial-sequence fields ----
    int EncodeSequence1(unsigned char* out, CParametersNode* node, int width);
    int DecodeSequence1(unsigned char* in, CParametersNode* node, int width);
    int EncodeOutsideSequence(unsigned char* out, CParametersNode* node, int width);
    int DecodeOutsideSequence(unsigned char* in, CParametersNode* node, int width);
    int EncodeSequence01(unsigned char* out, CParametersNode* node, int width);
    int EncodeSequence01(unsigned char* out, const char* text, int width);
    int DecodeSequence01(unsigned char* in, CParametersNode* node, int width);
    int EncodeSequence3(unsigned char* out, CParametersNode* node, int width);
    int DecodeSequence3(unsigned char* in, CParametersNode* node, int width);
    int EncodeSequence5(unsigned char* out, CParametersNode* node, int width);
    int DecodeSequence5(unsigned char* in, CParametersNode* node, int width);
    int EncodeBCDOutsideNo(unsigned char* out, CParametersNode* node, int width);
    int EncodeBCDOutsideNo(unsigned char* out, const char* text, int width);
    int DecodeBCDOutsideNo(const unsigned char* in, CParametersNode* node, int width);
    // out must hold 2 * width + 1 bytes.
    int DecodeBCDOutsideNo(const unsigned char* in, char* out, int width);
    int EncodeSystemSequence(unsigned char* out, CParametersNode* node);
    int EncodeAdditionalDigitsSequence(unsigned char* digits, unsigned char* count, CParametersNode* node);
    int DecodeAdditionalDigitsSequence(unsigned char* digits, unsigned char count, CParametersNode* node);
    int EncodeOutsideTransferSequence(cltroutl* record, CParametersTree* tree, CParametersNode* node);
    int DecodeOutsideTransferSequence(cltroutl* record, CParametersTree* tree, CParametersNode* node);

    // ---- Hardware settings: global block, beep tones, 24 ports ----
    int EncodeHardwareSettings(_ADMIEX* admi, CParametersTree* tree);
    int DecodeHardwareSettings(_ADMIEX* admi, CParametersTree* tree);
    int EncodeGlobalParameters(global_parameter* record, CParametersTree* tree, CParametersNode* node);
    int DecodeGlobalParameters(global_parameter* record, CParametersTree* tree, CParametersNode* node);
    int EncodePortParameters(port_inf* record, CParametersTree* tree, CParametersNode* node);
    int DecodePortParameters(port_inf* record, CParametersTree* tree, CParametersNode* node);
    // Return the duration node (the third child), or null when a node is missing.
    CParametersNode* EncodeBeepToneInformation(beeptone* record, CParametersTree* tree, CParametersNode* node);
    CParametersNode* DecodeBeepToneInformation(beeptone* record, CParametersTree* tree, CParametersNode* node);
    int EncodeRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node);
    int DecodeRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node);
    int Encode2WayRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node);
    int Decode2WayRecordStartBeepTone(beeptone* record, CParametersTree* tree, CParametersNode* node);
    int Encode2WayBeepTone(beptn_2wayrecst* record, CParametersTree* tree, CParametersNode* node);
    int Decode2WayBeepTone(beptn_2wayrecst* record, CParametersTree* tree, CParametersNode* node);

    // ---- System security ----
    int EncodeSystemSecurity(_ADMIEX* admi, CParametersTree* tree);
    int DecodeSystemSecurity(_ADMIEX* admi, CParametersTree* tree);
    int EncodeAdministratorSecurity(syssec* record, CParametersTree* tree, CParametersNode* node);
    int DecodeAdministratorSecurity(syssec* record, CParametersTree* tree, CParametersNode* node);
    int EncodeSubscriberSecurity(syssec_sub* record, CParametersTree* tree, CParametersNode* node);
    int DecodeSubscriberSecurity(syssec_sub* record, CParametersTree* tree, CParametersNode* node);

    // ---- Prompt settings, system guidance, languages ----
    int EncodePromptSetting(prmptset* record, CParametersTree* tree, CParametersNode* node,
                            CParametersTree* guidanceTrees);
    int DecodePromptSetting(prmptset* record, CParametersTree* tree, CParametersNode* node,
                            CParametersTree* guidanceTrees);
    // guidanceTrees points at ten consecutive trees, one per slot.
    int EncodeSystemGuidance(guidance_inf* record, CParametersTree* guidanceTrees);
    int DecodeSystemGuidance(guidance_inf* record, CParametersTree* guidanceTrees);
    int SetupLanguageNode(CParametersNode* node, guidance_inf* guidance, unsigned int selection, int withPromptMode1,
                          int withPromptMode2, int withNone);
    // The list is allocated with new[] (its element count kept in front of it);
    // free it with DeleteLanguageList.
    int GetLanguageList(_VM::CString** list, int* count, guidance_inf* guidance, int withPromptMode1,
                        int withPromptMode2, int withNone);
    static void DeleteLanguageList(_VM::CString* list);
    int GetLanguageName(unsigned char code, _VM::CString& name);

    // ---- Service settings ----
    int EncodeServiceSettingsParametersTree(_ADMIEX* admi, CParametersTree* tree);
    int EncodeServiceSettingsParametersTree(TAutomatedAttendant aa, rottel* rotary, nment* nameEntry, tllsvr* tollSaver,
                                            CParametersTree* tree);
    int DecodeServiceSettingsParametersTree(_ADMIEX* admi, CParametersTree* tree);
    int DecodeServiceSettingsParametersTree(TAutomatedAttendant aa, rottel* rotary, nment* nameEntry, tllsvr* tollSaver,
                                            CParametersTree* tree);
    int EncodeAutomatedAttendant(TAutomatedAttendant aa, CParametersTree* tree, CParametersNode* node);
    int DecodeAutomatedAttendant(TAutomatedAttendant aa, CParametersTree* tree, CParametersNode* node);
    int EncodeOperatorService(TOperatorService op, CParametersTree* tree, CParametersNode* node);
    int DecodeOperatorService(TOperatorService op, CParametersTree* tree, CParametersNode* node);
    int EncodeCallHoldMode(callhold_md* record, CParametersTree* tree, CParametersNode* node);
    int DecodeCallHoldMode(callhold_md* record, CParametersTree* tree, CParametersNode* node);
    int EncodeRotaryTelephoneService(rottel* record, CParametersTree* tree, CParametersNode* node);
    int DecodeRotaryTelephoneService(rottel* record, CParametersTree* tree, CParametersNode* node);
    int EncodeNameEntry(nment* record, CParametersTree* tree, CParametersNode* node);
    int DecodeNameEntry(nment* record, CParametersTree* tree, CParametersNode* node);
    int EncodeCustomService() { return 1; }
    int DecodeCustomService() { return 1; }
    int EncodeHolidayService(THolidaySet holiday, CParametersTree* tree);
    int DecodeHolidayService(THolidaySet holiday, CParametersTree* tree);
    int EncodeDefaultHolidayService(THolidaySet holiday);

    // ---- Caller ID, DID and PIN routing; caller-ID modify tables ----
    int EncodeCallerID(cid_rout* record, CParametersTree* tree);
    int EncodeDIDMode(did_rout* record, CParametersTree* tree);
    int EncodePINMode(pin_rout* record, CParametersTree* tree);
    int DecodeCallerID(cid_rout* record, CParametersTree* tree);
    int DecodeDIDMode(did_rout* record, CParametersTree* tree);
    int DecodePINMode(pin_rout* record, CParametersTree* tree);
    int EncodeDefaultCallerID(cid_rout* record);
    int EncodeDefaultDID(did_rout* record);
    int EncodeDefaultPIN(pin_rout* record);
    int EncodeCallerIDRoutingMode(cid_rout_inf* table, const CidDidPinList& list);
    int EncodeDIDRoutingMode(did_rout_inf* table, const CidDidPinList& list);
    int EncodePINRoutingMode(pin_rout_inf* table, const CidDidPinList& list);
    // The list is emptied, then gets one element per stored entry, its tree
    // made by makeTree (without one: a tree whose DescribeParameters built nothing).
    int DecodeCallerIDRoutingMode(cid_rout_inf* table, CidDidPinList& list, const RoutingTreeFactory& makeTree = {});
    int DecodeDIDRoutingMode(did_rout_inf* table, CidDidPinList& list, const RoutingTreeFactory& makeTree = {});
    int DecodePINRoutingMode(pin_rout_inf* table, CidDidPinList& list, const RoutingTreeFactory& makeTree = {});
    int EncodeCallerIDModifyTable(cmt_tbl* record, int index, CParametersTree* tree, CParametersNode* node,
                                  _LocalAreaCodeVector* codes);
    int DecodeCallerIDModifyTable(cmt_tbl* record, int index, CParametersTree* tree, CParametersNode* node,
                                  _LocalAreaCodeVector* codes);
    int EncodeLocalAreaInternationalCallCode(cmtlocl_inf* record, _LocalAreaCallCode* item);
    int DecodeLocalAreaInternationalCallCode(cmtlocl_inf* record, _LocalAreaCallCode* item);
    int EncodeLocalAreaCode(const _VM::CString& text, unsigned char* field, int length, int size);
    int DecodeLocalAreaCode(const unsigned char* field, _VM::CString& text, int length, int size);

    // ---- E-mail, message delivery, notification, fax ----
    int EncodeEMailIntegration_V20(emailinf* record, CParametersTree* tree, CParametersNode* node);
    int DecodeEMailIntegration_V20(emailinf* record, CParametersTree* tree, CParametersNode* node);
    int EncodeEMailIntegration_V11(emailinf_v1_1* record, CParametersTree* tree, CParametersNode* node);
    int DecodeEMailIntegration_V11(emailinf_v1_1* record, CParametersTree* tree, CParametersNode* node);
    int EncodeEMailIntegration_V10(emailinf_v1* record, CParametersTree* tree, CParametersNode* node);
    int DecodeEMailIntegration_V10(emailinf_v1* record, CParametersTree* tree, CParametersNode* node);
    int EncodeExternalMessageDelivery(emd_info* record, CParametersTree* tree, CParametersNode* node);
    int DecodeExternalMessageDelivery(emd_info* record, CParametersTree* tree, CParametersNode* node);
    int EncodeMessageWaitingNotification(mwn_info* record, CParametersTree* tree, CParametersNode* node);
    int DecodeMessageWaitingNotification(mwn_info* record, CParametersTree* tree, CParametersNode* node);
    int EncodeFaxManagement(TFaxManagement fax, CParametersTree* tree, CParametersNode* node);
    int DecodeFaxManagement(TFaxManagement fax, CParametersTree* tree, CParametersNode* node);

    // ---- Dialling, paging, translation, trunk groups ----
    int EncodeDialingParameters(dilpara* record, CParametersTree* tree, CParametersNode* node);
    int DecodeDialingParameters(dilpara* record, CParametersTree* tree, CParametersNode* node);
    int EncodeDisconnectParameters(dispara* record, CParametersTree* tree, CParametersNode* node);
    int DecodeDisconnectParameters(dispara* record, CParametersTree* tree, CParametersNode* node);
    int EncodeIntercomPagingParameters(inpgpara* record, CParametersTree* tree, CParametersNode* node);
    int DecodeIntercomPagingParameters(inpgpara* record, CParametersTree* tree, CParametersNode* node);
    int FormatDefaultPagingCode(inpgpara* record);
    int EncodeInbandSignaling(inbandsig* record, CParametersTree* tree, CParametersNode* node);
    int DecodeInbandSignaling(inbandsig* record, CParametersTree* tree, CParametersNode* node);
    int EncodeDigitTranslationTable(dgttrntbl* record, CParametersTree* tree, CParametersNode* node,
                                    CParametersTree* translationTree);
    int DecodeDigitTranslationTable(dgttrntbl* record, CParametersTree* tree, CParametersNode* node,
                                    CParametersTree* translationTree);
    int EncodeTranslationTable(dgttrntbl* record, CParametersTree* translationTree);
    int DecodeTranslationTable(dgttrntbl* record, CParametersTree* translationTree);
    int EncodeOneTrunkGroup(tgo_inf* record, CParametersTree* tree);
    int DecodeOneTrunkGroup(tgo_inf* record, CParametersTree* tree);
    // trees points at 64 consecutive trunk-group trees.
    int EncodeTrunkGroups(tgo_grp_tbl* table, _TrunkGroup* trees);
    int DecodeTrunkGroups(tgo_grp_tbl* table, _TrunkGroup* trees);

    // Members of the time-frame, class-of-service, service-group, administration,
    // default-value, mailbox and group-list codecs (they leave the section public).
#include "core/codec/encoderdecoder_records.inc"
#include "core/codec/encoderdecoder_older.inc"

protected:
    int EncodeTollSaver(tllsvr* record, CParametersTree* tree, CParametersNode* node);
    int DecodeTollSaver(tllsvr* record, CParametersTree* tree, CParametersNode* node);

    static ORV_TYPE s_OrvType;

private:
    int EncodeRoutingEntry(unsigned char* record, CParametersTree* tree, bool callerId);
    int DecodeRoutingEntry(unsigned char* record, CParametersTree* tree, bool callerId);
    int EncodeRoutingTable(unsigned char* table, const CidDidPinList& list, bool callerId);
    int DecodeRoutingTable(unsigned char* table, CidDidPinList& list, bool callerId,
                           const RoutingTreeFactory& makeTree);
    int EncodePromptLanguage(unsigned char* language, unsigned char* dtmf, CParametersNode* node);
};

// Linear scaling between a value range x0..x1 and a byte range b0..b1, where
// s value units make m steps (the level fields of the port, global and
// beep-tone parameters).
namespace codec_scale {
unsigned char TruncateToByte(long q, long tolerance = 0);
unsigned char TruncateToByte(double q, double tolerance);
unsigned char ValueToStep(long v, unsigned char b0, unsigned char b1, long x0, long x1, unsigned char m, long s);
unsigned char ValueToStep(double v, unsigned char b0, unsigned char b1, double x0, double x1, unsigned char m,
                          double s);
long StepToValue(unsigned char b, long x0, long x1, unsigned char b0, unsigned char b1, long s, unsigned char m);
double StepToValue(unsigned char b, double x0, double x1, unsigned char b0, unsigned char b1, double s,
                   unsigned char m);
template <class T>
T ByteToNumber(unsigned char b) {
    return static_cast<T>(b);
}
}  // namespace codec_scale
