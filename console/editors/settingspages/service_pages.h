// The logic of the service settings page (page 3) and of its sub-tabs: the
// caller-ID/DID/PIN routing, the holidays and the parameter tree. Every
// sub-tab edits one working copy of the document's service settings; the
// document's set changes only when the page is committed. Deletions of
// routing entries and holidays that came from the unit are kept in the
// working copy and handed to the document at the commit, so a page that is
// cancelled leaves the document exactly as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/tables/service_settings.h"
#include "console/common/helpers.h"
#include "console/shell/view_logic.h"

class CRelativeParametersFile;

namespace radurad {
class MessageBoxService;
}
namespace schema {
class IMailboxLookup;
}

namespace settingspages {

// Group-3 change bits.
namespace change3 {
constexpr uint32_t kCallerId = 0x01, kDid = 0x02, kPin = 0x04, kHolidays = 0x08, kParameters = 0x10,
                   kCustomServices = 0x20, kAll = 0x3f;
}

// What the service settings page uses of the document and the screen.
struct ServicePageContext {
    CServiceSettings* document = nullptr;
    schema::IMailboxLookup* mailboxes = nullptr;
    radurad::MessageBoxService* messages = nullptr;
    int mailboxNumberLength = 3;
    // Marks the document modified and sets group-3 change bits.
    std::function<void(uint32_t bits)> markChanged;
    // The document applies group 3 (writes on line, saves off line); true on success.
    std::function<bool()> applyGroup;
    // Writes the changed parts of group 3 at once (1 done, 0 failed).
    std::function<int()> writeGroup;
    std::function<bool()> isConnected;
    // The relative-parameters snapshot file.
    std::string snapshotPath;
};

// The text of a routing entry's transfer choice (nodes 2 to 5).
std::string TransferText(const CParametersTree& entry, int node);
// A routing entry's number (node 0) and description (node 1).
std::string EntryValue(const CParametersTree& entry, int node);
bool SetEntryValue(CParametersTree& entry, int node, const std::string& text);

// The commit check of the parameters sub-tab's alternate extensions: each
// must clash with no extension group and no mailbox whose calls go to its
// extension. The first refusal's text; empty when they pass or the tree
// keeps no list.
std::string CheckAlternateExtensions(const CParametersTree& serviceTree);

// The parameters sub-tab's alternate-extension node (its list lives in the
// node's user stream) and the operator mailbox-number node (its link shows
// the mailbox editor).
constexpr int32_t kAlternateExtensionNodeId = 609;
constexpr int32_t kOperatorMailboxNodeId = 612;
// The list in a node's user stream: version, count, then the extensions.
// Reading an absent stream gives an empty list; false on a damaged one (the
// list is then empty). Writing gives false when the stream cannot be made.
bool ReadAlternateExtensionList(CParameterDescriptor& node, radurad::CStringPairList& list);
bool WriteAlternateExtensionList(CParameterDescriptor& node, const radurad::CStringPairList& list);
// The sixteen mailbox-number items of the service tree (the four rotary
// telephone service mailboxes and the twelve operator mailbox numbers) take
// the system's mailbox-number length as their longest value, and the twelve
// operator items say that length in their label. False for a length outside
// 1 to 8 (the tree is left as it is).
bool LimitMailboxNumberItems(CParametersTree& tree, int length);

// Sub-tab 0: caller-ID, DID and PIN routing of the working copy.
class RoutingTabLogic {
public:
    RoutingTabLogic(CServiceSettings& working, const ServicePageContext& context);

    static constexpr int kMaxEntries = 200;
    int Mode() const { return m_mode; }
    void SelectMode(int mode);
    // The mode's label ("Caller ID", "DID", "PIN").
    std::string ModeLabel() const;
    int Count() const;
    CCallRouteEntry* Entry(int row) const;

    // A fresh entry tree of the mode, mailbox options limited to the
    // system's mailbox-number length.
    CParametersTree NewEntryTree() const;
    // The limit text while no entry can be added.
    std::string AddLimitText() const;
    // The dialog's check: empty and duplicate numbers (in this mode only);
    // editedRow -1 while adding.
    std::string CheckNumber(const std::string& number, int editedRow) const;
    // Adds / replaces after the checks; the refusal text, empty when done.
    std::string AddEntry(const CParametersTree& tree);
    std::string EditEntry(int row, const CParametersTree& tree);
    void DeleteEntries(std::vector<int> rows);
    // Mailboxes were deleted: their transfers become None.
    void OnMailboxesDeleted(const std::vector<uint32_t>& numbers);

private:
    void Changed() const;
    CServiceSettings& m_working;
    const ServicePageContext& m_context;
    int m_mode = 0;
};

// Sub-tab 1: the holidays of the working copy (at most 20, each at a slot
// of its own that never moves).
class HolidayTabLogic {
public:
    HolidayTabLogic(CServiceSettings& working, const ServicePageContext& context);

    static constexpr int kMaxHolidays = 20;
    int Count() const;
    CHolidayEntry* Entry(int row) const;
    // A fresh holiday tree named for the next number.
    CParametersTree NewHolidayTree() const;
    std::string AddLimitText() const;
    // Adds at the lowest free slot; the refusal text, empty when done.
    std::string AddHoliday(const CParametersTree& tree);
    void EditHoliday(int row, const CParametersTree& tree);
    void DeleteHolidays(std::vector<int> rows);
    // The service column's text (option name, with the mailbox or custom
    // service for options 2 and 3).
    std::string ServiceText(int row) const;
    std::string Cell(int row, int column) const;
    void OnMailboxesDeleted(const std::vector<uint32_t>& numbers);

    // The grid's columns: 0 name, 1 start date, 2 start time, 3 end date,
    // 4 end time, 5 retain, 6 greeting, 7 service (text only), 8 ports, 9 trunks.
    static constexpr int kColumns = 10;
    static constexpr int kStartDateColumn = 1;
    // How a column sorts (the dates by month and day, "not set" last).
    static int SortKind(int column);

private:
    CServiceSettings& m_working;
    const ServicePageContext& m_context;
};

// The service settings page: sub-tabs 0 routing, 1 holidays, 2 parameters,
// 3 custom services (made elsewhere).
class CTabServiceSettingsPage : public radurad::ITabPage {
public:
    explicit CTabServiceSettingsPage(ServicePageContext context);

    CServiceSettings& Working() { return m_working; }
    RoutingTabLogic& Routing() { return m_routing; }
    HolidayTabLogic& Holidays() { return m_holidays; }
    const ServicePageContext& Context() const { return m_context; }

    // Checks run on commit, one per sub-tab that has edits pending (the
    // widgets add theirs: the parameter tree's editor, the custom services).
    using SubTabCheck = std::function<bool()>;
    void AddCommitCheck(SubTabCheck check) { m_checks.push_back(std::move(check)); }

    // The PBX parameters page's marks.
    void SetChangedByPbx(uint32_t mark) { m_changedByPbx = mark; }
    // The PBX parameters page's snapshot, kept while this page may still roll
    // back to it (the PBX page may close first).
    std::shared_ptr<CRelativeParametersFile> heldSnapshot;
    void SetValuesPushed(bool pushed) { m_valuesPushed = pushed; }

    // Commit: every check, then the working copy into the document (with the
    // deletions); false leaves the document as it was.
    bool Commit();
    // Back to the snapshot; false (reported) when it cannot be read.
    bool RollBack(bool askedNo);

    bool ApplyPageData() override { return Commit(); }
    bool ConfirmClosePage() override;
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;

    // Set while notifications of deleted mailboxes reach the page: the
    // document's list of deleted numbers (code 101).
    std::function<const std::vector<uint32_t>*()> deletedMailboxes;
    // After the working copy was replaced or cleaned: the widgets refill.
    std::function<void()> workingReplaced;
    // After the PBX parameters page replaced the working copy with the
    // document's: the grids refill; the parameter tree keeps its items and
    // takes only the operators' extensions the PBX sets (its other values
    // may hold edits not applied yet).
    std::function<void()> operatorExtensionsReplaced;
    // Hands values the widgets still hold to the working copy.
    std::function<void()> takeEdits;
    // The sub-pages hosted elsewhere (the custom services) hear the page's
    // notifications 101 and 103 after the working copy took them.
    std::function<void(int32_t code, uint32_t data)> notifySubPages;

private:
    void Report(const std::string& text) const;
    ServicePageContext m_context;
    CServiceSettings m_working;
    RoutingTabLogic m_routing;
    HolidayTabLogic m_holidays;
    std::vector<SubTabCheck> m_checks;
    uint32_t m_changedByPbx = 0;
    bool m_valuesPushed = false;
    bool m_copied = false;
};

}  // namespace settingspages
