// The port and trunk call services (table group 2): eight service groups,
// each a name and a service-group tree, and the service-group index of each
// of the 24 voice ports and 64 trunks (0-based; 0xFF: none).
//
// In the administration table the groups are key 3 (8 records, 192 bytes
// apart), the port assignments key 4 (24 bytes) and the trunk assignments
// key 5 (64 bytes); ServiceGroupPlaces gives where a layout keeps them.
//
// Stream form (version 101): the group count, per group its tree and its
// name (32-bit length and bytes), the 24 port bytes, the 64 trunk bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/editors/ports/port_trees.h"
#include "core/codec/records.h"
#include "outside/templates/paramset.h"
#include "outside/templates/paramtree.h"

class CEncoderDecoder;

namespace ports {

inline constexpr int kServiceGroups = 8;
inline constexpr int kPorts = 24;
inline constexpr int kTrunks = 64;
inline constexpr unsigned char kNoGroup = 0xFF;
inline constexpr std::size_t kServiceGroupStride = 192;
inline constexpr std::size_t kNameChars = 35;

struct ServiceGroupPlaces {
    std::size_t groups, ports, trunks;
};
// Layouts 1.0 and 1.1 keep table group 2 at 52, 1588 and 1612; layout 2.0
// after the port records, at 5640, 7176 and 7200.
ServiceGroupPlaces ServiceGroupPlacesFor(unsigned char layout);

}  // namespace ports

struct _ServiceGroup {
    std::string name;  // at most 35 characters
    CParametersTree tree;
};

// Fills the two prompt nodes of one time mode (its id name, e.g.
// "IDCallServForNight") with the prompt languages of the guidance table (400
// bytes). keep: keep each node's selection, else select the first entry.
// False when a prompt node is missing.
bool SetupServiceGroupPromptNodes(_ServiceGroup& group, const char* timeMode, const unsigned char* guidance, bool keep);

class CTrunkPortParams : public CParameterSet {
public:
    CTrunkPortParams();
    ~CTrunkPortParams() override;
    CTrunkPortParams(const CTrunkPortParams&) = delete;
    CTrunkPortParams& operator=(const CTrunkPortParams&) = delete;

    void Clear() override;
    int Serialize(IStream* stream, int save) override;
    // A copy through the stream form; false (this set then empty) on failure.
    bool Assign(const CTrunkPortParams& other);

    _ServiceGroup* GetServiceGroup(int n) const;
    int GetServiceGroupCount() const { return static_cast<int>(m_groups.size()); }

    // Eight groups named "Service group n", fresh trees; every port in the
    // first group, no trunk in any.
    void SetDefaults();
    // 1 when the eight groups and both assignment blocks were read; 0 else
    // (the groups decoded before a failing one stay).
    int Decode(CEncoderDecoder* codec, _ADMIEX* admi);
    // Write the groups that exist / the assignments into the table; 0 at the
    // first record the codec refuses (records before it are written).
    int EncodeServiceGroups(CEncoderDecoder* codec, _ADMIEX* admi) const;
    int EncodePortGroups(CEncoderDecoder* codec, _ADMIEX* admi) const;
    int EncodeTrunkGroups(CEncoderDecoder* codec, _ADMIEX* admi) const;

    // Indexes are 0-based; a port or trunk out of range is ignored.
    void SetPortGroup(int port, unsigned char group);
    void SetTrunkGroup(int trunk, unsigned char group);
    void SetPortGroupRange(int first, int last, unsigned char group);
    void SetTrunkGroupRange(int first, int last, unsigned char group);
    void ResetAssignments();
    unsigned char GetPortGroup(int port) const {
        return port >= 0 && port < ports::kPorts ? m_ports[port] : ports::kNoGroup;
    }
    unsigned char GetTrunkGroup(int trunk) const {
        return trunk >= 0 && trunk < ports::kTrunks ? m_trunks[trunk] : ports::kNoGroup;
    }

    // Interview mailboxes that name deleted mailboxes become empty (and the
    // automated attendant is selected where the interview was); returns the
    // number of groups changed, or -1 at the first missing group or node.
    int RemoveDeletedMailboxes(const std::vector<uint32_t>& numbers);
    // Lengthens the interview mailboxes; the number of groups changed, or -1.
    // An interview that names the message manager (the system manager) takes
    // the nines-and-eight (all-nines) form of the new length, as the manager
    // mailboxes themselves do.
    int ExtendMailboxDigits(int newLength, const char* messageManager = nullptr, const char* systemManager = nullptr);

private:
    std::vector<std::unique_ptr<_ServiceGroup>> m_groups;
    unsigned char m_trunks[ports::kTrunks];
    unsigned char m_ports[ports::kPorts];
};
