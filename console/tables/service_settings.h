// The unit's service settings as the console holds them (table group 3): the
// service tree (automated attendant, rotary telephone, name entry, toll
// saver), caller-ID/DID/PIN routing, holidays, and the raw custom-service
// and outside-number tables.
//
// Stream form (version 101): the routing, the holidays, the service tree, the
// 18,800 custom-service bytes, the 2,048 outside-number bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "console/tables/call_routing.h"
#include "console/tables/holidays.h"
#include "console/tables/custom_service_refs.h"
#include "core/codec/records.h"
#include "outside/templates/paramtree.h"
#include "outside/templates/serializable.h"

class CEncoderDecoder;
class CMailboxList;

namespace services {
inline constexpr int32_t kStreamVersion = 101;
inline constexpr int kOutsideNumbersSize = 2048;
// Where the holiday records lie in the administration table of a layout; 0
// when the layout's table has no place known for them.
std::size_t HolidayRecordsOffset(unsigned char layoutCode);
}  // namespace services

class CServiceSettings : public CSerializableObject {
public:
    CServiceSettings();
    ~CServiceSettings() override = default;

    virtual void Clear();
    bool Serialize(IStream* stream, bool store) override;
    // Throws the int -1 when the copy fails.
    void Assign(const CServiceSettings& other);

    // The service tree and the holidays from the administration table.
    int DecodeTree(CEncoderDecoder* codec, _ADMIEX* admi);
    // The service tree alone from the administration table; the routing,
    // the holidays and the custom-service and outside-number tables stay as
    // they are (a new PBX's defaults touch the tree's records only). On a
    // failure the tree stays as it was too.
    int DecodeServiceTree(CEncoderDecoder* codec, _ADMIEX* admi);
    int EncodeTree(CEncoderDecoder* codec, _ADMIEX* admi);
    // The service tree into its four records (automated attendant, rotary
    // telephone, name entry, toll saver) wherever the caller keeps them; the
    // codec's result.
    int EncodeServiceRecords(CEncoderDecoder* codec, TAutomatedAttendant attendant, rottel* rotary, nment* nameEntry,
                             tllsvr* tollSaver);

    // Operator mailboxes that name deleted mailboxes become empty; returns
    // how many, or -1 when the tree lacks a node.
    int RemoveMissingMailboxes(const std::vector<uint32_t>& numbers);
    // Lengthens the operator mailboxes and the rotary "Mbx" targets; returns
    // how many changed, or -1 when the tree lacks a node.
    int ExtendMailboxDigits(int newLength, const char* messageManager = nullptr, const char* systemManager = nullptr);

    CParametersTree& GetTree() { return m_tree; }
    CCallRouting& GetCallRouting() { return m_routing; }
    CHolidaySettings& GetHolidays() { return m_holidays; }
    unsigned char* GetCustomServiceTable() { return m_customServices; }
    unsigned char* GetOutsideNumberTable() { return m_outsideNumbers; }

private:
    CParametersTree m_tree;
    CCallRouting m_routing;
    CHolidaySettings m_holidays;
    unsigned char m_customServices[customservice::kTableSize];
    unsigned char m_outsideNumbers[services::kOutsideNumbersSize];
};

// The custom-service table of a service-settings object; the outside-number
// table's address goes to `outsideNumbers` when given.
unsigned char* GetCustomServiceTableBuffers(CServiceSettings& settings, unsigned char** outsideNumbers);

// Applying deleted mailboxes: in one pass over every place that names a
// mailbox, the mailboxes' lists, custom services and forwarding, the routing,
// the holidays, the operators and the custom-service table. 0, or -1 when a
// tree lacks a node it walks (the places done before keep their changes).
int RemoveDeletedMailboxReferences(CMailboxList& mailboxes, CServiceSettings& settings,
                                   const std::vector<uint32_t>& numbers);
// Lengthening the unit's mailbox numbers in every place that holds one.
int ExtendAllMailboxNumbers(CMailboxList& mailboxes, CServiceSettings& settings, int newLength,
                            const std::string& messageManager = {}, const std::string& systemManager = {});
