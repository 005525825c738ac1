/*
 * Ties the columns of the mailbox grid to node paths and cell flags, so that a column number leads
 * to a node in a mailbox's tree. The position in a constant array gives the column number; the
 * table's constructor loads the array into a hash map keyed by column and row. NodeForColumn reads
 * a template back and resolves its path in the tree it is given. The table keeps paths and no
 * nodes, so one shared table serves any mailbox.
 */
#include "console/editors/mailboxes/mailbox_columns.h"

#include "outside/templates/paramtree.h"

using namespace mailboxes;

namespace {

struct Column {
    const char* path;  // null: the column has no entry
    uint16_t flags;
};

// The place of an entry is its grid column, counted from 0, so adding or removing a line renumbers
// the columns after it. The three null entries hold places 10 to 12 and put IDMessageWaitingLamp
// at 13.
constexpr Column kColumns[] = {
    {"IDMailboxParam|IDMailboxNo", kCellReadOnly | kCellNoPaste},
    {"IDMailboxParam|IDMailboxFName", 0},
    {"IDMailboxParam|IDMailboxLName", 0},
    {"IDMailboxParam|IDMailboxExt", kCellNoPaste},
    {"IDMailboxParam|IDMailboxCOS", 0},
    {"IDMailboxParam|IDMbxCoveringExt", 0},
    {"IDMailboxParam|IDMbxInterviewMbx", kCellNoPaste},
    {"IDMailboxParam|IDAllCallsTransfer", 0},
    {"IDMailboxParam|IDMbxCallTransferSeq", 0},
    {"IDMailboxParam|IDMbxNoAnswerTime", 0},
    {nullptr, 0},
    {nullptr, 0},
    {nullptr, 0},
    {"IDNotifParams|IDMessageWaitingLamp", 0},
    {"IDNotifParams|IDBeeperCallback", 0},
    {"IDNotifParams|IDDeviceNotif", 0},
    {"IDNotifParams|IDNotificationSchedule", 0},
    {"IDNotifParams|IDDeviceNotifTimer|IDNpDeviceStartDelayTime", 0},
    {"IDNotifParams|IDDeviceNotifTimer|IDNpDevInervT12", 0},
    {"IDNotifParams|IDDeviceNotifTimer|IDNpDevInervT23", 0},
    {"IDNotifParams|IDDeviceNotifTimer|IDNpDevInervT31", 0},
    {"IDExternalMessageDelivery|IDActive1", 0},
    {"IDExternalMessageDelivery|IDPromptMode", 0},
    {"IDAutoFwd|IDActive", 0},
    {"IDAutoFwd|IDAutoFwdMailboxNumber", 0},
    {"IDAutoFwd|IDAfDelayTime", 0},
    {"IDAutoFwd|IDFwdMode", 0},
    {"IDPersonalCustomService", 0},
    {"IDPDL|IDPDLNo1|IDPlName", 0},
    {"IDPDL|IDPDLNo1|IDPersonalDistributionListMembers", 0},
    {"IDPDL|IDPDLNo2|IDPlName", 0},
    {"IDPDL|IDPDLNo2|IDPersonalDistributionListMembers", 0},
    {"IDPDL|IDPDLNo3|IDPlName", 0},
    {"IDPDL|IDPDLNo3|IDPersonalDistributionListMembers", 0},
    {"IDPDL|IDPDLNo4|IDPlName", 0},
    {"IDPDL|IDPDLNo4|IDPersonalDistributionListMembers", 0},
    {"IDRemCallFWD|IDRcTelNumber1", 0},
    {"IDRemCallFWD|IDRcTelNumber2", 0},
    {"IDAutoLogin|IDExtension", 0},
    {"IDAutoLogin|IDAlCID1", kCellNoPaste},
    {"IDAutoLogin|IDAlCID2", kCellNoPaste},
    {"IDAutoLogin|IDAlDID", kCellNoPaste},
    {"IDAutoLogin|IDAlTrunk", kCellNoPaste},
    {"IDAutoLogin|IDTollSaver1", 0},
    {"IDEmailOption|IDEmUsername", 0},
    {"IDEmailOption|IDEmAddress", 0},
    {"IDEmailOption|IDSendEmailNewMsg", 0},
    {"IDEmailOption|IDEmAttachVoiceFile", 0},
    {"IDEmailOption|IDEmailSchedule", 0},
};

}  // namespace

void CCellTemplateMap::SetCellTemplate(int column, int row, const std::string& path, uint16_t flags) {
    // Replaces an earlier template of the same key. Key keeps 16 bits of each number: column 3
    // with row -1 becomes 0x0003FFFF, so real rows must stay below 65535.
    m_entries[Key(column, row)] = Entry{path, flags};
}

const CCellTemplateMap::Entry* CCellTemplateMap::Lookup(int row, int column) const {
    auto it = m_entries.find(Key(column, row));
    return it == m_entries.end() ? nullptr : &it->second;
}

CMailboxColumnTable::CMailboxColumnTable() {
    int column = 0;
    for (const Column& c : kColumns) {
        if (c.path) SetColumnTemplate(column, c.path, c.flags);
        // Null entries are counted too; otherwise the columns after them would move up.
        ++column;
    }
}

CParametersNode* CMailboxColumnTable::NodeForColumn(int column, const CParametersTree& tree0) const {
    const Entry* entry = LookupColumn(column);
    // Columns 10 to 12 and numbers beyond the array end here.
    if (!entry || entry->path.empty()) return nullptr;
    return tree0.GetParameterNodeByID(entry->path.c_str());
}

const CMailboxColumnTable& MailboxColumnTable() {
    // Built on the first call and constant from then on.
    static const CMailboxColumnTable table;
    return table;
}
