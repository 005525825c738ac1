/*
 * Turns a call-flow node into editable page rows and writes them back once the checks pass. The
 * constructor copies the node's texts and settings into the rows; the window changes these, and
 * Apply checks them while filling a reset clone of the node. The node itself is assigned at the
 * very end of Apply, so a failure leaves it as it was and names the row, column or field to
 * correct. Operations are recognised by their translated text throughout, and a menu key keeps its
 * operation inside its label, so the label's format ties the constructor and Apply together.
 */
#include "console/editors/services/callflow_node_page.h"

#include <algorithm>
#include <cstdlib>

#include "console/controls/models/text_ops.h"
#include "console/editors/services/custom_service_codec.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"

namespace customservice {

namespace {

// Positions in the operation list of the operations that take a parameter.
constexpr int kToMailboxPos = 0, kToExtensionPos = 1, kOutsidePos = 3, kGoToServicePos = 6, kNonePos = 15;

// The message keys for one kind of node, so that the checks in CheckValue and Apply can be shared.
// The last three serve the period checks alone, which run only for a node whose constructor call
// filled the periods list.
struct PageKeys {
    const char* name;
    const char* emptyExtension;
    const char* outsideLength;
    const char* outsideCharacters;
    const char* outsideFull;
    const char* noSuchService;
    const char* periodName;
    const char* periodTimes;
    const char* badTime;
};

// The sets are function statics, so the returned reference stays valid for the whole run and Apply
// can hold it. Any kind without a case of its own gets the menu's keys.
const PageKeys& KeysOf(int kind) {
    static const PageKeys kTime{"IDMsgTimePage_cpp1", "IDSAllStrTimePage_cpp1", "IDTimePage.cpp.355",
                                "IDTimePage.cpp.365", "IDMsgTimePage_cpp2",     "IDMsgTimePage_cpp4",
                                "IDMsgTimePage_cpp5", "IDMsgTimePage_cpp8",     "IDCallFlowBadTime"};
    static const PageKeys kDate{"IDMsgDatePage_cpp1",     "IDSAllStrDatePage_cpp1", "IDMessageDatePageCpp07",
                                "IDMessageDatePageCpp08", "IDMsgDatePage_cpp2",     "IDMsgDatePage_cpp4",
                                "IDMsgDatePage_cpp5",     "IDMsgDatePage_cpp6",     "IDCallFlowBadDate"};
    static const PageKeys kDay{"IDMsgDayPage_cpp1",
                               "IDSAllStrDayPage_cpp1",
                               "IDMessageDayPageCpp03",
                               "IDMessageDayPageCpp04",
                               "IDMsgDayPage_cpp2",
                               "IDMsgDayPage_cpp4",
                               "",
                               "",
                               ""};
    static const PageKeys kMenu{"IDMsgMenuAndTransferPage_cpp4",
                                "IDSAllStrMenuAndTransferPage_cpp1",
                                "IDMessageDatePageCpp07",
                                "IDMessageDatePageCpp08",
                                "IDMsgMenuAndTransferPage_cpp1",
                                "IDMsgMenuAndTransferPage_cpp3",
                                "",
                                "",
                                ""};
    static const PageKeys kPassword{"IDMsgPasswordPage_cpp6",
                                    "IDSAllStrPasswordPage_cpp1",
                                    "IDNewMessagePasswordPage03",
                                    "IDNewMessagePasswordPage04",
                                    "IDMsgPasswordPage_cpp1",
                                    "IDMsgPasswordPage_cpp3",
                                    "",
                                    "",
                                    ""};
    switch (kind) {
        case kNodeTime:
            return kTime;
        case kNodeDate:
            return kDate;
        case kNodeDay:
            return kDay;
        case kNodePassword:
            return kPassword;
        default:
            return kMenu;
    }
}

std::string Text(const char* key) {
    return schema::GetTranslatedText(key);
}

// The position must be 0 to 15, as it indexes kOperationOrder unchecked. The result is in the
// current language, and it is what rows and nodes store, so comparisons must go through this text
// and not through a literal.
std::string OperationAt(int position) {
    return cstext::OperationText(kOperationOrder[position]);
}

// The operation and value texts the node keeps for an entry apart from its label.
std::pair<std::string*, std::string*> NodeSlot(CFunction& node, int entry) {
    // Returns pointers into the node itself, valid only while the node lives and its rows are not
    // resized. For menu keys 0 to 11 both are null, because their operation exists only in the
    // entry's label; callers must test for that.
    if (node.m_kind == kNodeMenu) {
        auto& menu = static_cast<CMenuTransferFunction&>(node);
        if (entry == 12) return {&menu.m_noInputOperation, &menu.m_noInputParameter};
        return {nullptr, nullptr};
    }
    // Entries 6 and 7 are the two reactions with members of their own. Lower entries fall through
    // to the general rows below, the same as for the time, date and day nodes.
    if (node.m_kind == kNodePassword) {
        auto& pw = static_cast<CPasswordFunction&>(node);
        if (entry == 6) return {&pw.m_noInputOperation, &pw.m_noInputParameter};
        if (entry == 7) return {&pw.m_failureOperation, &pw.m_failureParameter};
    }
    if (entry >= 0 && static_cast<std::size_t>(entry) < node.m_rows.size()) {
        OperationRow& row = node.m_rows[static_cast<std::size_t>(entry)];
        return {&row.operation, &row.parameter};
    }
    return {nullptr, nullptr};
}

// Cuts at each colon and keeps empty parts: "5:op:12" gives "5", "op", "12", and "5:" gives "5"
// and an empty part. There is at least one part even for an empty label.
std::vector<std::string> Split(const std::string& label) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = label.find(':', from);
        parts.push_back(label.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) return parts;
        from = colon + 1;
    }
}

// A menu has the keys 0 to 11 plus the no-input reaction as entry 12, hence 13. A password node
// has entries 0 to 5 plus its two reactions, hence 8.
int EntryCountOf(int kind) {
    switch (kind) {
        case kNodeMenu:
            return 13;
        case kNodeDay:
        case kNodePassword:
            return 8;
        default:
            return 6;
    }
}

// Fixed rows are the reactions beside the grid. Each entry named here must have a slot in
// NodeSlot, since the constructor dereferences the slot of a fixed row without a test.
bool IsFixed(int kind, int entry) {
    return (kind == kNodeMenu && entry == 12) || (kind == kNodePassword && entry >= 6);
}

}  // namespace

std::vector<std::string> CNodePageLogic::OperationTexts() {
    std::vector<std::string> texts;
    for (int p = 0; p < 16; ++p) texts.push_back(OperationAt(p));
    return texts;
}

// The greatest number of characters a value may have for this operation; 0 means the operation
// takes no value. Three characters are enough for a service number up to 100.
int CNodePageLogic::ParameterLength(const std::string& operation, int mailboxDigits) {
    if (operation == OperationAt(kToMailboxPos)) return mailboxDigits;
    if (operation == OperationAt(kToExtensionPos)) return 5;
    if (operation == OperationAt(kOutsidePos)) return kOutsideNumberChars;
    if (operation == OperationAt(kGoToServicePos)) return 3;
    return 0;
}

// The node is held by reference and written by Apply, so it must outlive the page. One row is
// built per entry in entry order, which makes a row's index equal to its entry here.
CNodePageLogic::CNodePageLogic(CFunction& node, NodePageContext context) : m_node(node), m_context(std::move(context)) {
    name = node.m_name;
    const std::string none = OperationAt(kNonePos);
    for (int e = 0; e < EntryCountOf(node.m_kind); ++e) {
        const FunctionEntry& entry = node.m_entries[static_cast<std::size_t>(e)];
        NodeOperationRow row;
        row.entry = e;
        row.label = entry.caption;
        row.fixed = IsFixed(node.m_kind, e);
        // For ordinary rows the shown flag decides the tick. For a fixed row this value is
        // replaced below, because Apply marks reactions as shown even when they have no operation.
        row.ticked = entry.shown != 0;
        row.operation = none;
        auto [operation, value] = NodeSlot(node, e);
        if (row.fixed) {
            // A reaction shows the node's operation when its list offers it.
            const std::vector<std::string> offered = ReactionOperations(e);
            // Row e is not in the operations list yet, so ReactionOperations takes e as the entry
            // number itself. Adding the row before this call would still work only while index and
            // entry agree.
            row.ticked = std::find(offered.begin(), offered.end(), *operation) != offered.end();
            if (row.ticked) {
                row.operation = *operation;
                row.value = *value;
            }
        } else if (row.ticked) {
            if (operation) {
                row.operation = *operation;
                row.value = *value;
            } else {
                // Menu keys keep their operation in the label: "key:operation:value".
                const auto parts = Split(entry.label);
                // Part 0 is the key and is not needed, as the caption names the row. A label with
                // the key alone leaves the operation at none and the value empty.
                if (parts.size() > 1) row.operation = parts[1];
                if (parts.size() > 2) row.value = parts[2];
            }
        }
        // An operation the list does not offer shows as none.
        if (!row.fixed && cstext::OperationCode(row.operation) == opcode::kNone) row.operation = none;
        // The password is loaded even when the row is not ticked, so that it is still there if the
        // user ticks the row.
        if (node.m_kind == kNodePassword && e < kPasswords)
            row.password = node.m_rows[static_cast<std::size_t>(e)].password;
        operations.push_back(row);
    }
    if (node.m_kind == kNodeMenu) {
        const auto& menu = static_cast<const CMenuTransferFunction&>(node);
        const int languages = static_cast<int>(m_context.promptLanguages.size());
        // A stored position outside the list is replaced: with three languages 5 becomes 1, with a
        // single language it becomes -1. An empty list gives -1 too, but ApplySettings then keeps
        // the node's own value.
        promptLanguage = menu.m_promptPosition >= 0 && menu.m_promptPosition < languages ? menu.m_promptPosition
                         : languages > 1                                                 ? 1
                                                                                         : -1;
        // 0 stands for no valid choice. ApplySettings does not store it, so the clone keeps the
        // number that Reset gave it.
        repetitions = menu.m_repetitions >= 1 && menu.m_repetitions <= 3 ? menu.m_repetitions : 0;
        const std::vector<std::string> modes = TransferModes();
        // The mode is stored as translated text, so it is taken over only if it matches one of the
        // four texts on offer now.
        if (std::find(modes.begin(), modes.end(), menu.m_transferMode) != modes.end())
            transferMode = menu.m_transferMode;
        firstDigitWait = menu.m_firstDigitWait;
        secondDigitWait = menu.m_secondDigitWait;
    } else if (node.m_kind == kNodePassword) {
        const auto& pw = static_cast<const CPasswordFunction&>(node);
        repetitions = pw.m_repetitions >= 1 && pw.m_repetitions <= 3 ? pw.m_repetitions : 0;
        firstDigitWait = pw.m_firstDigitWait;
        maxInvalid = pw.m_maxInvalid;
    }
    if (HasPeriods()) {
        // The loop runs one entry past the periods. That last entry has a name and an operation
        // but no times, so its times show as not set and cannot be edited.
        for (int e = 0; e <= kPeriods; ++e) {
            const OperationRow& record = node.m_rows[static_cast<std::size_t>(e)];
            NodePeriodRow row;
            row.entry = e;
            row.label = node.m_entries[static_cast<std::size_t>(e)].caption;
            row.name = record.name;
            row.from = e < kPeriods ? record.from : cstext::NotSetTime();
            row.to = e < kPeriods ? record.to : cstext::NotSetTime();
            row.timesEditable = e < kPeriods;
            periods.push_back(row);
        }
    }
}

// The value is cleared because its meaning depends on the operation: a mailbox number left behind
// could otherwise pass as a service number. A row index outside the list is ignored.
void CNodePageLogic::PickOperation(int row, const std::string& operation) {
    if (row < 0 || static_cast<std::size_t>(row) >= operations.size()) return;
    operations[static_cast<std::size_t>(row)].operation = operation;
    operations[static_cast<std::size_t>(row)].value.clear();
}

// Accepts a row index, or an entry number while that row does not exist yet, as in the
// constructor. Seven texts are positions 0 to 6, ending with the go-to-service operation; fifteen,
// for the password's entry 7, leave out only position 15, none.
std::vector<std::string> CNodePageLogic::ReactionOperations(int row) const {
    const int entry = row >= 0 && static_cast<std::size_t>(row) < operations.size()
                          ? operations[static_cast<std::size_t>(row)].entry
                          : row;
    const int count = m_node.m_kind == kNodePassword && entry == 7 ? 15 : 7;
    std::vector<std::string> texts;
    for (int p = 0; p < count; ++p) texts.push_back(OperationAt(p));
    return texts;
}

std::vector<std::string> CNodePageLogic::TransferModes() {
    return {Text("IDMessageEditorWndCpp05"), Text("IDMessageEditorWndCpp06"), Text("IDMessageEditorWndCpp07"),
            Text("IDMessageEditorWndCpp08")};
}

// An empty result means the voice label may go ahead. A context without an isConnected function
// counts as not connected and gets the refusal text.
std::optional<std::string> CNodePageLogic::VoiceLabelRefusal() const {
    if (m_context.isConnected && m_context.isConnected()) return std::nullopt;
    return Text(m_node.m_kind == kNodePassword ? "IDMsgPasswordPage_cpp16" : "IDMsgMenuAndTransferPage_cpp11");
}

std::string CNodePageLogic::VoiceLabelTitle() const {
    return schema::FormatTranslatedText(
        m_node.m_kind == kNodePassword ? "IDNewMessagePasswordPage09" : "IDMessageMenuAndTransferPageCpp05",
        {m_node.m_number});
}

std::string CNodePageLogic::VoiceLabelHelpTopic() const {
    return m_node.m_kind == kNodePassword ? "data/15.htm#pg50_200pg-te0233" : "data/15.htm#pg50_200pg-te0215";
}

namespace {
// The dial key of menu entry 0-11.
std::string MenuKeyName(int entry) {
    if (entry == 10) return "*";
    if (entry == 11) return "#";
    return std::to_string(entry);
}
}  // namespace

// Go-to-service is tested first because its text takes the service number inside the sentence.
// Other operations are appended, giving "text:operation:value", or "text:operation" when the value
// is empty. Apply also calls this with none for an unticked reaction.
std::string CNodePageLogic::ReactionLabel(int entry, const std::string& operation, const std::string& value) const {
    const bool failure = m_node.m_kind == kNodePassword && entry == 7;
    const bool menu = m_node.m_kind == kNodeMenu;
    if (operation == OperationAt(kGoToServicePos))
        return schema::FormatTranslatedText(menu      ? "IDMessageMenuAndTransferPageCpp03"
                                            : failure ? "IDNewMessagePasswordPage07"
                                                      : "IDNewMessagePasswordPage05",
                                            {value});
    std::string label = Text(menu      ? "IDMessageMenuAndTransferPageCpp04"
                             : failure ? "IDNewMessagePasswordPage08"
                                       : "IDNewMessagePasswordPage06");
    label += ":" + operation;
    if (!value.empty()) label += ":" + value;
    return label;
}

// Writes into the clone only, so the values stored before a failing range check are dropped with
// it. For kinds other than menu and password it does nothing and succeeds.
std::optional<NodePageFailure> CNodePageLogic::ApplySettings(CFunction& work) {
    using Where = NodePageFailure::Where;
    if (m_node.m_kind == kNodeMenu) {
        auto& to = static_cast<CMenuTransferFunction&>(work);
        const auto& from = static_cast<const CMenuTransferFunction&>(m_node);
        // Without a language list there is nothing to choose: the node keeps its language.
        to.m_promptPosition = m_context.promptLanguages.empty() ? from.m_promptPosition : promptLanguage;
        if (repetitions >= 1 && repetitions <= 3) to.m_repetitions = repetitions;
        if (!transferMode.empty()) to.m_transferMode = transferMode;
        // A menu accepts a first wait of 0, while the password page below starts at 1. The
        // constructor copies the waits unchecked, so an out-of-range value already in the node is
        // refused here as well.
        if (firstDigitWait < 0 || firstDigitWait > 10)
            return NodePageFailure{Text("IDMsgMenuAndTransferPage_cpp5"), Where::kField, 0, 0, 1238};
        to.m_firstDigitWait = firstDigitWait;
        if (secondDigitWait < 1 || secondDigitWait > 5)
            return NodePageFailure{Text("IDMsgMenuAndTransferPage_cpp6"), Where::kField, 0, 0, 1239};
        to.m_secondDigitWait = secondDigitWait;
    } else if (m_node.m_kind == kNodePassword) {
        auto& to = static_cast<CPasswordFunction&>(work);
        if (repetitions >= 1 && repetitions <= 3) to.m_repetitions = repetitions;
        if (firstDigitWait < 1 || firstDigitWait > 10)
            return NodePageFailure{Text("IDMsgPasswordPage_cpp7"), Where::kField, 0, 0, 1238};
        to.m_firstDigitWait = firstDigitWait;
        if (maxInvalid < 1 || maxInvalid > 10)
            return NodePageFailure{Text("IDMsgPasswordPage_cpp8"), Where::kField, 0, 0, 1246};
        to.m_maxInvalid = maxInvalid;
    }
    return std::nullopt;
}

// Returns the message of the refusal, or nothing when the value may be used. target is -1 except
// for an accepted go-to-service. outsideCount runs on across the calls of one Apply, and value is
// passed as a modifiable string, so keep it a reference to the row.
std::optional<std::string> CNodePageLogic::CheckValue(const std::string& operation, std::string& value,
                                                      int& outsideCount, int& target) const {
    const PageKeys& keys = KeysOf(m_node.m_kind);
    target = -1;
    if (operation == OperationAt(kToMailboxPos)) {
        // A check supplied by the context decides alone. Without one the value needs 1 to
        // mailboxDigits digits: with 4 allowed, "123" passes while "12345" and "12a" are refused.
        if (m_context.mailboxCheck) return m_context.mailboxCheck(value);
        if (value.empty() || static_cast<int>(value.size()) > m_context.mailboxDigits ||
            value.find_first_not_of("0123456789") != std::string::npos)
            return Text("IDSAllStrValidateParams_cpp27");
        return std::nullopt;
    }
    if (operation == OperationAt(kToExtensionPos)) {
        if (value.empty()) return Text(keys.emptyExtension);
        // The validator's rule for extensions: no leading zero, digits only,
        // as long as its extension length range allows (2 to 5 digits).
        if (auto failure = GetValidateParams().CheckNoLeadingZero(value, nullptr)) return failure->text;
        return std::nullopt;
    }
    if (operation == OperationAt(kOutsidePos)) {
        if (value.empty() || static_cast<int>(value.size()) > kOutsideNumberChars) return Text(keys.outsideLength);
        if (!IsValidDialString(value)) return Text(keys.outsideCharacters);
        // The entry is counted before the comparison, so it includes itself. With 3 transfers
        // elsewhere, the second one on this page tests 2 + 3 = 5 against kOutsideEntries, and
        // exactly that many still fit.
        if (++outsideCount + m_context.outsideElsewhere > kOutsideEntries) return Text(keys.outsideFull);
        return std::nullopt;
    }
    if (operation == OperationAt(kGoToServicePos)) {
        const int n = std::atoi(value.c_str());
        // Empty text or text without leading digits reads as 0 and is refused. The range is tested
        // before the index, so that 100 looks at used[99] and nothing beyond. MakeNodePageContext
        // leaves the node itself out of used, so its own number does not make it a valid target.
        if (n < 1 || n > kRecords || !m_context.used[static_cast<std::size_t>(n - 1)]) return Text(keys.noSuchService);
        target = n;
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns nothing on success, otherwise the first failure. The order of the steps decides which
// message the user sees first, and later steps read what earlier ones left in the clone, so the
// blocks cannot be swapped freely.
std::optional<NodePageFailure> CNodePageLogic::Apply() {
    using Where = NodePageFailure::Where;
    const PageKeys& keys = KeysOf(m_node.m_kind);

    // The clone has the node's concrete type, which the casts below depend on. Resetting it keeps
    // old operations and links of unticked rows from surviving; the steps below only set the shown
    // flag, so 0 later means the row was not applied.
    std::unique_ptr<CFunction> work = m_node.Clone();
    work->Reset();
    // A password whose entry is switched off is kept for when it is switched on again.
    if (m_node.m_kind == kNodePassword)
        for (int p = 0; p < kPasswords; ++p)
            work->m_rows[static_cast<std::size_t>(p)].password = m_node.m_rows[static_cast<std::size_t>(p)].password;

    // The operation that adds nothing to an entry's label: the date and day
    // pages name it by their own keys.
    const std::string none = m_node.m_kind == kNodeDate  ? Text("IDMessage1DatePage_01")
                             : m_node.m_kind == kNodeDay ? Text("IDMessage1DayPage_01")
                                                         : OperationAt(kNonePos);
    // Shared by the grid rows and the reactions through applyRow, so the limit covers the whole
    // page. It starts at 0 for each Apply; keeping it between calls would count the same entries
    // again.
    int outsideCount = 0;
    // The time, date and day pages refuse a bad name before any row; the
    // menu and password pages check their grid rows first, then the name and
    // the settings, then the reactions beside the grid. The first failure
    // ends the apply.
    const bool nameFirst = m_node.m_kind == kNodeTime || m_node.m_kind == kNodeDate || m_node.m_kind == kNodeDay;
    auto checkName = [&]() -> std::optional<NodePageFailure> {
        if (name.find_first_of("\\^~") != std::string::npos) return NodePageFailure{Text(keys.name), Where::kName};
        return std::nullopt;
    };
    // A name longer than the unit's field is refused with the limit before
    // anything else, as the name is read from its edit first; it is never cut.
    {
        controls::DataExchange dx;
        controls::DDV_TranslatedMaxChars(dx, name, kNameSize);
        if (dx.failed) return NodePageFailure{dx.message, Where::kName};
    }
    if (nameFirst)
        if (auto failure = checkName()) return failure;
    // Checks one row and, if it passes, fills its entry, its slot and its label in the clone. Used
    // first for the ticked grid rows and later for the ticked reactions.
    auto applyRow = [&](std::size_t r) -> std::optional<NodePageFailure> {
        NodeOperationRow& row = operations[r];
        const int e = row.entry;
        FunctionEntry& entry = work->m_entries[static_cast<std::size_t>(e)];
        int target = -1;
        if (auto message = CheckValue(row.operation, row.value, outsideCount, target)) {
            if (row.fixed)
                return NodePageFailure{*message, Where::kField, static_cast<int>(r), 2, e == 7 ? 1009 : 1008};
            return NodePageFailure{*message, Where::kOperations, static_cast<int>(r), 2};
        }
        entry.shown = 1;
        // Only a go-to-service leaves a positive target: service 7 gives linked 1 and target 7,
        // any other operation gives linked 0 and target -1.
        entry.linked = target > 0 ? 1 : 0;
        entry.target = target;
        // For menu keys there is no slot and nothing is stored here; the label built below is the
        // only record of their operation and value.
        auto [operation, value] = NodeSlot(*work, e);
        if (operation) {
            *operation = row.operation;
            *value = row.value;
        }
        if (row.fixed) {
            entry.label = ReactionLabel(e, row.operation, row.value);
        } else {
            // A menu key's label starts with the key itself, as the unit's
            // tables give it back; the other rows' with the entry's name.
            std::string label = m_node.m_kind == kNodeMenu ? MenuKeyName(e) : entry.caption;
            // A menu key writes its operation even when it is none, because the constructor reads
            // the label back by position: key 10 with value 12 becomes "*:op:12". Other rows with
            // none keep the plain caption.
            if (m_node.m_kind == kNodeMenu || row.operation != none) label += ":" + row.operation;
            if (!row.value.empty()) label += ":" + row.value;
            entry.label = label;
        }
        return std::nullopt;
    };
    for (std::size_t r = 0; r < operations.size(); ++r) {
        if (!operations[r].ticked || operations[r].fixed) continue;
        // A ticked row is in use, with or without an operation (the unit
        // keeps only the rows with one).
        if (auto failure = applyRow(r)) return failure;
    }
    // The passwords of the ticked rows, once every operation row passed.
    if (m_node.m_kind == kNodePassword)
        for (std::size_t r = 0; r < operations.size(); ++r) {
            const NodeOperationRow& row = operations[r];
            if (row.fixed || !row.ticked || row.entry >= kPasswords) continue;
            // At most 12 characters, digits only; an empty password passes. Unticked rows are not
            // checked and keep the password copied from the node above.
            if (row.password.size() > 12)
                return NodePageFailure{Text("IDMsgPasswordPage_cpp4"), Where::kOperations, static_cast<int>(r), 1};
            if (row.password.find_first_not_of("0123456789") != std::string::npos)
                return NodePageFailure{Text("IDMsgPasswordPage_cpp5"), Where::kOperations, static_cast<int>(r), 1};
            work->m_rows[static_cast<std::size_t>(row.entry)].password = row.password;
        }
    // A menu key out of use reads "key:none", as the unit's tables give it back.
    if (m_node.m_kind == kNodeMenu)
        for (std::size_t r = 0; r < operations.size(); ++r) {
            if (operations[r].fixed) continue;
            // The ticked keys have already been applied, so an entry still not shown is one the
            // user left out. Key 11 then reads "#:" followed by none.
            FunctionEntry& entry = work->m_entries[static_cast<std::size_t>(operations[r].entry)];
            if (!entry.shown) entry.label = MenuKeyName(operations[r].entry) + ":" + none;
        }

    if (!nameFirst)
        if (auto failure = checkName()) return failure;
    work->m_name = name;
    if (auto failure = ApplySettings(*work)) return failure;

    for (std::size_t r = 0; r < operations.size(); ++r) {
        if (!operations[r].fixed) continue;
        if (operations[r].ticked) {
            // The same checks as for the grid, including the running count of outside transfers,
            // so a reaction can be the entry that exceeds the limit.
            if (auto failure = applyRow(r)) return failure;
            continue;
        }
        // A reaction left without an operation holds none: the defaults the
        // reset put back are not the user's and would reach the unit.
        const int e = operations[r].entry;
        auto [operation, value] = NodeSlot(*work, e);
        if (!operation) continue;
        *operation = none;
        value->clear();
        // Drawn as the unit's tables give it back: in place, with no operation.
        FunctionEntry& entry = work->m_entries[static_cast<std::size_t>(e)];
        // Showing the entry does not tick it when the page is opened again, because the
        // constructor ticks a reaction by its operation.
        entry.shown = 1;
        entry.label = ReactionLabel(e, none, {});
    }

    for (std::size_t r = 0; r < periods.size(); ++r) {
        const NodePeriodRow& row = periods[r];
        const int e = row.entry;
        FunctionEntry& entry = work->m_entries[static_cast<std::size_t>(e)];
        // A period follows the tick of its operation row. If that row is off, its name and times
        // are neither checked nor stored, so this loop has to run after the operation rows.
        if (!entry.shown) continue;
        if (row.name.size() > static_cast<std::size_t>(kPeriodNameSize))
            return NodePageFailure{Text(keys.periodName), Where::kPeriods, static_cast<int>(r), 1};
        OperationRow& record = work->m_rows[static_cast<std::size_t>(e)];
        record.name = row.name;
        if (e < kPeriods) {
            const std::string notSet = cstext::NotSetTime();
            // One missing end is allowed: a start time with no end passes, while both not set is
            // refused, reported at column 3.
            if (row.from == notSet && row.to == notSet)
                return NodePageFailure{Text(keys.periodTimes), Where::kPeriods, static_cast<int>(r), 3};
            // A time the unit cannot hold would be lost when written.
            for (int column : {2, 3}) {
                const std::string& text = column == 2 ? row.from : row.to;
                int a = 0, b = 0;
                // The parsers are called only for their verdict; a and b are not used afterwards,
                // and the text is stored as it was entered. Date nodes hold day and month, the
                // others hours and minutes.
                const bool ok = text == notSet ||
                                (m_node.m_kind == kNodeDate ? ParseDayMonth(text, a, b) : ParseHourMinute(text, a, b));
                if (!ok) return NodePageFailure{Text(keys.badTime), Where::kPeriods, static_cast<int>(r), column};
            }
            record.from = row.from;
            record.to = row.to;
        }
        // Replaces the label from applyRow, with the period's name in place of the caption. The
        // record already has its operation and parameter from there: name "Lunch" with value 7
        // gives "Lunch:op:7", and without a name the caption stands first.
        std::string label = record.name.empty() ? entry.caption : record.name;
        if (record.operation != none) label += ":" + record.operation;
        if (!record.parameter.empty()) label += ":" + record.parameter;
        entry.label = label;
    }

    // Commit: the node takes the page's values and keeps its colours and place.
    const uint32_t fill = m_node.m_fillColour, number = m_node.m_numberColour, nameColour = m_node.m_nameColour;
    // The assignment below overwrites the whole node with the reset clone, so the colours, the box
    // and the anchors are saved first and put back afterwards.
    const Rect box = m_node.m_box;
    std::array<Point, kEntries> anchors{};
    for (int i = 0; i < kEntries; ++i)
        anchors[static_cast<std::size_t>(i)] = m_node.m_entries[static_cast<std::size_t>(i)].anchor;
    // Each case assigns through the concrete type. An assignment through CFunction would copy the
    // common part only and lose members such as the waits and the reactions.
    switch (m_node.m_kind) {
        case kNodeMenu:
            static_cast<CMenuTransferFunction&>(m_node) = static_cast<CMenuTransferFunction&>(*work);
            break;
        case kNodeDate:
            static_cast<CDateFunction&>(m_node) = static_cast<CDateFunction&>(*work);
            break;
        case kNodeTime:
            static_cast<CTimeFunction&>(m_node) = static_cast<CTimeFunction&>(*work);
            break;
        case kNodeDay:
            static_cast<CDayFunction&>(m_node) = static_cast<CDayFunction&>(*work);
            break;
        default:
            static_cast<CPasswordFunction&>(m_node) = static_cast<CPasswordFunction&>(*work);
            break;
    }
    m_node.m_fillColour = fill;
    m_node.m_numberColour = number;
    m_node.m_nameColour = nameColour;
    m_node.m_box = box;
    // Restored for every entry, in use or not, so that applying the page does not move the points
    // on the canvas.
    for (int i = 0; i < kEntries; ++i)
        m_node.m_entries[static_cast<std::size_t>(i)].anchor = anchors[static_cast<std::size_t>(i)];
    return std::nullopt;
}

// Fills only what the flow itself knows. Without a mailboxCheck CheckValue uses its own digit
// test, and without isConnected VoiceLabelRefusal refuses, so a caller wanting more must set them.
NodePageContext MakeNodePageContext(const CCustomServiceEditor& flow, const CFunction& node) {
    NodePageContext context;
    // The node is skipped by address, not by number. Numbers outside 1 to kRecords are passed over
    // because they would index outside the array; service 5 marks used[4].
    for (const auto& other : flow.Nodes())
        if (other.get() != &node && other->m_number >= 1 && other->m_number <= kRecords)
            context.used[static_cast<std::size_t>(other->m_number - 1)] = true;
    // CheckValue adds the page's own transfers to this count, so transfers of the edited node must
    // not be in it, or they would count twice.
    context.outsideElsewhere = flow.CountOutsideTransfers(node.m_number);
    return context;
}

}  // namespace customservice
