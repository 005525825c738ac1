/*
 * Keeps the eight service groups of call services and the group byte of each voice port and trunk,
 * and moves them between memory, the administration table and a stream. SetDefaults, Decode or a
 * loading Serialize fills the set; the three Encode methods write it back at the offsets
 * ServiceGroupPlacesFor gives. Decode and SetDefaults fill each tree's prompt nodes from a
 * guidance table as they build it. The mailbox methods at the end share one walk,
 * ForEachInterview, that reaches the interview node of each time mode.
 */
#include "console/editors/ports/trunk_port_params.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/controls/models/text_ops.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/servicegroup.h"

namespace ports {

// The three blocks lie back to back, so each offset follows from the one before: 5640 + 8 * 192 =
// 7176 for the ports, and 7176 + 24 = 7200 for the trunks. A layout other than 20 gets the older
// places.
ServiceGroupPlaces ServiceGroupPlacesFor(unsigned char layout) {
    if (layout == 20) return {5640, 7176, 7200};
    return {52, 1588, 1612};
}

}  // namespace ports

using namespace ports;

namespace {

// Serves both as the child index of the interview node and as its radio position, so the order of
// the options in the tree must match it.
constexpr int kTrunkInterviewOption = 2;
constexpr int kAutoAttendantOption = 1;

std::string GroupName(const char* key, int number) {
    // The unit's field holds 35 bytes: cut at a whole character.
    return ::controls::CutToBytes(schema::FormatTranslatedText(key, {number}), kNameChars);
}

// Points into the image itself, not at a copy, so it is usable just as long as the image is.
const unsigned char* GuidanceTable(const _ADMIEX& admi) {
    return admi.image + vpcodec::AdmiLayoutFor(admi.version).promptSetting + 16;
}

bool SetupAllPromptNodes(_ServiceGroup& group, const unsigned char* guidance, bool keep) {
    for (const char* mode : kTimeModeNames)
        if (!SetupServiceGroupPromptNodes(group, mode, guidance, keep)) return false;
    return true;
}

void FreshTree(_ServiceGroup& group) {
    group.tree = CServiceGroupTree();
}

}  // namespace

// Looks the time mode up by name and builds each node's path from its id and the suffix of its
// index. An unknown mode or a null table is refused before any node is touched, but when the
// second prompt node is missing the first is already filled.
bool SetupServiceGroupPromptNodes(_ServiceGroup& group, const char* timeMode, const unsigned char* guidance,
                                  bool keep) {
    int mode = 0;
    while (mode < kTimeModes && std::strcmp(kTimeModeNames[mode], timeMode) != 0) ++mode;
    if (mode == kTimeModes || !guidance) return false;
    const std::string base = std::string("IDServGroup|IDCallServ|") + timeMode;
    struct Prompt {
        const char* name;
        int withMode2;
    };
    CEncoderDecoder codec;
    for (const Prompt& p : {Prompt{"|IDIncomCallServPrompt", 1}, Prompt{"|IDPromptForRotCall", 0}}) {
        const std::string path = base + p.name + TimeModeSuffix(mode);
        CParametersNode* node = group.tree.GetParameterNodeByID(path.c_str());
        if (!node || !node->GetParameterDescriptor()) return false;
        // A negative selection, even with keep set, becomes 0, because the codec takes the index
        // as unsigned.
        const int selected = keep ? std::max(0, node->GetParameterDescriptor()->GetSelectedEnum()) : 0;
        // The codec only reads the table.
        auto* table = reinterpret_cast<guidance_inf*>(const_cast<unsigned char*>(guidance));
        if (!codec.SetupLanguageNode(node, table, static_cast<unsigned>(selected), 1, p.withMode2, 0)) return false;
    }
    return true;
}

CTrunkPortParams::CTrunkPortParams() : CParameterSet(kDefaultVersion) {
    // The arrays have no initializer of their own, so this gives them their first value. The group
    // list stays empty, and GetServiceGroup returns null until the set is filled.
    ResetAssignments();
}

CTrunkPortParams::~CTrunkPortParams() {
    CTrunkPortParams::Clear();
}

void CTrunkPortParams::Clear() {
    // Drops the groups but leaves the port and trunk bytes as they are; ResetAssignments is the
    // one that clears those.
    m_groups.clear();
}

_ServiceGroup* CTrunkPortParams::GetServiceGroup(int n) const {
    return n >= 0 && n < GetServiceGroupCount() ? m_groups[static_cast<std::size_t>(n)].get() : nullptr;
}

void CTrunkPortParams::ResetAssignments() {
    // A byte fill works because each assignment is a single byte.
    std::memset(m_trunks, kNoGroup, sizeof m_trunks);
    std::memset(m_ports, kNoGroup, sizeof m_ports);
}

void CTrunkPortParams::SetDefaults() {
    Clear();
    unsigned char guidance[400];
    // With no administration table at hand, a made-up one feeds the prompt nodes: all 0xFF except
    // byte 32 of each 40-byte entry. The last write is at 40 * 9 + 32 = 392, inside the 400 bytes.
    std::memset(guidance, 0xFF, sizeof guidance);
    for (int e = 0; e < 10; ++e) guidance[40 * e + 32] = 0;
    for (int n = 1; n <= kServiceGroups; ++n) {
        auto group = std::make_unique<_ServiceGroup>();
        group->name = GroupName("IDNewMessageTrunkPortParams00", n);
        FreshTree(*group);
        SetupAllPromptNodes(*group, guidance, false);
        m_groups.push_back(std::move(group));
    }
    // Zero is the index of the first group, not "none", which is 0xFF.
    std::memset(m_ports, 0, sizeof m_ports);
    std::memset(m_trunks, kNoGroup, sizeof m_trunks);
}

int CTrunkPortParams::Decode(CEncoderDecoder* codec, _ADMIEX* admi) {
    Clear();
    if (!codec || !admi) return 0;
    const ServiceGroupPlaces at = ServiceGroupPlacesFor(admi->version);
    const unsigned char* guidance = GuidanceTable(*admi);
    for (int n = 0; n < kServiceGroups; ++n) {
        auto group = std::make_unique<_ServiceGroup>();
        FreshTree(*group);
        // The prompt entries are set up before the record is decoded into the same tree. A failure
        // here or in the record returns before the assignment blocks are read.
        if (!SetupAllPromptNodes(*group, guidance, false)) return 0;
        // The service mode starts without a choice: a stored mode none of the
        // six choices holds leaves it so, and its byte goes back unchanged.
        if (CParametersNode* root = group->tree.GetRootItem())
            if (CParametersNode* mode = root->GetFirstChild())
                if (CParameterDescriptor* d = mode->GetParameterDescriptor()) d->SetValue("");
        // The third group (n = 2) of layout 2.0 starts at 5640 + 2 * 192 = 6024.
        TServiceGroup record(admi->image + at.groups + kServiceGroupStride * static_cast<std::size_t>(n),
                             admi->version);
        if (!codec->DecodeServiceGroup(&record, &group->tree)) return 0;
        group->name = GroupName("IDTrukPortParams.cpp.ServiceGroup", n + 1);
        m_groups.push_back(std::move(group));
    }
    const bool is20 = admi->Is20();
    // Both blocks are decoded before either result is judged, so a failure in the ports doesn't
    // keep the trunks from being read.
    const int ports = is20 ? codec->DecodeSrvGroupNoForEachPort(admi->image + at.ports, m_ports)
                           : codec->DecodeSrvGroupNoForEachPort_V1(admi->image + at.ports, m_ports);
    const int trunks = is20 ? codec->DecodeSrvGroupNoForEachTrunk(admi->image + at.trunks, m_trunks)
                            : codec->DecodeSrvGroupNoForEachTrunk_V1(admi->image + at.trunks, m_trunks);
    return ports && trunks ? 1 : 0;
}

int CTrunkPortParams::EncodeServiceGroups(CEncoderDecoder* codec, _ADMIEX* admi) const {
    if (!codec || !admi) return 0;
    const ServiceGroupPlaces at = ServiceGroupPlacesFor(admi->version);
    // A set with fewer than eight groups still succeeds: with three groups, the first three
    // records are written and the other five stay as the table had them.
    for (int n = 0; n < kServiceGroups && n < GetServiceGroupCount(); ++n) {
        TServiceGroup record(admi->image + at.groups + kServiceGroupStride * static_cast<std::size_t>(n),
                             admi->version);
        if (!codec->EncodeServiceGroup(&record, &m_groups[static_cast<std::size_t>(n)]->tree)) return 0;
    }
    return 1;
}

int CTrunkPortParams::EncodePortGroups(CEncoderDecoder* codec, _ADMIEX* admi) const {
    if (!codec || !admi) return 0;
    unsigned char ports[kPorts];
    // The codec gets a local copy, so m_ports keeps its bytes whatever the codec does with its
    // buffer.
    std::memcpy(ports, m_ports, sizeof ports);
    unsigned char* at = admi->image + ServiceGroupPlacesFor(admi->version).ports;
    return admi->Is20() ? codec->EncodeSrvGroupNoForEachPort(at, ports)
                        : codec->EncodeSrvGroupNoForEachPort_V1(at, ports);
}

int CTrunkPortParams::EncodeTrunkGroups(CEncoderDecoder* codec, _ADMIEX* admi) const {
    if (!codec || !admi) return 0;
    unsigned char trunks[kTrunks];
    std::memcpy(trunks, m_trunks, sizeof trunks);
    unsigned char* at = admi->image + ServiceGroupPlacesFor(admi->version).trunks;
    return admi->Is20() ? codec->EncodeSrvGroupNoForEachTrunk(at, trunks)
                        : codec->EncodeSrvGroupNoForEachTrunk_V1(at, trunks);
}

void CTrunkPortParams::SetPortGroup(int port, unsigned char group) {
    if (port >= 0 && port < kPorts) m_ports[port] = group;
}

void CTrunkPortParams::SetTrunkGroup(int trunk, unsigned char group) {
    if (trunk >= 0 && trunk < kTrunks) m_trunks[trunk] = group;
}

void CTrunkPortParams::SetPortGroupRange(int first, int last, unsigned char group) {
    // Both ends are included and clipped to the array: -3 to 2 sets ports 0 to 2, 20 to 30 sets 20
    // to 23, and a first above last sets none. The group value itself is stored unchecked.
    for (int p = std::max(first, 0); p <= last && p < kPorts; ++p) m_ports[p] = group;
}

void CTrunkPortParams::SetTrunkGroupRange(int first, int last, unsigned char group) {
    for (int t = std::max(first, 0); t <= last && t < kTrunks; ++t) m_trunks[t] = group;
}

int CTrunkPortParams::Serialize(IStream* stream, int save) {
    // The base class's part comes first in both directions; the reads below must keep the order of
    // the writes.
    if (!CParameterSet::Serialize(stream, save)) return 0;
    CMemoryStream s(stream);
    try {
        if (save) {
            s.WriteInt(GetServiceGroupCount());
            for (const auto& group : m_groups) {
                if (!group->tree.Save(stream)) return 0;
                s.WriteString(group->name);
            }
            if (s.Write(m_ports, kPorts) != kPorts || s.Write(m_trunks, kTrunks) != kTrunks) return 0;
            return 1;
        }
        int32_t count = 0;
        s.ReadInt(count);
        // Checked before any group is built, so a damaged count can't drive the loop; 0 is
        // accepted.
        if (count < 0 || count > kServiceGroups) return 0;
        for (int32_t n = 0; n < count; ++n) {
            auto group = std::make_unique<_ServiceGroup>();
            if (!group->tree.Load(stream)) return 0;
            s.ReadString(group->name);
            group->name = ::controls::CutToBytes(group->name, kNameChars);
            m_groups.push_back(std::move(group));
        }
        // Read into locals first: a short read returns 0 with the old assignments intact, though
        // the groups loaded so far remain.
        unsigned char ports[kPorts], trunks[kTrunks];
        if (s.Read(ports, kPorts) != kPorts || s.Read(trunks, kTrunks) != kTrunks) return 0;
        std::memcpy(m_ports, ports, kPorts);
        std::memcpy(m_trunks, trunks, kTrunks);
        return 1;
    } catch (...) {
        return 0;
    }
}

bool CTrunkPortParams::Assign(const CTrunkPortParams& other) {
    CMemoryStream stream(true);
    // Serialize isn't const because it also loads. When saving the source fails, this set hasn't
    // been touched yet.
    if (!const_cast<CTrunkPortParams&>(other).Serialize(stream.GetStream(), 1)) return false;
    // Writing leaves the position at the end, so loading has to start from the beginning again.
    stream.SeekToBegin();
    if (Serialize(stream.GetStream(), 0)) return true;
    Clear();
    return false;
}

namespace {

// Calls step(interview node, first option node, tree) for the four time
// modes of every group; -1 at the first missing group or node, else the
// number of groups for which a step returned true.
template <class Step>
int ForEachInterview(const std::vector<std::unique_ptr<_ServiceGroup>>& groups, Step step) {
    int changed = 0;
    // Expects all eight groups, so a shorter list gives -1. Changes the step made before that
    // point are not undone.
    for (int n = 0; n < kServiceGroups; ++n) {
        if (n >= static_cast<int>(groups.size())) return -1;
        CParametersTree& tree = groups[static_cast<std::size_t>(n)]->tree;
        CParametersNode* mode = tree.GetParameterNodeByID("IDServGroup|IDCallServ|IDCallServForDay");
        bool groupChanged = false;
        for (int t = 0; t < kTimeModes; ++t) {
            // Tested at the top of the loop, so having no sibling after the fourth mode is no
            // error.
            if (!mode) return -1;
            CParametersNode* incoming = tree.GetChild(mode, 1);
            CParametersNode* interview = incoming ? tree.GetChild(incoming, kTrunkInterviewOption) : nullptr;
            if (!interview || !interview->GetParameterDescriptor()) return -1;
            if (step(tree, *interview, tree.GetChildItem(incoming))) groupChanged = true;
            mode = tree.GetNextSiblingItem(mode);
        }
        // A group counts once, even when several of its time modes changed.
        if (groupChanged) ++changed;
    }
    return changed;
}

}  // namespace

int CTrunkPortParams::RemoveDeletedMailboxes(const std::vector<uint32_t>& numbers) {
    return ForEachInterview(m_groups, [&](CParametersTree& tree, CParametersNode& interview, CParametersNode* first) {
        CParameterDescriptor* d = interview.GetParameterDescriptor();
        const std::string text = d->GetValueAsString().str();
        // An empty value would convert to 0 and could match a 0 in the list.
        if (text.empty()) return false;
        // Compared as numbers, so leading zeros don't matter: "0205" matches 205.
        const uint32_t number = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) return false;
        d->SetValue("");
        int position = -1;
        tree.GetRadioCheck(first, &position);
        // The choice moves only if the interview was the selected option; another selection stays,
        // although the mailbox is emptied all the same.
        if (position == kTrunkInterviewOption) tree.SetRadioCheck(first, kAutoAttendantOption);
        return true;
    });
}

int CTrunkPortParams::ExtendMailboxDigits(int newLength, const char* messageManager, const char* systemManager) {
    return ForEachInterview(m_groups, [&](CParametersTree&, CParametersNode& interview, CParametersNode*) {
        CParameterDescriptor* d = interview.GetParameterDescriptor();
        std::string text = d->GetValueAsString().str();
        // Changes the text in place; on false the node keeps its value and doesn't count as
        // changed.
        if (!schema::ExtendNumberDigits(text, newLength, messageManager, systemManager)) return false;
        d->SetValue(text);
        return true;
    });
}
