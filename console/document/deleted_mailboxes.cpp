/*
 * Clears deleted mailbox numbers out of the document's tables and keeps account of the changes as
 * dirty bits. The purge notes the dirty marks already set, runs the installed port and trunk step,
 * then cleans the service settings and the system parameters. The record it returns feeds both the
 * text for the user and the write to the unit. The write needs that same record, because it puts
 * the earlier marks back from it.
 */
#include "console/document/deleted_mailboxes.h"

#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/custom_service_refs.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace radurad {
namespace {

// A function-local static is built on first use, so the step can be installed even while other
// static objects are still being constructed.
PortTrunkMailboxRemover& PortTrunkRemover() {
    static PortTrunkMailboxRemover step;
    return step;
}

// Compares by value, so "0012" matches 12. Empty text is turned away first because strtoul would
// make it 0.
bool Deleted(const std::string& text, const std::vector<uint32_t>& numbers) {
    if (text.empty()) return false;
    const uint32_t number = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// Each table reports its own change, and the bits returned cover just the parts that lost a
// number, so a later write can be limited to them.
uint32_t PurgeServiceSettings(CServiceSettings& settings, const std::vector<uint32_t>& numbers,
                              std::vector<ClearedCustomServiceReference>& cleared) {
    uint32_t bits = 0;
    // The count does not tell which of the three routing tables changed, so all three are marked.
    if (settings.GetCallRouting().RemoveMissingMailboxes(numbers) > 0)
        bits |= dirty3::kCallerIdRouting | dirty3::kDidRouting | dirty3::kPinRouting;
    if (settings.GetHolidays().RemoveMissingMailboxes(numbers) > 0) bits |= dirty3::kHolidays;
    if (settings.RemoveMissingMailboxes(numbers) > 0) bits |= dirty3::kServiceTree;
    unsigned char* table = settings.GetCustomServiceTable();
    // The custom services are a raw byte table edited in place. Comparing it with a copy taken
    // beforehand finds a change without relying on the list of cleared operations.
    std::vector<unsigned char> before(table, table + customservice::kTableSize);
    PurgeCustomServiceReferences(table, numbers, &cleared);
    if (std::memcmp(before.data(), table, before.size()) != 0) bits |= dirty3::kCustomServices;
    return bits;
}

uint32_t PurgeSystemParameters(CSystemParameters& system, const std::vector<uint32_t>& numbers) {
    uint32_t bits = 0;
    // The lookup may find no such parameter, in which case the fax manager is passed over.
    if (CParameterDescriptor* fax = system.GetMainTree().GetParameterDescriptorByID("IDFaxMgmt|IDFaxManagerMbxNo")) {
        if (Deleted(fax->GetValueAsString().str(), numbers)) {
            fax->SetValue(CVariant(""));
            bits |= dirty4::kSystemKeys;
        }
    }
    // Runs from the last group down, since deleting group g shifts those behind it and would make
    // a rising index skip one. The member loop does the same for RemoveAt.
    for (int g = system.GetMailboxGroupCount() - 1; g >= 0; --g) {
        CSystemGroup* group = system.GetMailboxGroup(g);
        if (!group) continue;
        bool removed = false;
        for (int m = group->members.GetCount() - 1; m >= 0; --m) {
            CMemberRecord* record = group->members.GetAt(m);
            if (!record || !Deleted(record->mailboxNumber, numbers)) continue;
            // The slot and mark are read from the record, so this must come before RemoveAt takes
            // it out of the list.
            if (!record->mark) system.RecordRemovedMailboxGroupMember(group->value1, record->slot);
            group->members.RemoveAt(m);
            removed = true;
        }
        if (!removed) continue;
        bits |= dirty4::kMailboxGroups;
        // A group left without members goes from the unit too: the table is
        // written over the image as read, so a group only left out of the
        // list would keep its old entry there while the count no longer
        // counts it, and the unit would hold a group with no members.
        if (group->members.GetCount() == 0) system.DeleteMailboxGroup(g);
    }
    return bits;
}

}  // namespace

void SetPortTrunkMailboxRemover(PortTrunkMailboxRemover step) {
    PortTrunkRemover() = std::move(step);
}

PurgedGroups PurgeDeletedMailboxReferences(CRaduradDoc& doc, const std::vector<uint32_t>& numbers) {
    PurgedGroups purged;
    if (numbers.empty()) return purged;
    // Taken before anything is purged, so that marks set by other edits can be told from the
    // purge's own. The loop relies on the three group numbers being consecutive.
    for (int g = 0; g < 3; ++g) purged.earlier[g] = doc.GroupDirty(group::kPortTrunkServices + g);
    // The step's count is reduced to one bit: 3 changed service groups give 1, while 0 or -1
    // leaves the group unmarked.
    if (const PortTrunkMailboxRemover& step = PortTrunkRemover(); step && step(doc, numbers) > 0) purged.portTrunk = 1;
    // On line a table not read yet is read now; off line it is decoded from
    // the document's images (a document whose images do not decode has
    // nothing of that table to clean, and says nothing).
    auto available = [&](int g) {
        if (doc.GroupRead(g)) return true;
        if (doc.ConnectionState() == 0) return doc.EnsureGroupRead(g);
        return CGroupOperations(doc).DecodeGroupFromImages(g);
    };
    // A table that cannot be made available is skipped and its bits stay 0; the other one is still
    // cleaned.
    if (available(group::kServiceSettings))
        purged.services = PurgeServiceSettings(doc.Groups().ServiceSettings(), numbers, purged.customServices);
    if (available(group::kSystemParameters) && doc.Sets().Decoded() && doc.Sets().System())
        purged.system = PurgeSystemParameters(*doc.Sets().System(), numbers);
    if (purged.portTrunk) doc.MarkGroupDirty(group::kPortTrunkServices, purged.portTrunk);
    if (purged.services) doc.MarkGroupDirty(group::kServiceSettings, purged.services);
    if (purged.system) doc.MarkGroupDirty(group::kSystemParameters, purged.system);
    return purged;
}

// Mailbox fields come first, then custom-service operations, then one line per changed area. The
// three routing bits share a line because the purge sets them together.
std::string DescribePurge(const PurgedGroups& purged, const std::vector<ClearedMailboxReference>& mailboxes) {
    if (!purged.Any() && mailboxes.empty()) return {};
    std::string text = schema::GetTranslatedText("IDMsgDeletedMailboxRefsCleared");
    auto line = [&](const std::string& place) { text += "\n- " + place; };
    for (const ClearedMailboxReference& r : mailboxes) line(DescribeClearedMailboxReference(r));
    for (const ClearedCustomServiceReference& r : purged.customServices) line(DescribeClearedReference(r));
    if (purged.services & (dirty3::kCallerIdRouting | dirty3::kDidRouting | dirty3::kPinRouting))
        line(schema::GetTranslatedText("IDMsgDeletedMailboxRefsRouting"));
    if (purged.services & dirty3::kHolidays) line(schema::GetTranslatedText("IDMsgDeletedMailboxRefsHolidays"));
    if (purged.services & dirty3::kServiceTree) line(schema::GetTranslatedText("IDMsgDeletedMailboxRefsServiceTree"));
    if (purged.system & dirty4::kMailboxGroups) line(schema::GetTranslatedText("IDMsgDeletedMailboxRefsGroups"));
    if (purged.system & dirty4::kSystemKeys) line(schema::GetTranslatedText("IDMsgDeletedMailboxRefsFaxManager"));
    if (purged.portTrunk) line(schema::GetTranslatedText("IDMsgDeletedMailboxRefsPortTrunk"));
    return text;
}

// Groups are written one by one, and a failure does not stop the later ones; it only turns the
// result false.
bool WritePurgedGroups(CRaduradDoc& doc, const PurgedGroups& purged) {
    bool ok = true;
    const uint32_t purgedBits[3] = {purged.portTrunk, purged.services, purged.system};
    for (int g = 0; g < 3; ++g) {
        const int group = group::kPortTrunkServices + g;
        if (!purgedBits[g]) continue;
        // Only the purged parts go now; the marks other edits had set stay
        // for their own apply (their pages hold those edits).
        doc.SetGroupDirty(group, purgedBits[g]);
        const bool written = doc.WriteChangedGroup(group) == 1;
        // Runs after a failed write too. With purge bits 2 and earlier marks 4, the write sees 2
        // alone and 4 is marked again afterwards.
        doc.MarkGroupDirty(group, purged.earlier[g]);
        if (!written) ok = false;
    }
    return ok;
}

}  // namespace radurad
