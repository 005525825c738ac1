#include "console/tables/service_settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/tables/mailbox_list.h"
#include "console/tables/service_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"

namespace services {
std::size_t HolidayRecordsOffset(unsigned char layoutCode) {
    if (layoutCode == 20) return holidays::kRecordsOffset20;
    return layoutCode == 10 || layoutCode == 11 ? holidays::kRecordsOffset1x : 0;
}
}  // namespace services

namespace {

// Reads the leading digits and stops at the first other character: "998" gives 998, "12a4" gives
// 12 and an empty text gives 0. The value is capped at 0xFFFFFFFF after every digit, so the 64-bit
// product cannot overflow and an overlong number stays at the cap instead of wrapping.
uint32_t NumberOf(const std::string& text) {
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<uint32_t>(value);
}

// The twelve operator mailbox nodes; false when the tree lacks one.
bool OperatorMailboxes(CParametersTree& tree, std::vector<CParametersNode*>& out) {
    // Starts at the day service and steps through its siblings, four services with three operators
    // each. The mailbox is child 1 of an operator, after the extension at child 0. On false, out
    // may already hold some nodes, so callers must not use it.
    CParametersNode* service = tree.GetParameterNodeByID("IDAutAttendant|IDOperatorService|IDOperatorServDay");
    for (int t = 0; t < 4; ++t, service = service ? tree.GetNextSiblingItem(service) : nullptr) {
        if (!service) return false;
        CParametersNode* op = tree.GetChildItem(service);
        for (int n = 0; n < 3; ++n, op = op ? tree.GetNextSiblingItem(op) : nullptr) {
            CParametersNode* mailbox = op ? tree.GetChild(op, 1) : nullptr;
            if (!mailbox || !mailbox->GetParameterDescriptor()) return false;
            out.push_back(mailbox);
        }
    }
    return true;
}

// The node must have a descriptor, which is used unchecked here. The value is written back only
// when ExtendNumberDigits reports true, and that result is what the callers count.
bool ExtendNode(CParametersNode* node, int length, const char* special1, const char* special2) {
    std::string text = node->GetParameterDescriptor()->GetValueAsString().str();
    if (!schema::ExtendNumberDigits(text, length, special1, special2)) return false;
    node->GetParameterDescriptor()->SetValue(text);
    return true;
}

}  // namespace

CServiceSettings::CServiceSettings() : CSerializableObject(services::kStreamVersion) {
    m_tree = CServiceSettingsTree();
    std::memset(m_customServices, 0xFF, sizeof m_customServices);
    std::memset(m_outsideNumbers, 0xFF, sizeof m_outsideNumbers);
}

void CServiceSettings::Clear() {
    m_tree = CServiceSettingsTree();
    m_routing.Clear(1);
    m_holidays.Clear();
    std::memset(m_customServices, 0xFF, sizeof m_customServices);
}

// Save and load must keep the same order: routing, holidays, tree, then the two raw tables. A load
// clears the settings before reading, so a failure partway leaves a mixture of defaults and loaded
// parts. A short read or write of a raw table counts as failure, and a thrown int is turned into
// false.
bool CServiceSettings::Serialize(IStream* stream, bool store) {
    if (!CSerializableObject::Serialize(stream, store)) return false;
    if (!store) Clear();
    CMemoryStream s(stream);
    try {
        if (store) {
            if (!m_routing.Save(stream) || !m_holidays.Save(stream) || !m_tree.Save(stream)) return false;
            return s.Write(m_customServices, sizeof m_customServices) == sizeof m_customServices &&
                   s.Write(m_outsideNumbers, sizeof m_outsideNumbers) == sizeof m_outsideNumbers;
        }
        if (!m_routing.Load(stream) || !m_holidays.Load(stream) || !m_tree.Load(stream)) return false;
        return s.Read(m_customServices, sizeof m_customServices) == sizeof m_customServices &&
               s.Read(m_outsideNumbers, sizeof m_outsideNumbers) == sizeof m_outsideNumbers;
    } catch (int) {
        return false;
    }
}

// Copies by saving the other object to a memory stream and loading it back, so whatever Serialize
// covers is copied. The rewind is needed because saving leaves the position at the end. If saving
// fails this object is untouched; if loading fails it may be partly changed.
void CServiceSettings::Assign(const CServiceSettings& other) {
    if (&other == this) return;
    CMemoryStream s(true);
    if (s.IsNull() || !const_cast<CServiceSettings&>(other).Save(s.GetStream())) throw -1;
    s.SeekToBegin();
    if (!Load(s.GetStream())) throw -1;
}

int CServiceSettings::DecodeTree(CEncoderDecoder* codec, _ADMIEX* admi) {
    // Clearing comes before the argument check, so even a null codec or table leaves the settings
    // reset, unlike in DecodeServiceTree.
    Clear();
    if (!codec || !admi) return 0;
    if (codec->DecodeServiceSettingsParametersTree(admi, &m_tree) != 1) return 0;
    const std::size_t offset = services::HolidayRecordsOffset(admi->version);
    // A layout with no known holiday position still counts as success; the holidays then stay
    // cleared.
    if (offset == 0) return 1;
    return m_holidays.Decode(codec, admi->image + offset, admi->version);
}

int CServiceSettings::DecodeServiceTree(CEncoderDecoder* codec, _ADMIEX* admi) {
    if (!codec || !admi) return 0;
    // A fresh tree: a record without alternate extensions leaves the list
    // of the tree it is decoded into as it was.
    CParametersTree tree = CServiceSettingsTree();
    if (codec->DecodeServiceSettingsParametersTree(admi, &tree) != 1) return 0;
    // Replaced only after a successful decode, so a failure keeps the old tree.
    m_tree = tree;
    return 1;
}

int CServiceSettings::EncodeTree(CEncoderDecoder* codec, _ADMIEX* admi) {
    if (!codec || !admi) return 0;
    return codec->EncodeServiceSettingsParametersTree(admi, &m_tree);
}

int CServiceSettings::EncodeServiceRecords(CEncoderDecoder* codec, TAutomatedAttendant attendant, rottel* rotary,
                                           nment* nameEntry, tllsvr* tollSaver) {
    if (!codec || !rotary || !nameEntry || !tollSaver) return 0;
    return codec->EncodeServiceSettingsParametersTree(attendant, rotary, nameEntry, tollSaver, &m_tree);
}

// The numbers are those of the deleted mailboxes, so a node is skipped when its number is not
// found in the list. With 998 in the list, an operator set to 998 is emptied and one set to 101
// stays.
int CServiceSettings::RemoveMissingMailboxes(const std::vector<uint32_t>& numbers) {
    std::vector<CParametersNode*> mailboxes;
    if (!OperatorMailboxes(m_tree, mailboxes)) return -1;
    int emptied = 0;
    for (CParametersNode* node : mailboxes) {
        const uint32_t number = NumberOf(node->GetParameterDescriptor()->GetValueAsString().str());
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) continue;
        node->GetParameterDescriptor()->SetValue("");
        ++emptied;
    }
    return emptied;
}

int CServiceSettings::ExtendMailboxDigits(int newLength, const char* messageManager, const char* systemManager) {
    std::vector<CParametersNode*> mailboxes;
    if (!OperatorMailboxes(m_tree, mailboxes)) return -1;
    int changed = 0;
    for (CParametersNode* node : mailboxes)
        if (ExtendNode(node, newLength, messageManager, systemManager)) ++changed;
    CParametersNode* group = m_tree.GetParameterNodeByID("IDRotTelService|IDRotTelCallCovDayServ");
    for (int g = 0; g < 4; ++g, group = group ? m_tree.GetNextSiblingItem(group) : nullptr) {
        CParametersNode* first = group ? m_tree.GetChildItem(group) : nullptr;
        if (!first) return -1;
        int position = -1;
        CParametersNode* on = m_tree.GetRadioCheck(first, &position);
        if (!on) return -1;
        // Position 2 is the "Mbx" option, after G.D.M. at 0 and Operator at 1. A group set to
        // another option is left alone, because its selected value is not a mailbox number.
        if (position == 2 && on->GetParameterDescriptor() && ExtendNode(on, newLength, messageManager, systemManager))
            ++changed;
    }
    return changed;
}

unsigned char* GetCustomServiceTableBuffers(CServiceSettings& settings, unsigned char** outsideNumbers) {
    if (outsideNumbers) *outsideNumbers = settings.GetOutsideNumberTable();
    return settings.GetCustomServiceTable();
}

// The list reports success as 0, while the other steps return a count and signal failure with a
// negative value, hence the two kinds of test. The custom-service table comes last and is reached
// only when the steps before it succeeded.
int RemoveDeletedMailboxReferences(CMailboxList& mailboxes, CServiceSettings& settings,
                                   const std::vector<uint32_t>& numbers) {
    if (mailboxes.PurgeDeletedNumbers(numbers) != 0) return -1;
    if (settings.GetCallRouting().RemoveMissingMailboxes(numbers) < 0) return -1;
    if (settings.GetHolidays().RemoveMissingMailboxes(numbers) < 0) return -1;
    if (settings.RemoveMissingMailboxes(numbers) < 0) return -1;
    PurgeCustomServiceReferences(settings.GetCustomServiceTable(), numbers);
    return 0;
}

int ExtendAllMailboxNumbers(CMailboxList& mailboxes, CServiceSettings& settings, int newLength,
                            const std::string& messageManager, const std::string& systemManager) {
    // An empty special number is passed on as a null pointer. The pointers borrow from the string
    // arguments, which outlive the calls below.
    const char* first = messageManager.empty() ? nullptr : messageManager.c_str();
    const char* second = systemManager.empty() ? nullptr : systemManager.c_str();
    if (mailboxes.ExtendReferencedNumbers(newLength, messageManager, systemManager) != 0) return -1;
    if (settings.ExtendMailboxDigits(newLength, first, second) < 0) return -1;
    if (settings.GetCallRouting().ExtendMailboxDigits(newLength, first, second) < 0) return -1;
    if (settings.GetHolidays().ExtendMailboxDigits(newLength, first, second) < 0) return -1;
    ExtendCustomServiceMailboxDigits(settings.GetCustomServiceTable(), newLength, first, second);
    return 0;
}
