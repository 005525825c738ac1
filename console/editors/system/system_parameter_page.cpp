/*
 * Keeps a working copy of the system parameters, checks the user's edits and puts them back into
 * the document. ActivatePage fills the copy once; ApplyPageData checks it, assigns it to the
 * target set and then carries the consequences of a new PBX to other pages, the unit and the
 * mailboxes. A new PBX type or integration mode does not wait for that: ApplyPbxDefaults writes
 * straight into the document, so BeforePbxChange has to come first and save a snapshot, from which
 * ConfirmClosePage rolls back. The quick setup adapter near the end drives the same page object
 * without widgets.
 */
#include "console/editors/system/system_parameter_page.h"

#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/schema/validate_params.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/common/message_box.h"
#include "console/document/paths.h"
#include "console/shell/quick_setup_wizard.h"
#include "core/codec/orvtables.h"
#include "platform/files.h"
#include "console/common/messages.h"
#include "console/schema/schema_text.h"
#include "console/editors/services/relative_parameters.h"
#include "console/document/imagefile.h"
#include "console/text/text_format.h"
#include "console/document/validation_host.h"
#include "console/tables/mailbox_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace syspages {
namespace {

using schema::GetTranslatedText;

// The morning item alone has a path: CheckDailyHours reaches the afternoon and the evening as its
// next two siblings, so the order of these items in the tree matters.
constexpr const char* kMorningPath = "IDTimeSetting|IDDailyHoursSetting|IDMorningHours";
constexpr const char* kEmailOnPath = "IDEmailIntegration|IDEmailIntegration1";
constexpr const char* kEmailAddressPath = "IDEmailIntegration|IDSEmAddress";
constexpr const char* kEmailLengthPath = "IDEmailIntegration|IDSEmMaxMessLen";
constexpr const char* kPbxTypePath = "IDPBXParams|IDPBXEnv|IDPBXType";
constexpr const char* kIntegrationModePath = "IDPBXParams|IDPBXEnv|IDIntegrationMode";
// Looked up inside each trunk group's own tree, so the one path serves whichever group
// ApplyTrunkDefaults is working on.
constexpr const char* kOutsideLineAccessPath = "IDTrunkGroup1|IDToOutLineAccSeqCID";
// Bytes per trunk group in the trunk section: the record with index 2 starts at byte 40.
constexpr size_t kTrunkRecordSize = 20;
// The enumeration ids of the integration modes' names.
constexpr int32_t kFirstModeEnumId = 136;
// Inclusive: FillIntegrationModes tries the ids 136, 137, 138 and 139.
constexpr int32_t kLastModeEnumId = 139;

// Minutes after midnight of an "hh:mm" text (a 12-hour text with AM/PM is
// read too); -1 when it is no time.
int Minutes(const std::string& text) {
    int h = 0, m = 0;
    char half[3] = {};
    // The suffix is optional, so two converted fields are enough; "%2s" stores at most two
    // characters and the terminator, which just fills the buffer.
    const int n = std::sscanf(text.c_str(), "%d:%d %2s", &h, &m, half);
    if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59) return -1;
    const std::string suffix(half);
    // Noon and midnight need the special handling: "12:00 PM" gives 12 % 12 + 12 = 12, so 720
    // minutes, and "12:30 AM" becomes hour 0, so 30 minutes. "1:05 PM" gives 13 * 60 + 5 = 785.
    if (suffix == "PM" || suffix == "pm") h = h % 12 + 12;
    if ((suffix == "AM" || suffix == "am") && h == 12) h = 0;
    return h * 60 + m;
}

// Matches the name exactly against the PBX table. An unknown name also returns 0, so a caller that
// must tell "unknown" from an id passes `found`.
int PbxTypeId(const std::string& name, bool* found = nullptr) {
    for (const _PBX_TYPE_CELL& row : g_PBXTypeTable)
        if (name == row.name) {
            if (found) *found = true;
            return static_cast<int>(row.id);
        }
    if (found) *found = false;
    return 0;
}

// Goes from the mode's shown name back to its id. A name that no row carries gives 0, which the
// callers then use like any other mode id.
int IntegrationModeId(const std::string& name) {
    for (int row = 0; row < kIntegrationModeCount; ++row)
        if (name == GetIntegrationModeRowName(row).str()) return static_cast<int>(g_IntegrationModeTable[row].id);
    return 0;
}

std::string ParameterValueOf(const CParametersTree& tree, const char* path) {
    CSTR::CString value;
    tree.GetValueAsStringByID(path, value);
    return value.str();
}

}  // namespace

// Chooses the hint text and the page its link opens. A disabled item gets the general text
// whatever its id; -1 there stands for no page to link to.
ParameterHint HintFor(int32_t nodeId, bool disabled) {
    if (!disabled) {
        switch (nodeId) {
            case kOutgoingCallPortsId:
                return {"IDMessageTabParametersPage_05", radurad::page::kPortsTrunks};
            case kMessageWaitingLampPortsId:
                return {"IDMessageTabParametersPage_06", radurad::page::kPortsTrunks};
            case kDeliveryCallPortsId:
                return {"IDMessageTabParametersPage_07", radurad::page::kPortsTrunks};
            case kFaxManagerMailboxId:
                return {"IDMessageTabParametersPage_04", radurad::page::kMailboxes};
            default:
                break;
        }
    }
    return {"IDMessageTabParametersPage_03", -1};
}

// Leaves `out` untouched and returns false for a system type without a default. The bytes and the
// text of a result belong together: ApplyTrunkDefaults puts the bytes into the unit's records and
// the text into the working trees. System type 9 with mode 14, for example, gives "0T", and with
// another mode "9T".
bool OutsideLineAccessDefault(int systemType, int integrationModeId, OutsideLineAccess& out) {
    if (systemType == 4) {
        out = integrationModeId == 0 ? OutsideLineAccess{{0x01, 0x82, 0xFF}, "1T"}
                                     : OutsideLineAccess{{0x09, 0x82, 0xFF}, "9T"};
        return true;
    }
    if (systemType >= 8 && systemType <= 11) {
        out = integrationModeId == 14 ? OutsideLineAccess{{0x00, 0x82, 0xFF}, "0T"}
                                      : OutsideLineAccess{{0x09, 0x82, 0xFF}, "9T"};
        return true;
    }
    return false;
}

// Rebuilds the list of modes the PBX type allows on this system type and selects the remembered
// default. False means only that the tree has no integration mode item.
bool FillIntegrationModes(CParametersTree& tree, const std::string& pbxName, int systemType) {
    CParameterDescriptor* mode = tree.GetParameterDescriptorByID(kIntegrationModePath);
    if (!mode) return false;
    bool known = false;
    const int pbxId = PbxTypeId(pbxName, &known);
    // A name of no PBX type offers nothing to choose from: the item keeps
    // what it has.
    if (!known) return true;
    COrvPbxIntegrationRelativeParams relative(static_cast<unsigned char>(systemType));
    const unsigned char* allowed = relative.GetIntegrationVector(static_cast<unsigned char>(pbxId));
    mode->ClearEnum();
    std::string chosen;
    const int remembered = radurad::CRaduradDoc::GetDefaultIntegrationMode(pbxId);
    // The vector is counted: its first byte is the number of ids that follow, so {2, 5, 14} would
    // be read at positions 1 and 2. A null vector leaves the list empty.
    for (int i = 1; allowed && i <= allowed[0]; ++i) {
        for (int row = 0; row < kIntegrationModeCount; ++row) {
            if (g_IntegrationModeTable[row].id != allowed[i]) continue;
            const std::string name = GetIntegrationModeRowName(row).str();
            int32_t enumId = 0;
            // Finds the enumeration id by comparing texts, as the mode table and the enumeration
            // have separate numbering. A name without a match is still inserted, with id 0.
            for (int32_t id = kFirstModeEnumId; id <= kLastModeEnumId && enumId == 0; ++id)
                if (CParametersTree::GetEnumTextByID(id).str() == name) enumId = id;
            mode->InsertEnum(CVariant(name), enumId);
            if (static_cast<int>(g_IntegrationModeTable[row].id) == remembered) chosen = name;
        }
    }
    // `chosen` is still empty when the remembered mode is not among the allowed ones; the item
    // then gets an empty value and not a mode the PBX lacks.
    mode->SetValue(chosen);
    return true;
}

bool LabelFaxManager(CParametersTree& tree, int mailboxNumberLength) {
    return LabelFaxManagerNode(tree.GetParameterNodeByID(kFaxManagerPath), mailboxNumberLength);
}

bool LabelFaxManagerNode(CParametersNode* node, int mailboxNumberLength) {
    if (!node || !node->GetParameterDescriptor()) return false;
    // Mailbox numbers have one to eight digits; 255 is the unit's "not set".
    if (mailboxNumberLength < 1 || mailboxNumberLength > 8) return false;
    // The title names the number of digits and the item limits the input to it, so both are set
    // from the same length: with 4, the title is formatted with 4 and at most four characters are
    // accepted.
    node->SetName(schema::FormatTranslatedText("IDFaxManagerMbxNoExt", {mailboxNumberLength}), true);
    (*node)->SetMaxTextLen(mailboxNumberLength);
    return true;
}

bool IsDeletedMailbox(const std::string& number, const std::vector<uint32_t>& deleted) {
    // strtoul would read "12a" as 12, so a text with anything but digits is turned away first.
    // After that the comparison is by value: "098" matches a deleted mailbox 98.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = std::strtoul(number.c_str(), nullptr, 10);
    return std::find(deleted.begin(), deleted.end(), value) != deleted.end();
}

const char* EditedSubtreeOf(int32_t nodeId) {
    // By the items' own text ids: their titles differ by language.
    switch (nodeId) {
        case 613:
            return "IDMsgWaitNotif";
        case 614:
            return "IDExtMsgDelivery";
        case 119:
            return "IDIntercomPagParams";
        case 281:
            return "IDDialParams";
        case 615:
            // The PBX call-waiting sequence alone: the user's other PBX edits stay.
            return "IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq";
        // TakeEditedSubtree answers false for an id that ends here. The whole-tree id is not in
        // the list because that method handles it before it asks.
        default:
            return nullptr;
    }
}

// True when numbers of the former length may be too long for the named PBX. A former length that
// is already short needs no cut, and an unknown PBX name cuts nothing.
bool RemoteNumbersMustBeCut(int lengthBefore, const std::string& pbxName) {
    if (lengthBefore <= kShortRemoteNumber) return false;
    bool known = false;
    const int id = PbxTypeId(pbxName, &known);
    if (!known) return false;
    const _PBX_TYPE_CELL* row = FindPbx(static_cast<PBX_TYPE>(id));
    // The families of table rows 0 and 3 keep the long numbers, so reordering the PBX table would
    // change which types are cut.
    return row && row->family != g_PBXTypeTable[0].family && row->family != g_PBXTypeTable[3].family;
}

// Shortens both remote forwarding numbers of each decoded mailbox, keeping the leading digits. The
// result counts mailboxes, not numbers: one with two long numbers adds 1.
int CutRemoteForwardNumbers(CMailboxList& list) {
    int changed = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        CMailboxRef box = list.GetAt(i);
        _MailboxParams* params = box.GetParams();
        // A record that does not decode stays as the unit has it.
        if (!params) continue;
        bool cut = false;
        for (const char* path : {"IDRemCallFWD|IDRcTelNumber1", "IDRemCallFWD|IDRcTelNumber2"}) {
            CParameterDescriptor* d = params->tree[0].GetParameterDescriptorByID(path);
            if (!d) continue;
            const std::string value = d->GetValueAsString(true).str();
            if (value.size() > static_cast<size_t>(kShortRemoteNumber)) {
                d->SetValue(value.substr(0, kShortRemoteNumber));
                cut = true;
            }
            // Set even when the number already fits, so that a later edit of this item keeps to
            // the short length as well.
            d->SetMaxTextLen(kShortRemoteNumber);
        }
        if (cut) {
            params->changed = 1;
            ++changed;
        }
    }
    return changed;
}

// Keeps the pointer and reads nothing yet. Until ActivatePage has succeeded there is no working
// copy, and ApplyPageData returns true without storing anything.
CTabSystemParameterPage::CTabSystemParameterPage(radurad::CRaduradDoc* doc) : m_doc(doc) {}

// The page's share of the snapshot goes with the page, whatever way it
// closes; the file goes with the last share.
CTabSystemParameterPage::~CTabSystemParameterPage() = default;

std::string CTabSystemParameterPage::SnapshotPath() const {
    return radurad::GetDataFilePath(services::kRelativeParametersFile);
}

bool CTabSystemParameterPage::WriteRelativeParameters() {
    if (!m_doc || !m_doc->Sets().Decoded()) return false;
    // The document's snapshot, still held by a page that may roll back to
    // it, is the one rewritten: there is one file per document.
    if (!m_snapshot) m_snapshot = m_doc->Groups().relativeParameters.lock();
    if (!m_snapshot) {
        m_snapshot = std::make_shared<CRelativeParametersFile>(SnapshotPath());
        // The document refers to the snapshot without keeping it alive; the pages' shares do that.
        // Once the last share is gone, lock() yields null and the next write makes a new object
        // for the same path.
        m_doc->Groups().relativeParameters = m_snapshot;
    }
    // The parts point at the document's own sets and not at the working copy: a rollback must
    // bring back what the document held, without the edits still open on this page.
    RelativeParameterParts parts;
    parts.system = m_doc->Sets().System();
    parts.services = &m_doc->Groups().ServiceSettings();
    parts.hardware = m_doc->Sets().Hardware();
    parts.admin = m_doc->Groups().RefreshAdmin();
    std::string error;
    if (m_snapshot->Write(parts, &error)) return true;
    ShowMessage(error, radurad::mb::kOk | radurad::mb::kIconWarning);
    return false;
}

// Must succeed before ApplyPbxDefaults runs, since that changes the document at once. A snapshot
// already taken is kept, so going from PBX A to B and then to C before an apply still lets a
// cancel return to A.
bool CTabSystemParameterPage::BeforePbxChange() {
    if (!SnapshotPending()) return true;
    if (WriteRelativeParameters()) return true;
    // Without a snapshot a cancel could not undo the defaults.
    m_snapshot.reset();
    return false;
}

// Undoes the PBX defaults when the page is left without applying them. With no snapshot taken
// there is nothing to undo and the page may close; false keeps it open.
bool CTabSystemParameterPage::ConfirmClosePage() {
    if (SnapshotPending() || !m_doc || !m_doc->Sets().Decoded()) return true;
    RelativeParameterParts parts;
    parts.system = m_doc->Sets().System();
    parts.services = &m_doc->Groups().ServiceSettings();
    parts.hardware = m_doc->Sets().Hardware();
    parts.admin = m_doc->Groups().RefreshAdmin();
    std::string error;
    if (!m_snapshot->RestoreAll(parts, &error)) {
        // The document keeps the defaults; the page stays open so that they
        // can be applied or the cancel tried again.
        ShowMessage(error, radurad::mb::kOk | radurad::mb::kIconWarning);
        return false;
    }
    // RestoreAll works on the image that RefreshAdmin hands out; this copy brings the document's
    // administration table into line with it. It stands after the failure test, so a refused
    // restore does not reach the table.
    std::memcpy(m_doc->AdminTable().data(), parts.admin->image, radurad::CRaduradDoc::kAdminSize);
    // The share and both flags go together: a cancelled change must leave nothing that
    // PropagateChangeMark would still pass on.
    m_snapshot.reset();
    m_pbxChanged = false;
    m_changeMark = false;
    // The callback is optional. Where it is set, the pages that show PBX-dependent data are told
    // to take up the restored values.
    if (markOpenPage)
        for (int32_t id : {radurad::page::kServiceSettings, radurad::page::kHardware, radurad::page::kMailboxes,
                           radurad::page::kClassesOfService, radurad::page::kPortsTrunks, radurad::page::kSecurity})
            markOpenPage(id, 0, PageMark::kRolledBack);
    return true;
}

// Passes an applied PBX change on to the pages that depend on it. It does nothing unless
// ApplyPbxDefaults has changed the document since the last successful pass.
bool CTabSystemParameterPage::PropagateChangeMark() {
    if (SnapshotPending() || !m_pbxChanged) return true;
    // ApplyPageData clears the mark once the user has agreed to take the lines off line, so after
    // an apply the value 1 is left for a new mode without a connection or in the quick setup.
    const uint32_t mark = m_changeMark ? 1 : 0;
    auto open = [&](int32_t id) { return markOpenPage && markOpenPage(id, mark, PageMark::kChangeMark); };
    const bool connected = m_doc->IsConnected();
    // The order of the conditions matters: the page is told first, and the records are written
    // from here only if it did not take the mark and a unit is connected. Without a connection the
    // new values simply stay in the document.
    if (!open(radurad::page::kServiceSettings) && connected && !m_doc->WriteSystemParameterRecords(3, 6)) return false;
    if (!open(radurad::page::kHardware) && connected) {
        m_doc->SetGroupDirty(radurad::group::kHardware, 1);
        if (m_doc->WriteChangedGroup(radurad::group::kHardware) != 1) return false;
    }
    // These pages are only notified; the result is ignored and nothing is written for one that is
    // closed.
    for (int32_t id : {radurad::page::kMailboxes, radurad::page::kClassesOfService, radurad::page::kPortsTrunks,
                       radurad::page::kSecurity})
        open(id);
    // Reached only after the writes above went through. An earlier return leaves the flag set, so
    // the next apply tries them again.
    m_pbxChanged = false;
    return true;
}

// Puts the outside line access of the new PBX into each trunk group, in the document's records and
// in the working copy. A system type without a default counts as success and changes nothing.
bool CTabSystemParameterPage::ApplyTrunkDefaults(int systemType, int modeId) {
    OutsideLineAccess access{};
    if (!OutsideLineAccessDefault(systemType, modeId, access)) return true;
    std::vector<uint8_t>& trunks = m_doc->Section(radurad::imagefile::kTrunkGroups);
    // The size is checked before the loop so that a short section is refused with no record
    // touched.
    if (trunks.size() < kTrunkRecordSize * schema::kTrunkGroupCount) return false;
    for (int i = 0; i < schema::kTrunkGroupCount; ++i) {
        uint8_t* record = trunks.data() + kTrunkRecordSize * static_cast<size_t>(i);
        // Bytes 2 to 17 of the record hold the sequence. They are filled with 0xFF before the new
        // bytes go in, so no tail of a longer former sequence remains; bytes 0, 1, 18 and 19 keep
        // their values.
        std::memset(record + 2, 0xFF, 16);
        std::memcpy(record + 2, access.bytes, sizeof access.bytes);
        CParameterDescriptor* node = m_work.GetTrunkGroupTree(i).GetParameterDescriptorByID(kOutsideLineAccessPath);
        if (!node) return false;
        node->SetValue(access.value);
    }
    // The decoder only reads; a copy keeps the image as it is.
    std::vector<uint8_t> copy = trunks;
    // Brings the document's trunk trees into line with the records just written. The working copy
    // is not decoded from them, which is why the loop sets its text directly.
    return m_doc->Sets().System()->DecodeTrunkGroups(m_doc->Groups().Codec(),
                                                     reinterpret_cast<tgo_grp_tbl*>(copy.data())) == 1;
}

int CTabSystemParameterPage::ShowMessage(const std::string& text, uint32_t type) const {
    radurad::MessageBoxService* boxes = m_doc ? m_doc->Services().messageBox : nullptr;
    // Without a message service a question counts as cancelled, so ApplyPageData does not go on
    // with a mode change nobody has confirmed.
    return boxes ? boxes->Show(text, type) : radurad::mb::kIdCancel;
}

bool CTabSystemParameterPage::ActivatePage() {
    if (!m_doc || !m_doc->EnsureGroupRead(radurad::group::kSystemParameters)) return false;
    // Comes before the test for a loaded page, so the shared validation object is pointed at this
    // document's mailboxes on each activation.
    GetValidateParams().SetOwner(&m_doc->Groups().Mailboxes());
    // A page shown again keeps its working copy; reading the document anew would throw away edits
    // not yet applied.
    if (m_loaded) return true;
    // A set supplied by a host takes precedence over the document's own; ApplyPageData stores into
    // the same one.
    CSystemParameters* system = m_edited ? m_edited : m_doc->Sets().Decoded() ? m_doc->Sets().System() : nullptr;
    if (!system) return false;
    try {
        m_work.Assign(*system);
    } catch (int) {
        ShowMessage(GetTranslatedText("IDMsgSystemParametersCopy"), radurad::mb::kOk);
        return false;
    }
    // The mode and the remote number length are baselines. ApplyPageData compares the edited mode
    // with this one, and LimitRemoteCallForwardNumbers needs the former length to decide whether
    // stored numbers must be cut.
    m_rememberedMode = ParameterValueOf(m_work.GetMainTree(), kIntegrationModePath);
    m_doc->Groups().integrationMode.SetWritten(m_rememberedMode);
    m_remoteLengthBefore = m_doc->GetRemoteCallFwdNumberLength();
    LabelFaxManager(m_work.GetMainTree(), MailboxNumberLength());
    m_loaded = true;
    return true;
}

// Asks the validation host, so the fax manager item is limited by the same length that host
// reports for validation.
int CTabSystemParameterPage::MailboxNumberLength() const {
    radurad::CRaduradDoc* doc = m_doc;
    return radurad::CDocumentValidationHost([doc] { return doc; }).GetMailboxNumberLength();
}

// Clears the fax manager's mailbox in the working copy if it is among the deleted ones. The
// document's set follows with the next apply.
void CTabSystemParameterPage::OnMailboxesDeleted(const std::vector<uint32_t>& deleted) {
    if (!m_loaded) return;
    CParameterDescriptor* fax = m_work.GetMainTree().GetParameterDescriptorByID(kFaxManagerPath);
    if (fax && IsDeletedMailbox(fax->GetValueAsString().str(), deleted)) fax->SetValue(CVariant(""));
}

// Brings a subtree that another page has changed in the document into the working copy, leaving
// the edits in the rest of the tree alone. False means nothing was loaded, the id has no subtree,
// or a tree operation failed.
bool CTabSystemParameterPage::TakeEditedSubtree(int32_t nodeId) {
    CSystemParameters* system = m_doc && m_doc->Sets().Decoded() ? m_doc->Sets().System() : nullptr;
    if (!m_loaded || !system) return false;
    CParametersTree& main = m_work.GetMainTree();
    if (nodeId == kWholeTreeEditedId) {
        // Replaces the whole main tree, including open edits. The title and input limit set at
        // activation go with it, so the fax manager item is labelled again.
        main = system->GetMainTree();
        LabelFaxManager(main, MailboxNumberLength());
        return true;
    }
    const char* textId = EditedSubtreeOf(nodeId);
    if (!textId) return false;
    CParametersNode* source = system->GetMainTree().GetParameterNodeByID(textId);
    CParametersNode* target = main.GetParameterNodeByID(textId);
    if (!source || !target) return false;
    CParametersTree subtree;
    if (!system->GetMainTree().ExtractSubtree(source, subtree)) return false;
    // The copy goes in where the old item stands, then the old item goes.
    if (!main.InsertItem(subtree, main.GetParentItem(target), target)) return false;
    // Deleting comes last because the old item marks the place for the insertion; if that fails,
    // the old item is still there.
    return main.DeleteItem(target);
}

void CTabSystemParameterPage::MarkChanged(uint32_t bits) {
    if (!m_doc) return;
    m_doc->SetModifiedFlag(true);
    m_doc->MarkGroupDirty(radurad::group::kSystemParameters, bits);
}

std::string CTabSystemParameterPage::CheckDailyHours(const CParametersTree& tree) {
    const CParametersNode* morning = tree.GetParameterNodeByID(kMorningPath);
    const CParametersNode* afternoon = morning ? tree.GetNextSiblingItem(morning) : nullptr;
    const CParametersNode* evening = afternoon ? tree.GetNextSiblingItem(afternoon) : nullptr;
    // With one of the three items missing, or a time that cannot be read further down, no order
    // can be judged and the check passes.
    if (!evening) return {};
    auto at = [](const CParametersNode* node) {
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        return d ? Minutes(d->GetValueAsString().str()) : -1;
    };
    const int m = at(morning), a = at(afternoon), e = at(evening);
    if (m < 0 || a < 0 || e < 0) return {};
    // The day may wrap past midnight, so three rotations are accepted. 08:00, 12:00, 18:00 give
    // 480 < 720 < 1080. Morning 22:00, afternoon 04:00 and evening 12:00 pass too, as 240 < 720 <
    // 1320. Morning 08:00, afternoon 18:00 and evening 12:00 fit none. Equal times are refused.
    const bool ok = (m < a && a < e) || (a < e && e < m) || (e < m && m < a);
    return ok ? std::string() : GetTranslatedText("IDMsgTabParametersPage_cpp12");
}

std::string CTabSystemParameterPage::CheckEmail(const CParametersTree& tree, std::string* failingPath) {
    const CParameterDescriptor* on = tree.GetParameterDescriptorByID(kEmailOnPath);
    const CParameterDescriptor* address = tree.GetParameterDescriptorByID(kEmailAddressPath);
    const CParameterDescriptor* length = tree.GetParameterDescriptorByID(kEmailLengthPath);
    if (!on || !address || !length) return {};
    // Entry 0 of the switch is treated as enabled: only then is an empty address refused.
    if (on->GetSelectedEnum() == 0 && address->GetValueAsString().str().empty()) {
        if (failingPath) *failingPath = kEmailAddressPath;
        return GetTranslatedText("IDMsgTabParametersPage_cpp5");
    }
    // Checked whether or not the integration is enabled. atoi turns a text that is no number into
    // 0, which the range refuses just like 31.
    const int n = std::atoi(length->GetValueAsString().str().c_str());
    if (n < 1 || n > 30) {
        // The refused length is the item the user is shown.
        if (failingPath) *failingPath = kEmailLengthPath;
        return GetTranslatedText("IDMessageTabParametersPage_01");
    }
    return {};
}

// Reports the first failure only, the hours before the e-mail items. After a pass `failingPath` is
// empty, so no item of an earlier refusal stays marked.
std::string CTabSystemParameterPage::CheckMainTree(const CParametersTree& tree, std::string& failingPath) {
    std::string message = CheckDailyHours(tree);
    if (!message.empty()) {
        failingPath = kMorningPath;
        return message;
    }
    failingPath.clear();
    return CheckEmail(tree, &failingPath);
}

// Applies the stored defaults for the PBX type and mode selected in `shown` to the document, then
// copies the PBX-dependent values back into `shown`. Returns the message to display, or an empty
// text. BeforePbxChange must have succeeded beforehand, because a failure in a later step does not
// undo the earlier ones.
std::string CTabSystemParameterPage::ApplyPbxDefaults(CParametersTree& shown) {
    if (!m_doc || !m_doc->Sets().Decoded()) return {};
    const int pbxId = PbxTypeId(ParameterValueOf(shown, kPbxTypePath));
    const int modeId = IntegrationModeId(ParameterValueOf(shown, kIntegrationModePath));
    const int systemType = m_doc->GetSystemType();

    const std::string path = radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile);
    if (!platform::fileExists(path)) return GetTranslatedText("IDExceptTabParametersPage_cpp1");
    std::vector<radurad::pbx::DefaultRowsRecord> rows;
    std::string errorKey;
    if (!radurad::pbx::ReadDefaultRows(path, rows, errorKey))
        return GetTranslatedText(errorKey == "IDMsgpbxdlg_cpp7" ? "IDExceptTabParametersPage_cpp2"
                                                                : "IDExceptTabParametersPage_cpp6");
    for (radurad::pbx::DefaultRowsRecord& row : rows) {
        // A row has to match in unit model, PBX type and mode, and must carry a tree. The first
        // such row is applied and ends the search.
        if (row.unitModel != systemType || row.pbxType != pbxId || row.integrationMode != modeId || !row.tree) continue;
        row.tree->TranslateTree();
        // The unit model's own default data must be there and readable before
        // anything of the document changes; without it nothing is applied.
        {
            const std::string countryFile = radurad::CRaduradDoc::GetDefaultParametersFileName(systemType);
            std::vector<uint8_t> table(radurad::CRaduradDoc::kAdminSize);
            radurad::CSystemDataFile file;
            const bool read = file.Open(countryFile) && file.ReadAdministrationTable(table.data());
            file.Close();
            if (!read)
                return text::FormatText("IDExceptTabParametersPageCountryData",
                                        GetTranslatedText("IDExceptTabParametersPageCountryData"), {countryFile});
        }
        radurad::CTableGroups& groups = m_doc->Groups();
        _ADMIEX* admi = groups.RefreshAdmin();
        if (groups.Codec().EncodeDefaultParameters(admi, row.tree.get()) != 1)
            return GetTranslatedText("IDExceptTabParametersPage_cpp6");
        std::memcpy(m_doc->AdminTable().data(), admi->image, radurad::CRaduradDoc::kAdminSize);
        // Set as soon as the administration table has changed, ahead of the steps that can still
        // fail, so the change is known to PropagateChangeMark either way.
        m_pbxChanged = true;
        MarkChanged(radurad::dirty4::kSystemKeys);
        if (!ApplyTrunkDefaults(systemType, modeId)) return GetTranslatedText("IDMsgTabParametersPage_cpp9");
        // The document's sets follow the table; each failure stops here.
        if (m_doc->Sets().System()->DecodeTrees(groups.Codec(), admi, systemType) != 1)
            return GetTranslatedText("IDMsgTabParametersPage_cpp9");
        // The defaults reach the service tree's records alone: the routing,
        // the holidays and the custom services stay what the unit holds.
        if (groups.ServiceSettings().DecodeServiceTree(&groups.Codec(), admi) != 1)
            return GetTranslatedText("IDMsgTabParametersPage_cpp10");
        if (groups.Codec().DecodeHardwareSettings(admi, m_doc->Sets().Hardware()) != 1)
            return GetTranslatedText("IDMsgTabParametersPage_cpp11");
        // The PBX-dependent values of the shown tree.
        CParametersTree& main = m_doc->Sets().System()->GetMainTree();
        std::vector<std::string> paths = {"IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen",
                                          "IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq",
                                          "IDIntercomPagParams|IDPagCode|IDIppPagingCode_All",
                                          "IDTransferOutside|IDOutTransSeq|IDToEFATranSeq",
                                          "IDTransferOutside|IDOutTransSeq|IDToEFATranReconSeqOnBusy",
                                          "IDTransferOutside|IDOutTransSeq|IDToEFATranReconSeqOnNA",
                                          "IDPBXParams|IDPBXEnv|IDPbxWaitTimeForRecCID"};
        for (int i = 1; i <= 32; ++i)
            paths.push_back("IDIntercomPagParams|IDPagCode|IDIppPagingCode_" + std::to_string(i));
        // Only the listed items are taken over, so the user's other open edits in `shown` survive.
        // A path missing from either tree is skipped.
        for (const std::string& p : paths) {
            CSTR::CString value;
            CParameterDescriptor* d = shown.GetParameterDescriptorByID(p.c_str());
            if (d && main.GetValueAsStringByID(p.c_str(), value)) d->SetValue(value.str());
        }
        CParametersTree& ports = m_doc->Sets().System()->GetVpsPortExtensionTree();
        // `shown` is the main tree alone; the extension numbers of the ports have a tree of their
        // own, so they go directly into the working copy.
        for (int i = 1; i <= 24; ++i) {
            const std::string p = "IDExtNoVPSPort|IDPbxExtNoOfVPSPort_" + std::to_string(i);
            CSTR::CString value;
            CParameterDescriptor* d = m_work.GetVpsPortExtensionTree().GetParameterDescriptorByID(p.c_str());
            if (d && ports.GetValueAsStringByID(p.c_str(), value)) d->SetValue(value.str());
        }
        // The open service settings and hardware pages take the new values.
        if (markOpenPage) {
            markOpenPage(radurad::page::kServiceSettings, 0, PageMark::kValuesPushed);
            markOpenPage(radurad::page::kHardware, 0, PageMark::kValuesPushed);
        }
        return {};
    }
    // No matching row: the document stays unchanged, and the empty text means this is not reported
    // as an error.
    return {};
}

// Commits in a fixed order: checks, consent to a new mode, the copy into the set, then the other
// pages and the mailboxes. False stops at that step and the caller should not treat the page as
// applied. A page never loaded has nothing to store and succeeds.
bool CTabSystemParameterPage::ApplyPageData() {
    if (!m_loaded) return true;
    const std::string message = CheckMainTree(m_work.GetMainTree(), m_failingPath);
    if (!message.empty()) {
        ShowMessage(message, radurad::mb::kOk);
        return false;
    }
    CSystemParameters* system = m_doc && m_doc->Sets().Decoded() ? m_doc->Sets().System() : nullptr;
    if (!system) return false;
    // A new integration mode: the unit's lines go off line while the system
    // parameters are written, once the user agrees.
    const std::string mode = ParameterValueOf(m_work.GetMainTree(), kIntegrationModePath);
    m_doc->Groups().integrationMode.SetApplied(mode);
    m_changeMark = mode != m_rememberedMode;
    // The question is put only when a connected unit is affected outside the quick setup. After
    // consent the mode becomes the new baseline, so a second apply without another change does not
    // ask again.
    if (m_changeMark && m_doc->IsConnected() && !m_quickSetup) {
        if (ShowMessage(GetTranslatedText("IDMsgTabParametersPage_cpp4"),
                        radurad::mb::kOkCancel | radurad::mb::kIconQuestion) != radurad::mb::kIdOk)
            return false;
        m_doc->SetSystemParametersNeedLinesOffline(true);
        m_changeMark = false;
        m_rememberedMode = mode;
    }
    // Hosted on its own, the host's set takes the edits (and the host puts
    // them into the document).
    if (m_edited) system = m_edited;
    // The edits go in whatever the document's mark says: a save clears the
    // mark, not the page's edits. A copy that fails is found on a scratch
    // set, so the document's set stays as it was.
    try {
        CSystemParameters scratch;
        scratch.Assign(m_work);
        system->Assign(scratch);
    } catch (int) {
        ShowMessage(GetTranslatedText("IDMsgSystemParametersCopy"), radurad::mb::kOk);
        return false;
    }
    // The quick setup leaves this step out here and triggers it through ApplyPbxConsequences.
    if (!m_quickSetup && !PropagateChangeMark()) return false;
    if (!LimitRemoteCallForwardNumbers()) return false;
    // A cancel from now on returns to what was applied (in the quick setup
    // it returns to the document from before the wizard).
    if (!m_quickSetup && !SnapshotPending()) WriteRelativeParameters();
    return true;
}

namespace {

// Lets the quick setup edit PBX parameters through a page object of its own. It sets no page
// callbacks, so PropagateChangeMark finds no open page to hand the work to and writes to a
// connected unit itself. Prepare has to succeed before values can be set.
class QuickSetupPbxParameters : public radurad::IQuickSetupPbxParameters {
public:
    explicit QuickSetupPbxParameters(radurad::CRaduradDoc& doc) : m_page(&doc) { m_page.SetQuickSetup(true); }

    bool Prepare() override { return m_page.ActivatePage(); }
    CParametersTree* Tree() override { return m_page.Loaded() ? &m_page.Working().GetMainTree() : nullptr; }

    bool SetValue(const std::string& path, const std::string& text) override {
        if (!m_page.Loaded()) return false;
        // The value is tried on a copy of the tree, so a text the item rejects leaves the working
        // copy as it was.
        CParametersTree shown = m_page.Working().GetMainTree();
        CParameterDescriptor* d = shown.GetParameterDescriptorByID(path.c_str());
        if (!d) return false;
        const std::string before = d->GetValueAsString().str();
        if (!d->SetValue(text)) return false;
        const std::string after = d->GetValueAsString().str();
        const bool pbx = path == kPbxTypePath;
        // Compares the item's own text before and after, so setting the same PBX again does not
        // load its defaults over the user's edits.
        if ((pbx || path == kIntegrationModePath) && after != before) {
            // The defaults of the new PBX go into the document; the snapshot
            // taken before the first change lets a cancel undo them.
            if (!m_page.BeforePbxChange()) return false;
            radurad::CRaduradDoc* doc = m_page.Document();
            // Runs before the defaults are applied: ApplyPbxDefaults looks up its row by the mode
            // in `shown`, which must already be one belonging to the new PBX type.
            if (pbx && doc) FillIntegrationModes(shown, after, doc->GetSystemType());
            const std::string failure = m_page.ApplyPbxDefaults(shown);
            m_page.Working().GetMainTree() = shown;
            if (!failure.empty()) {
                m_page.ShowMessage(failure, radurad::mb::kOk);
                return false;
            }
            return true;
        }
        m_page.Working().GetMainTree() = shown;
        return true;
    }

    bool Apply() override { return m_page.ApplyPageData(); }
    void Cancel() override { m_page.ConfirmClosePage(); }
    // Belongs after Apply, which works out the change mark that is passed on here.
    bool ApplyPbxConsequences() override { return m_page.PropagateChangeMark(); }

private:
    CTabSystemParameterPage m_page;
};

}  // namespace

void RegisterQuickSetupPbxParameters() {
    // Each call of the maker builds a new page that keeps a pointer to `doc`, so the document must
    // outlive the returned object.
    radurad::SetQuickSetupPbxParametersMaker(
        [](radurad::CRaduradDoc& doc) -> std::unique_ptr<radurad::IQuickSetupPbxParameters> {
            return std::make_unique<QuickSetupPbxParameters>(doc);
        });
}

bool CTabSystemParameterPage::LimitRemoteCallForwardNumbers() {
    const std::string pbx = ParameterValueOf(m_work.GetMainTree(), kPbxTypePath);
    // Must be decided before the next assignment replaces the former length. Going from a
    // long-number PBX to a short-number one gives true; the other way round gives false.
    const bool mustCut = RemoteNumbersMustBeCut(m_remoteLengthBefore, pbx);
    // The length of the PBX now chosen (the document's table takes the new
    // PBX only when it is written); a PBX the table does not know keeps the
    // document's.
    bool known = false;
    PbxTypeId(pbx, &known);
    // Asking with the long length turns the test into a plain question about the PBX: a "must cut"
    // answer means it takes short numbers. The result is also the baseline for the next commit.
    m_remoteLengthBefore = !known                                       ? m_doc->GetRemoteCallFwdNumberLength()
                           : RemoteNumbersMustBeCut(kLongRemoteNumber, pbx) ? kShortRemoteNumber
                                                                            : kLongRemoteNumber;
    CMailboxList& list = m_doc->Groups().Mailboxes();
    // Every commit: the mailboxes held and those decoded from now on take the
    // length of the PBX now chosen (a longer one gives the digits back).
    list.SetRemoteCallFwdNumberLength(m_remoteLengthBefore);
    if (!mustCut) return true;
    // Mailboxes not read yet would keep numbers the new PBX cannot take.
    if (m_doc->IsConnected() && !m_doc->EnsureGroupRead(radurad::group::kMailboxes)) return false;
    const int cut = CutRemoteForwardNumbers(list);
    // A count of 0 means the numbers already fit, so the document is not marked as modified and
    // nothing is written.
    if (cut > 0) {
        m_doc->SetModifiedFlag(true);
        m_doc->SetGroupDirty(radurad::group::kMailboxes, 1);
        if (m_doc->IsConnected()) {
            if (m_doc->WriteChangedGroup(radurad::group::kMailboxes) != 1) return false;
        } else {
            // A parameter file keeps the records of the list.
            std::vector<std::vector<uint8_t>> records;
            const int size = mailboxes::RecordSize(mailboxes::RecordLayoutCode());
            // Mailboxes without decoded parameters yield null and add no record to the list.
            for (int i = 0; i < list.GetCount(); ++i)
                if (const _MailboxParams* p = list.GetParamsAt(i)) records.emplace_back(p->record, p->record + size);
            m_doc->MailboxRecords() = std::move(records);
        }
    }
    // Sent even if no number was shortened, because the input limits of the mailboxes have changed
    // as well.
    if (notifyMailboxPage) notifyMailboxPage(kNoticeRemoteNumbersCut);
    return true;
}

}  // namespace syspages
