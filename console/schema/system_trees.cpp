/*
 * Describes the system settings as constexpr row tables and turns them into parameter trees. The
 * DescribeParameters methods hand their tables to BuildNodes and hang whole trees under a parent
 * with InsertParameterNode; CSystemParametersTree joins the main subtrees at top level this way.
 * Where a name, id or default depends on a number, the rows are filled in at run time. The order
 * of rows and calls decides the order of the nodes, so moving one changes the layout. The
 * functions at the end find the e-mail subtree and swap its layout, matching old and new nodes by
 * id.
 */
#include "console/schema/system_trees.h"

#include <array>
#include <string>

using namespace schema;

namespace {

// ---- Time Setting ----
constexpr int32_t kTimeFormat[] = {204, 205, 0};
// As in the other id lists here, a 0 closes the list, so 0 cannot be an entry. The last argument
// of ListNode names the id chosen by default, here 207, the second entry.
constexpr int32_t kPbxSync[] = {206, 207, 0};

// The first argument of a row is the index of its parent row in the same table, and -1 means no
// parent there. The three hours rows name 5 and so hang under "Daily Hours Setting". Inserting or
// removing a row shifts the later indexes, so the parent numbers and the trailing index comments
// must be changed with it.
constexpr NodeDef kTimeSettingRows[] = {
    Group(-1, 504, "Time Setting", 1),
    Group(0, 505, "System Clock"),  // 1
    PathNode(1, 368, "System Date/Time"),
    ListNode(1, 506, "Format", kTimeFormat, 204),
    ListNode(1, 507, "PBX Synchronisation", kPbxSync, 207),
    Group(0, 508, "Daily Hours Setting"),  // 5
    TimeNode(5, 509, "Morning Hours Start Time (HH:MM)", "03:00"),
    TimeNode(5, 510, "Afternoon Hours Start Time (HH:MM)", "12:00"),
    TimeNode(5, 511, "Evening Hours Start Time (HH:MM)", "18:00"),
    Group(0, 512, "Daylight Saving Time"),  // 9
    Group(9, 513, "None").WithEditor(Editor::kOptionFirst).State(1),
    Group(9, 514, "Enter Time Frame").WithEditor(Editor::kOption),  // 11
    DateNowNode(11, 515, "Start Date"),
    DateNowNode(11, 516, "End Date"),
};

// ---- Prompt Setting ----
constexpr int32_t kPrimaryLang[] = {180, 0};
// The lists for Language 1 to 5 hold a single id each, 181 to 185, which is also the default of
// the matching row.
constexpr int32_t kLanguage1[] = {181, 0};
constexpr int32_t kLanguage2[] = {182, 0};
constexpr int32_t kLanguage3[] = {183, 0};
constexpr int32_t kLanguage4[] = {184, 0};
constexpr int32_t kLanguage5[] = {185, 0};
// One list shared by the five languages. Their defaults differ by position: Language 1 starts at
// 171, Language 2 at 172, up to 175 for Language 5.
constexpr int32_t kDtmf[] = {170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 0};

// Each language takes three rows, a group and its two lists, so the group of language n is row 2 +
// 3 * (n - 1): 2, 5, 8, 11 and 14.
constexpr NodeDef kPromptSettingRows[] = {
    Group(-1, 479, "Prompt Setting", 1),
    ListNode(0, 480, "Primary Language", kPrimaryLang, 180),
    Group(0, 481, "Language 1"),  // 2
    ListNode(2, 482, "Language", kLanguage1, 181),
    ListNode(2, 483, "DTMF", kDtmf, 171),
    Group(0, 484, "Language 2"),  // 5
    ListNode(5, 485, "Language", kLanguage2, 182),
    ListNode(5, 486, "DTMF", kDtmf, 172),
    Group(0, 487, "Language 3"),  // 8
    ListNode(8, 488, "Language", kLanguage3, 183),
    ListNode(8, 489, "DTMF", kDtmf, 173),
    Group(0, 490, "Language 4"),  // 11
    ListNode(11, 491, "Language", kLanguage4, 184),
    ListNode(11, 492, "DTMF", kDtmf, 174),
    Group(0, 493, "Language 5"),  // 14
    ListNode(14, 494, "Language", kLanguage5, 185),
    ListNode(14, 495, "DTMF", kDtmf, 175),
    IntNode(0, 369, "Selection Menu Wait Time (0-20 s)", 6),
    IntNode(0, 370, "Selection Menu Repeat Cycle (1-3 times)", 1),
    IntNode(0, 371, "Delay Time After Connected Received for Incoming (0-10 s)", 0),
    IntNode(0, 372, "Delay Time After Connected Received for Outgoing (0-10 s)", 0),
    PathNode(0, 626, "System Guidance (1-10)"),
};

// ---- PBX Environment, PBX Parameters, Dialling Parameters ----
constexpr int32_t kPbxType[] = {129, 130, 131, 132, 133, 0};
constexpr int32_t kIntegrationMode[] = {136, 137, 138, 139, 0};
// Joined to the label by string literal concatenation, so it is display text only. The length
// limit is passed separately as the 16 at the end of the row, and the two must be kept in step.
#define PBX_SEQ " (Up to 16 digits / [0-9 * # D R F T X , ;])"

// Used both by CPbxEnvironmentTree alone and, through that tree, as the first child of PBX
// Parameters, so a change here shows up in both places.
constexpr NodeDef kPbxEnvironmentRows[] = {
    Group(-1, 451, "PBX Environment", 0),
    ListNode(0, 619, "PBX Type", kPbxType, 133),
    ListNode(0, 618, "Integration Mode", kIntegrationMode, 138).State(2),
    IntNode(0, 373, "Maximum Extension Number Length (2-5 digits)", 4),
    PathNode(0, 374, "Extension Number of VPS Port (2-5 digits)"),
    TextNode(0, 376, "Operator Transfer Sequence" PBX_SEQ, "FX", 16),
    TextNode(0, 377, "Extension Transfer Sequence" PBX_SEQ, "FX", 16),
    TextNode(0, 3025, "Alternate Extension Transfer Sequence" PBX_SEQ, "FX", 16),
    TextNode(0, 379, "Reconnect Sequence on Busy" PBX_SEQ, "F", 16),
    TextNode(0, 380, "Reconnect Sequence on No Answer" PBX_SEQ, "F", 16),
    TextNode(0, 381, "Reconnect Sequence on Refuse Call" PBX_SEQ, "F", 16),
    TextNode(0, 382, "Light-On Sequence for Message Waiting Lamp" PBX_SEQ, "", 16),
    TextNode(0, 383, "Light-Off Sequence for Message Waiting Lamp" PBX_SEQ, "", 16),
    IntNode(0, 384, "Message Waiting Lamp Retry Time (0-5 times)", 3),
    IntNode(0, 385, "Message Waiting Lamp Interval Time (1-60 min)", 1),
    TextNode(0, 386, "Call Waiting Sequence" PBX_SEQ, "1", 16),
    TextNode(0, 387, "Release Sequence for Call Waiting" PBX_SEQ, "F", 16),
    ListNode(0, 388, "Receiving Caller ID", kEnableDisable, kEnabled),
    IntNode(0, 390, "Waiting Time for Receiving Caller ID (0-10 s)", 5),
};
#undef PBX_SEQ

// A different character set from the PBX sequences: A to D are listed here, while F, R, T and X
// are not.
#define INBAND_SEQ " (Up to 16 digits / [0-9 * # A B C D])"
// The root has a table of its own because a separate tree must be inserted between it and the
// remaining rows. One table could not leave room for that subtree.
constexpr NodeDef kPbxParametersRoot[] = {Group(-1, 462, "PBX Parameters", 1)};
// Built under the root after the copied PBX Environment.
constexpr NodeDef kPbxParametersRest[] = {
    Group(-1, 463, "Inband Signaling"),
    TextNode(0, 464, "Ringback" INBAND_SEQ, "1", 16),
    TextNode(0, 465, "Busy" INBAND_SEQ, "2", 16),
    TextNode(0, 466, "Reorder" INBAND_SEQ, "3", 16),
    TextNode(0, 467, "DND" INBAND_SEQ, "4", 16),
    TextNode(0, 468, "Answer" INBAND_SEQ, "5", 16),
    TextNode(0, 469, "Forward to VM Ringing" INBAND_SEQ, "6", 16),
    TextNode(0, 470, "Forward to VM Busy" INBAND_SEQ, "7", 16),
    TextNode(0, 471, "Forward to Other Extension" INBAND_SEQ, "8", 16),
    TextNode(0, 472, "Confirmation" INBAND_SEQ, "9", 16),
    TextNode(0, 473, "Disconnect" INBAND_SEQ, "#9", 16),
    Group(-1, 474, "Digit Translation Table"),  // 11
    IntNode(11, 393, "Inter-Digit Timeout (1-4 s)", 1),
    PathNode(11, 625, "Translation Table"),
};
#undef INBAND_SEQ

// An IntNode row carries its default but no bounds; the range appears only in the label. Defaults
// are in the label's unit, so the pause for "," is 1000 ms, which is ten steps of 100 ms.
constexpr NodeDef kDiallingRows[] = {
    Group(-1, 281, "Dialling Parameters", 1),
    TextNode(0, 394, "Number of Digits to Access Outside Line (0-8 digits)", "1"),
    IntNode(0, 395, "Call Transfer No Answer Time (10-60 s)", 20),
    IntNode(0, 396, "Outgoing Call No Answer Time (10-90 s)", 30),
    IntNode(0, 397, "Pause Time for \",\" (100-9900 ms, units 100 ms)", 1000),
    IntNode(0, 398, "Pause Time for \";\" (100-9900 ms, units 100 ms)", 3000),
    TextNode(0, 399, "Outside Call Setup Sequence (Up to 16 digits / [0-9 * # D F R T , ;])", "T", 16),
};

// ---- Message waiting notification, external message delivery ----
constexpr int32_t kYesNo[] = {107, 108, 0};

// The port rows are text, not numbers, so that one field can hold a range: the default "1-24"
// covers the whole span given in the label.
constexpr NodeDef kMwnRows[] = {
    Group(-1, 340, "Message Waiting Notification", 1),
    TextNode(0, 400, "Outgoing Call Ports [1 - 24]", "1-24"),
    TextNode(0, 401, "Message Waiting Lamp Ports [1 - 24]", "1-24"),
    ListNode(0, 341, "Message Waiting Lamp for Every Message", kYesNo, 107),
    TextNode(0, 402, "Max Digits for Callback No. (1-48 digits)", "20", 48),
    IntNode(0, 403, "Callback No. Entry Interdigit Time-Out (1-10 s)", 5),
    TextNode(0, 404, "System Callback No. (Up to 32 digits)", "", 32),
};

// Defaults have to fit the range in their own label. The no-answer delay starts at 60, the lowest
// value its label allows, while the busy delay starts at 3.
constexpr NodeDef kEmdRows[] = {
    Group(-1, 503, "External Message Delivery", 1),
    IntNode(0, 405, "Retry Times", 3),
    IntNode(0, 406, "Busy Delay (1-60 min)", 3),
    IntNode(0, 407, "No Answer Delay (60-120 min)", 60),
    TextNode(0, 408, "Outgoing Call Ports [1 - 24]", "1-24"),
    IntNode(0, 409, "Message Length (1-6 min)", 3),
    IntNode(0, 410, "Max. Messages for Mailboxes (1-100 msgs)", 3),
    IntNode(0, 411, "System External Message Delivery Duration Time (1-9 min)", 3),
    TextNode(0, 412, "Company Telephone No (Up to 32 digits)", "", 32),
};

// ---- Intercom paging ----
constexpr NodeDef kIntercomHead[] = {
    Group(-1, 286, "Intercom Paging Parameters", 1),
    TextNode(0, 413, "Intercom Paging Sequence (Up to 16 digits / [0-9 * # D F R T , ; X])", "FX,", 16),
    TextNode(0, 414, "Release for Intercom Paging (Up to 16 digits / [0-9 * # D F R T , ; X])", "F,", 16),
    IntNode(0, 415, "No Answer Time for Intercom Paging (1-30 s)", 5),
    IntNode(0, 416, "Announcement Repeat Cycle (1-3 times)", 1),
    IntNode(0, 417, "Intercom Paging Retry (1-10 times)", 2),
    ListNode(0, 287, "Caller Recorded Name Announcement Mode", kEnableDisable, kDisabled),
    Group(0, 288, "Paging Code"),  // 7
};
// Also limits the ids: group n gets 289 + n, so 32 groups fill 290 to 321. A 33rd would get 322,
// which is already the id of the Outside Transfer Sequence root.
constexpr int kPagingGroups = 32;
// Groups 1 to 16 start with a code, and groups 17 to 32 start empty.
constexpr int kPagingGroupsWithDefault = 16;

// ---- Fax, disconnect, transfer to outside ----
constexpr int32_t kFaxCoverage[] = {66, 67, 68, 0};
constexpr int32_t kFaxNotif[] = {69, 70, 71, 0};
constexpr int32_t kAnswerMode[] = {103, 104, 0};

constexpr NodeDef kDisconnectRows[] = {
    Group(-1, 282, "Disconnect Parameters", 1),
    IntNode(0, 423, "Maximum Silence Time (0-60 s)", 10),
    IntNode(0, 424, "Maximum Continuous Tone Time (0-60 s)", 6),
    IntNode(0, 425, "Maximum Cyclic Tone Time (0-60 s)", 6),
    IntNode(0, 426, "Maximum Call Duration (0-60 min)", 10),
};

// The ids do not ascend here (284, 419, 420, 421, 422, 285, 367). Position is what counts, so the
// rows must not be sorted by id.
constexpr NodeDef kFaxRows[] = {
    Group(-1, 283, "Fax Management", 1),
    ListNode(0, 284, "Automatic Transfer of Incoming Fax Call", kEnableDisable, kDisabled),
    TextNode(0, 419, "Main Fax Extension No. (2-5 digits)", "", 5),
    TextNode(0, 420, "Alternate Fax Extension No. (2-5 digits)", "", 5),
    IntNode(0, 421, "Fax No Answer Time (5-60 s)", 10),
    TextNode(0, 422, "Fax Manager Mailbox No. (2-5 digits)", ""),
    ListNode(0, 285, "Fax No Answer Coverage Mode", kFaxCoverage, 66),
    ListNode(0, 367, "Fax Notification Mode", kFaxNotif, 69),
};

// Lists N, which the transfer defaults "FTN" and "F*60TN" use, and does not list X as the PBX
// sequences do.
#define OUT_SEQ " (Up to 16 digits / [0-9 * # D F R T , ; N])"
constexpr NodeDef kOutsideTransferRows[] = {
    Group(-1, 322, "Outside Transfer Sequence", 0),
    TextNode(0, 439, "Call Transfer to Outside Sequence" OUT_SEQ, "FTN", 16),
    TextNode(0, 440, "Call Transfer to Outside Reconnect Sequence on Busy" OUT_SEQ, "F,,", 16),
    TextNode(0, 441, "Call Transfer to Outside Reconnect Sequence on No Answer" OUT_SEQ, "F,,", 16),
    TextNode(0, 442, "EFA Transfer Sequence" OUT_SEQ, "F*60TN", 16),
    TextNode(0, 443, "EFA Transfer Reconnect Sequence on Busy" OUT_SEQ, "F6", 16),
    TextNode(0, 444, "EFA Transfer Reconnect Sequence on No Answer" OUT_SEQ, "F6", 16),
    ListNode(0, 323, "Call Transfer to Outside Answer Mode", kAnswerMode, 103),
    ListNode(0, 324, "Ignore Received First DTMF", kEnableDisable, kEnabled),
};
#undef OUT_SEQ

// Kept apart from the rows below for the same reason as the PBX Parameters root: a whole subtree
// goes in between.
constexpr NodeDef kTransferRoot[] = {Group(-1, 339, "Transfer to Outside", 1)};
// These rows have parent -1 and no group of their own, so they become direct children of the node
// passed to BuildNodes.
constexpr NodeDef kTransferMiddle[] = {
    PathNode(-1, 621, "Trunk Group"),
    IntNode(-1, 445, "Number of Digits in Telephone Number (1-20)", 8),
};

// Row 0 (root id and name) and row 2 (Long Distance Call id) are set per table.
constexpr NodeDef kCallerIdModifyRows[] = {
    Group(-1, 0, "", 0),
    PathNode(0, 446, "Local Area / International Call Code"),
    Group(0, 0, "Long Distance Call"),
    TextNode(2, 447, "Remove Digit (0-9)", "0"),
    TextNode(2, 448, "Additional Digit (Up to 4 digits/[0-9 * #])", "", 4),
};

// ---- E-mail integration ----
constexpr NodeDef kEmailRows[] = {
    Group(-1, 496, "E-mail Integration", 1),
    ListNode(0, 497, "E-mail Integration", kEnableDisable, kDisabled),
    TextNode(0, 429, "Mail Address (Up to 128 ASCII characters)", "", 128),
    TextNode(0, 428, "Full Name (Up to 64 ASCII characters)", "", 64),
    TextNode(0, 431, "SMTP Server Address [X.X.X.X (X=0-255)]", "", 15),
    TextNode(0, 432, "Maximum Message Length (1-30 min)", "5"),
    Group(0, 498, "Advanced Settings"),  // 6
    IntNode(6, 433, "SMTP Server Port (1-65535)", 25),
    IntNode(6, 434, "POP Server Port (1-65535)", 110),
    ListNode(6, 499, "POP Before SMTP", kEnableDisable, kDisabled),
    TextNode(6, 435, "POP Before SMTP Username (Up to 64 ASCII characters)", "", 64),
    TextNode(6, 436, "POP Before SMTP Password (Up to 64 ASCII characters)", "", 64),
    ListNode(6, 500, "SMTP Authentication", kEnableDisable, kDisabled),
    TextNode(6, 437, "SMTP Authentication Username (Up to 64 ASCII characters)", "", 64),
    TextNode(6, 438, "SMTP Authentication Password (Up to 64 ASCII characters)", "", 64),
    ListNode(6, 501, "SMTP Over SSL", kEnableDisable, kDisabled),
    ListNode(6, 502, "POP Over SSL", kEnableDisable, kDisabled),
};

// Layout 2.0: the same first six children; under Advanced Settings the SMTP
// group (port, authentication, its user name and password, SSL) and the POP
// group (server address, port, POP before SMTP, its user name and password,
// SSL), in the order of the unit's record walk.
constexpr NodeDef kEmailGroupedRows[] = {
    Group(-1, 496, "E-mail Integration", 1),
    ListNode(0, 497, "E-mail Integration", kEnableDisable, kDisabled),
    TextNode(0, 429, "Mail Address (Up to 128 ASCII characters)", "", 128),
    TextNode(0, 428, "Full Name (Up to 64 ASCII characters)", "", 64),
    TextNode(0, 431, "SMTP Server Address [X.X.X.X (X=0-255)]", "", 15),
    TextNode(0, 432, "Maximum Message Length (1-30 min)", "5"),
    Group(0, 498, "Advanced Settings"),               // 6
    Group(6, EmailId::kSmtpGroup, "SMTP Server", 0),  // 7
    IntNode(7, 433, "SMTP Server Port (1-65535)", 25),
    ListNode(7, 500, "SMTP Authentication", kEnableDisable, kDisabled),
    TextNode(7, 437, "SMTP Authentication Username (Up to 64 ASCII characters)", "", 64),
    TextNode(7, 438, "SMTP Authentication Password (Up to 64 ASCII characters)", "", 64),
    ListNode(7, 501, "SMTP Over SSL", kEnableDisable, kDisabled),
    Group(6, EmailId::kPopGroup, "POP Server", 0),  // 13
    TextNode(13, EmailId::kPopServer, "POP Server Address [X.X.X.X (X=0-255)]", "", 15),
    IntNode(13, 434, "POP Server Port (1-65535)", 110),
    ListNode(13, 499, "POP Before SMTP", kEnableDisable, kDisabled),
    TextNode(13, 435, "POP Before SMTP Username (Up to 64 ASCII characters)", "", 64),
    TextNode(13, 436, "POP Before SMTP Password (Up to 64 ASCII characters)", "", 64),
    ListNode(13, 502, "POP Over SSL", kEnableDisable, kDisabled),
};

// ---- VM Menu (built in the main tree itself) ----
constexpr NodeDef kVmMenuRows[] = {
    Group(-1, 280, "VM Menu", 1).WithEditor(Editor::kExpanded),
    IntNode(0, 427, "Number of ports for VM Menu Service(0-24)", 12),
};

// ---- Select language ----
constexpr int32_t kPosAmPm[] = {160, 161, 162, 0};
constexpr int32_t kClockPrompt[] = {163, 164, 165, 0};
constexpr int32_t kMonthDay[] = {166, 167, 0};
constexpr int32_t kNoAnn[] = {168, 169, 0};

// The defaults are not always the first entry: the time stamp row starts at 161 and the
// announcement row at 169, each the second id of its list.
constexpr NodeDef kSelectLanguageRows[] = {
    Group(-1, 2977, "Select Language", 1),
    ListNode(0, 475, "Position of \"AM/PM\" in Time Stamp", kPosAmPm, 161),
    ListNode(0, 476, "\"O'clock\" Prompt", kClockPrompt, 163),
    ListNode(0, 477, "Month/Day Prompt", kMonthDay, 166),
    ListNode(0, 478, "# Announcement Mode", kNoAnn, 169),
};

// ---- Trunk group ----
constexpr NodeDef kTrunkGroupRows[] = {
    Group(-1, 335, "Trunk Group", 0),
    ListNode(0, 336, "EFA Transfer", kEnableDisable, kEnabled),
    ListNode(0, 337, "Caller ID Callback", kEnableDisable, kDisabled),
    TextNode(0, 449, "Outside Line Access Sequence for Caller ID Callback (Up to 16 digits / [0-9 * # D F R T , ;])",
             "9T", 16),
    // A list of the table numbers 1 to 4 (literal values, registered after the build).
    IntNode(0, 338, "Use Caller-ID Modify Table No.", 1).WithEditor(Editor::kList),
};

}  // namespace

// A fixed tree needs nothing but its table; the one-line methods below work the same way.
void CTimeSettingTree::DescribeParameters() {
    BuildNodes(*this, kTimeSettingRows);
}
void CPromptSettingTree::DescribeParameters() {
    BuildNodes(*this, kPromptSettingRows);
}
void CPbxEnvironmentTree::DescribeParameters() {
    BuildNodes(*this, kPbxEnvironmentRows);
}

// The three steps must keep this order: the root first, because both later calls need it as
// parent, then the environment subtree as first child, then the signaling and translation groups
// after it.
void CPbxParametersTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kPbxParametersRoot);
    InsertParameterNode(*this, new CPbxEnvironmentTree(), root);
    BuildNodes(*this, kPbxParametersRest, root);
}

void CDiallingParametersTree::DescribeParameters() {
    BuildNodes(*this, kDiallingRows);
}
void CMessageWaitingNotificationTree::DescribeParameters() {
    BuildNodes(*this, kMwnRows);
}
void CExternalMessageDeliveryTree::DescribeParameters() {
    BuildNodes(*this, kEmdRows);
}

// Builds the fixed rows first, then generates one row per paging group and adds them under the
// "Paging Code" group.
void CIntercomPagingTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kIntercomHead);
    // GetChild counts from 0 and the root is row 0, so child 6 is row 7, "Paging Code". Adding a
    // row before that group means changing this index.
    CParametersNode* pagingCode = GetChild(root, 6);
    std::vector<std::string> names;
    std::vector<std::string> defaults;
    std::vector<NodeDef> codes;
    // The rows keep raw pointers into these strings. Without the reserve, a growing vector would
    // move its strings and could leave the earlier pointers dangling. Both vectors must also
    // outlive the BuildNodes call below.
    names.reserve(kPagingGroups);
    defaults.reserve(kPagingGroups);
    for (int group = 1; group <= kPagingGroups; ++group) {
        names.push_back(FormatNumbered("Paging Code for Group %02d", group));
        // Group 1 gets "*3301", group 16 gets "*3316", and group 17 onwards gets an empty string.
        defaults.push_back(group <= kPagingGroupsWithDefault ? FormatNumbered("*33%02d", group) : "");
        // The parent is -1 because "Paging Code" is not a row of this generated table; it is
        // passed to BuildNodes instead. Ids run from 290 for group 1 to 321 for group 32.
        codes.push_back(TextNode(-1, 289 + group, names.back().c_str(), defaults.back().c_str(), 16));
    }
    // Comes after the loop so that it is the last child, the 33rd. Its id lies outside the
    // numbered run.
    codes.push_back(TextNode(-1, 418, "Paging Code for All Groups", "", 16));
    BuildNodes(*this, codes, pagingCode);
}

void CFaxManagementTree::DescribeParameters() {
    BuildNodes(*this, kFaxRows);
}
void CDisconnectParametersTree::DescribeParameters() {
    BuildNodes(*this, kDisconnectRows);
}
void COutsideTransferSequenceTree::DescribeParameters() {
    BuildNodes(*this, kOutsideTransferRows);
}

// The table number is set in the initializer list, before the body runs, because
// DescribeParameters reads it. The qualified call names this class's own version, as virtual
// dispatch inside a constructor does not reach a further derived class.
CCallerIdModifyTableTree::CCallerIdModifyTableTree(int table) : m_table(table) {
    CCallerIdModifyTableTree::DescribeParameters();
}

// Works on a copy because the shared table is constexpr and the root id, root name and group id
// differ per table.
void CCallerIdModifyTableTree::DescribeParameters() {
    std::array<NodeDef, std::size(kCallerIdModifyRows)> rows;
    std::copy(std::begin(kCallerIdModifyRows), std::end(kCallerIdModifyRows), rows.begin());
    // Must stay alive until BuildNodes returns, as row 0 only points to its characters.
    const std::string name = FormatNumbered("Caller-ID Modify Table No. %d", m_table);
    // Tables 1 to 4 get root ids 326 to 329 and, below, group ids 331 to 334. A fifth table would
    // get 330 and 335, and 335 is already the Trunk Group root. The ids 446 to 448 of the other
    // rows repeat in each table, so an id alone does not tell the tables apart.
    rows[0].id = 325 + m_table;
    rows[0].name = name.c_str();
    rows[2].id = 330 + m_table;
    BuildNodes(*this, rows);
}

// The children of the root end up as the outside transfer sequence, the trunk group link, the
// digit count, and then the modify tables in number order.
void CTransferToOutsideTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kTransferRoot);
    InsertParameterNode(*this, new COutsideTransferSequenceTree(), root);
    BuildNodes(*this, kTransferMiddle, root);
    for (int table = 1; table <= kCallerIdModifyTableCount; ++table) {
        InsertParameterNode(*this, new CCallerIdModifyTableTree(table), root);
    }
}

// The layout must be stored before the build, since DescribeParameters picks its table by it.
CEmailIntegrationTree::CEmailIntegrationTree(EmailLayout layout) : m_layout(layout) {
    CEmailIntegrationTree::DescribeParameters();
}

// Anything other than kGrouped builds the flat table.
void CEmailIntegrationTree::DescribeParameters() {
    if (m_layout == EmailLayout::kGrouped) {
        BuildNodes(*this, kEmailGroupedRows);
    } else {
        BuildNodes(*this, kEmailRows);
    }
}

CSystemParametersTree::CSystemParametersTree(EmailLayout layout) : m_emailLayout(layout) {
    CSystemParametersTree::DescribeParameters();
}

// A null parent puts a subtree at top level, so the call order is the order of the twelve
// top-level nodes.
void CSystemParametersTree::DescribeParameters() {
    InsertParameterNode(*this, new CTimeSettingTree(), nullptr);
    InsertParameterNode(*this, new CPromptSettingTree(), nullptr);
    InsertParameterNode(*this, new CPbxParametersTree(), nullptr);
    InsertParameterNode(*this, new CDiallingParametersTree(), nullptr);
    InsertParameterNode(*this, new CMessageWaitingNotificationTree(), nullptr);
    InsertParameterNode(*this, new CExternalMessageDeliveryTree(), nullptr);
    InsertParameterNode(*this, new CIntercomPagingTree(), nullptr);
    InsertParameterNode(*this, new CFaxManagementTree(), nullptr);
    InsertParameterNode(*this, new CDisconnectParametersTree(), nullptr);
    InsertParameterNode(*this, new CTransferToOutsideTree(), nullptr);
    // Adds its group straight to this tree, with no tree class of its own. It has to stay between
    // Transfer to Outside and E-mail Integration to keep its position.
    BuildNodes(*this, kVmMenuRows);
    // The only subtree here that depends on the layout given to the constructor.
    InsertParameterNode(*this, new CEmailIntegrationTree(m_emailLayout), nullptr);
}

void CSelectLanguageTree::DescribeParameters() {
    BuildNodes(*this, kSelectLanguageRows);
}

CVpsPortTree::CVpsPortTree(int port) : m_port(port) {
    CVpsPortTree::DescribeParameters();
}

// Makes a single row with no group above it; the port number goes into both name and id. Ports 1
// to 24 get ids 343 to 366, and a 25th would get 367, which the fax notification row already uses.
void CVpsPortTree::DescribeParameters() {
    const std::string name = FormatNumbered("Port %d (2-5 digits)", m_port);
    const NodeDef row[] = {TextNode(-1, 342 + m_port, name.c_str(), "", 5).Style(0)};
    BuildNodes(*this, row);
}

// Builds the group first, because each port tree is then inserted under it in port order.
void CVpsPortExtensionTree::DescribeParameters() {
    constexpr NodeDef kRoot[] = {Group(-1, 450, "Extension Number of VPS Port", 0)};
    CParametersNode* root = BuildNodes(*this, kRoot);
    for (int port = 1; port <= kVpsPortCount; ++port) {
        InsertParameterNode(*this, new CVpsPortTree(port), root);
    }
}

CTranslationTableTree::CTranslationTableTree(int table) : m_table(table) {
    CTranslationTableTree::DescribeParameters();
}

// Only the root differs between tables: tables 1 to 8 get ids 453 to 460. The digit rows use 391
// and 392 in every table, so the parent is needed to tell them apart.
void CTranslationTableTree::DescribeParameters() {
    const std::string name = FormatNumbered("Translation Table (Table %d)", m_table);
    const NodeDef rows[] = {
        Group(-1, 452 + m_table, name.c_str(), 0),
        TextNode(0, 391, "Input digit (Up to 20 digits : 0-9, *, #, A-D, S(Skip), K(Keep))", "", 20),
        TextNode(0, 392, "Output digit (Up to 20 digits : 0-9, *, #, A-D, K)", "", 20),
    };
    BuildNodes(*this, rows);
}

// Its own root id, 461, directly follows that of table 8, so a ninth table would get the same id.
void CTranslationTablesTree::DescribeParameters() {
    constexpr NodeDef kRoot[] = {Group(-1, 461, "Translation Table", 1)};
    CParametersNode* root = BuildNodes(*this, kRoot);
    for (int table = 1; table <= kTranslationTableCount; ++table) {
        InsertParameterNode(*this, new CTranslationTableTree(table), root);
    }
}

void CTrunkGroupTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kTrunkGroupRows);
    // Child 3 is row 4 of the table, the modify table number, as the root itself is row 0. If the
    // node or its descriptor is missing, the list is skipped and the rest of the tree stays as
    // built.
    if (CParametersNode* table = GetChild(root, 3); table && table->GetParameterDescriptor()) {
        // These are plain numbers rather than text ids, which is why the row could not use
        // ListNode. The empty CVariant at the end takes the place that 0 has in the id lists.
        const CVariant tables[] = {CVariant(1), CVariant(2), CVariant(3), CVariant(4), CVariant()};
        table->GetParameterDescriptor()->Enumeration(tables);
    }
}

namespace schema {

namespace {

// Gives 0 for a null node or one without a descriptor, so callers can compare ids without checking
// first.
int32_t IdOf(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d ? d->GetID() : 0;
}

// The first node of the subtree (depth first, `node` included) with this id.
CParametersNode* FindById(CParametersNode* node, int32_t id) {
    if (!node) return nullptr;
    if (IdOf(node) == id) return node;
    // Each child's whole subtree is searched before its next sibling, and the first match ends the
    // search.
    for (CParametersNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (CParametersNode* found = FindById(c, id)) return found;
    }
    return nullptr;
}

// Copies value, state, user stream and name of `from` and of each node below
// it onto the node with the same id in the subtree `to`.
void CarryValues(const CParametersNode* from, CParametersNode* to) {
    const int32_t id = IdOf(from);
    // An id of 0 is skipped, or it would match any node without a descriptor. The search covers
    // all of `to` because a node may sit elsewhere in the other layout: 433 is under 498 when flat
    // and under 3145 when grouped. A node with no counterpart is dropped, so going from grouped to
    // flat loses the POP server address.
    if (CParametersNode* target = id ? FindById(to, id) : nullptr) {
        *target->GetParameterDescriptor() = *from->GetParameterDescriptor();
        // The name belongs to the node, not the descriptor, so the assignment above does not bring
        // it along.
        target->SetName(from->GetName().str(), from->IsNameKept());
    }
    // Goes on to the children even when this node had no match. The SMTP and POP groups do not
    // exist in the flat layout, but most of their children do.
    for (const CParametersNode* c = from->GetFirstChild(); c; c = c->GetNextSibling()) CarryValues(c, to);
}

}  // namespace

// Versions are matched exactly: 12 or 21 gives no layout rather than the nearest one, so callers
// must check for a value before using it.
std::optional<EmailLayout> EmailLayoutForTable(unsigned char version) {
    switch (version) {
        case 10:
        case 11:
            return EmailLayout::kFlat;
        case 20:
            return EmailLayout::kGrouped;
        default:
            return std::nullopt;
    }
}

// Looks only along the top-level siblings and never descends. The node returned is not const even
// though the tree is, and SetEmailLayout relies on that to replace it.
CParametersNode* FindEmailIntegration(const CParametersTree& tree) {
    for (CParametersNode* top = tree.GetRootItem(); top; top = top->GetNextSibling()) {
        if (IdOf(top) == EmailId::kRoot) return top;
    }
    return nullptr;
}

// Decides by the first node under Advanced Settings: 3145 means grouped, while the flat table has
// 433 there. The SMTP group must therefore stay the first child of that node.
EmailLayout EmailLayoutOf(const CParametersTree& tree) {
    CParametersNode* root = FindEmailIntegration(tree);
    CParametersNode* advanced = root ? root->GetFirstChild() : nullptr;
    while (advanced && IdOf(advanced) != EmailId::kAdvancedSettings) advanced = advanced->GetNextSibling();
    // An empty Advanced Settings gives a null first child, which IdOf turns into 0, so the result
    // is flat.
    return advanced && IdOf(advanced->GetFirstChild()) == EmailId::kSmtpGroup ? EmailLayout::kGrouped
                                                                              : EmailLayout::kFlat;
}

// Replaces the whole subtree, so after a change of layout pointers to its old nodes must not be
// used any more.
bool SetEmailLayout(CParametersTree& tree, EmailLayout layout) {
    CParametersNode* old = FindEmailIntegration(tree);
    if (!old) return false;
    // Returning early here keeps the existing nodes, and pointers to them, when there is nothing
    // to change.
    if (EmailLayoutOf(tree) == layout) return true;
    CEmailIntegrationTree fresh(layout);
    // Values are carried over while the old subtree still exists and the new one can still be
    // reached through `fresh`.
    CarryValues(old, fresh.GetRootItem());
    // The new subtree goes right after the old one, which then goes.
    if (!tree.MoveItems(fresh, old->GetParent(), old)) return false;
    // The old subtree has to last until here because it marks the place for the new one. For a
    // moment both roots have id 496 and a search would find the old one first, so the deletion
    // uses the saved pointer.
    return tree.DeleteItem(old);
}

}  // namespace schema
