// The system parameter page (page 4) without its widgets: a working copy of
// the document's system parameters that the sub-pages edit (mailbox groups,
// extension groups, system caller names, the parameter tree); a commit checks
// the tree (daily hours, e-mail integration) and copies the copy into the
// document, whose group-4 writer sends the changed parts to the unit.
#pragma once

#include "console/schema/system_parameters.h"
#include "console/shell/view_logic.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRelativeParametersFile;
class CMailboxList;

namespace radurad {
class CRaduradDoc;
}

namespace syspages {

// Node ids of the main tree that open a dialog or change the PBX.
inline constexpr int32_t kSystemClockId = 368;
inline constexpr int32_t kVpsPortExtensionId = 374;
inline constexpr int32_t kOutgoingCallPortsId = 400;
inline constexpr int32_t kMessageWaitingLampPortsId = 401;
inline constexpr int32_t kDeliveryCallPortsId = 408;
inline constexpr int32_t kFaxManagerMailboxId = 422;
inline constexpr int32_t kCallCodeId = 446;
inline constexpr int32_t kIntegrationModeId = 618;
inline constexpr int32_t kPbxTypeId = 619;
inline constexpr int32_t kTrunkGroupId = 621;
inline constexpr int32_t kTranslationTableId = 625;
inline constexpr int32_t kSelectLanguageId = 626;
inline constexpr int kSelectLanguageTrees = 10;
// The parents of the call code items (tables 1 to 4).
inline constexpr int32_t kFirstCallCodeTableId = 326;

// The line under the tree that explains the selected item; some items link
// to the page that edits what they name.
struct ParameterHint {
    const char* key;
    int32_t page;  // -1: the link is off
};
ParameterHint HintFor(int32_t nodeId, bool disabled);

// The outside-line access default of a trunk group after a PBX change, for
// the unit models that have one (4, 8 to 11): the record's 16 bytes from
// offset 2 become FF but for the first three, and the item shows `value`.
struct OutsideLineAccess {
    uint8_t bytes[3];
    const char* value;
};
bool OutsideLineAccessDefault(int systemType, int integrationModeId, OutsideLineAccess& out);

// The integration modes a PBX type allows on a unit model: the enumeration of
// the Integration Mode item is refilled, and its value is the PBX type's
// remembered mode when offered, else empty. False when the item is missing.
bool FillIntegrationModes(CParametersTree& tree, const std::string& pbxName, int systemType);

// The fax manager's mailbox item names the mailbox-number length and takes no
// more digits than that. False when the item is missing or the length is not
// one of a mailbox number (the unit's "not set" value).
bool LabelFaxManager(CParametersTree& tree, int mailboxNumberLength);
bool LabelFaxManagerNode(CParametersNode* node, int mailboxNumberLength);
inline constexpr const char* kFaxManagerPath = "IDFaxMgmt|IDFaxManagerMbxNo";
// A mailbox number among deleted mailboxes (an empty text is none).
bool IsDeletedMailbox(const std::string& number, const std::vector<uint32_t>& deleted);

// Notice 100 of another page: a subtree of the document's system parameters
// was edited elsewhere (the node id in the high word). The top-level item the
// page shows again for that id; null for ids of no subtree. Id 616 reloads
// the whole tree.
inline constexpr int32_t kNoticeSubtreeEdited = 100;
inline constexpr int32_t kWholeTreeEditedId = 616;
const char* EditedSubtreeOf(int32_t nodeId);

// Remote call-forwarding numbers: 24 digits with some PBX families, 16 with
// the others. After a change to a PBX of a 16-digit family on a unit that
// allowed 24, the longer numbers of every mailbox are cut.
inline constexpr int kShortRemoteNumber = 16;
inline constexpr int kLongRemoteNumber = 24;
// The notice to the mailbox page that remote numbers were cut.
inline constexpr int32_t kNoticeRemoteNumbersCut = 104;
bool RemoteNumbersMustBeCut(int lengthBefore, const std::string& pbxName);
// Cuts the two remote numbers of every mailbox of the list to 16 digits,
// marking each mailbox changed; the number of mailboxes changed (a record
// that does not decode is left as it is).
int CutRemoteForwardNumbers(CMailboxList& list);

class CTabSystemParameterPage : public radurad::ITabPage {
public:
    explicit CTabSystemParameterPage(radurad::CRaduradDoc* doc);

    ~CTabSystemParameterPage() override;

    // Hosted on its own: the page edits a copy of `set` and its apply puts
    // the edits into `set` (owned by the host) instead of the document's.
    void SetEditedSet(CSystemParameters* set) { m_edited = set; }
    // Hosted by the quick-setup wizard: an apply puts the values into the
    // document without asking to take the lines off line and leaves the PBX
    // change's consequences and the snapshot to the wizard's finish and
    // cancel.
    void SetQuickSetup(bool on) { m_quickSetup = on; }

    bool ActivatePage() override;
    bool ApplyPageData() override;
    // Cancel: after a PBX change the document goes back to the snapshot taken
    // before it, and the open pages take those values again.
    bool ConfirmClosePage() override;

    bool Loaded() const { return m_loaded; }
    CSystemParameters& Working() { return m_work; }
    radurad::CRaduradDoc* Document() const { return m_doc; }

    // A value, group or name was changed (bits of the group-4 change word).
    void MarkChanged(uint32_t bits);

    // The start times of the morning, afternoon and evening must follow each
    // other round the clock; an empty text when they do.
    static std::string CheckDailyHours(const CParametersTree& tree);
    // E-mail integration on needs an address; the message length is 1-30.
    // `failingPath`, when given, gets the path of the refused item.
    static std::string CheckEmail(const CParametersTree& tree, std::string* failingPath = nullptr);
    // What a commit checks of the main tree; an empty text when it passes, and
    // the path of the item to show through `failingPath`.
    static std::string CheckMainTree(const CParametersTree& tree, std::string& failingPath);
    const std::string& FailingPath() const { return m_failingPath; }

    int ShowMessage(const std::string& text, uint32_t type) const;

    // A new PBX type or integration mode in the shown tree: the matching
    // default parameters go into the document's administration table and
    // its system parameters, service settings and hardware settings, and the
    // shown tree takes the PBX-dependent values. The failure's text, empty
    // when applied or when no defaults match (nothing is applied then).
    std::string ApplyPbxDefaults(CParametersTree& shown);
    bool PbxChanged() const { return m_pbxChanged; }

    // ---- the PBX change and its snapshot
    // Before a new PBX type or integration mode is applied: the first time,
    // the snapshot of the document's parts that it rewrites. False (shown)
    // when the snapshot cannot be written: the change is then not made, as
    // it could not be undone.
    bool BeforePbxChange();
    // No PBX change since the page opened (or since a cancel).
    bool SnapshotPending() const { return !m_snapshot; }
    std::string SnapshotPath() const;
    // Writes the snapshot of the document as it is now; false (shown) on failure.
    bool WriteRelativeParameters();
    // The integration mode the page remembers (shown, or last confirmed).
    void RememberIntegrationMode(const std::string& text) { m_rememberedMode = text; }
    const std::string& RememberedIntegrationMode() const { return m_rememberedMode; }

    // What a PBX change does to another open page: the change mark after an
    // apply; the document's new values pushed into it; back to the
    // document's values after a roll-back (mark cleared).
    enum class PageMark { kChangeMark, kValuesPushed, kRolledBack };
    // Set by the widget: does that to the open page of an id; false when no
    // page of that id is open.
    std::function<bool(int32_t pageId, uint32_t mark, PageMark what)> markOpenPage;
    // After a PBX change: the open pages get the change mark; the service
    // settings and hardware groups of closed pages go to the unit. False
    // when such a write failed.
    bool PropagateChangeMark();

    // The document's mailbox-number length (the unit's "not set" value 255
    // when it has none).
    int MailboxNumberLength() const;
    // Mailboxes were deleted: a fax manager among them is no longer set.
    void OnMailboxesDeleted(const std::vector<uint32_t>& deleted);
    // Another page edited a subtree of the document's system parameters: the
    // working copy takes it (616: the whole main tree). False when the id
    // names no subtree or the document has none.
    bool TakeEditedSubtree(int32_t nodeId);
    // Set by the widget: the mailbox page, when open, hears of numbers cut.
    std::function<void(int32_t code)> notifyMailboxPage;
    // After an apply: remote numbers longer than the new PBX takes are cut
    // in every mailbox and go to the unit when connected. False when that
    // write failed.
    bool LimitRemoteCallForwardNumbers();

private:
    bool ApplyTrunkDefaults(int systemType, int modeId);

    radurad::CRaduradDoc* m_doc;
    CSystemParameters m_work;
    bool m_loaded = false;
    bool m_pbxChanged = false;
    std::string m_failingPath;
    // The snapshot exists from the first PBX change until the page goes.
    std::shared_ptr<CRelativeParametersFile> m_snapshot;
    std::string m_rememberedMode;
    bool m_changeMark = false;
    // The remote number length of the PBX the unit had when the page opened
    // or was last applied.
    int m_remoteLengthBefore = 0;
    CSystemParameters* m_edited = nullptr;
    bool m_quickSetup = false;
};

// The page as the quick-setup wizard's environment page hosts it.
void RegisterQuickSetupPbxParameters();

}  // namespace syspages
