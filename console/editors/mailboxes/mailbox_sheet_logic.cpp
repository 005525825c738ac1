#include "console/editors/mailboxes/mailbox_sheet_logic.h"

#include <cstring>
#include <functional>

#include "console/tables/mailbox_list.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "core/codec/mailbox.h"
#include "outside/templates/paramtree.h"

namespace mailboxes {

namespace {

std::string SheetText(const char* key) {
    return schema::GetTranslatedText(key);
}

// The message box's text for an extension that is operator 1's day extension.
std::string OperatorDayRefusal() {
    return schema::GetSectionTranslatedText("MESSAGEBOX", "IDSAllStrTabMBoxEditorPage_cpp1");
}

// Gives 0 for a null node or one without a descriptor, so callers can switch on the id without
// testing the pointer first.
int NodeId(const CParametersNode* node) {
    return node && node->GetParameterDescriptor() ? (*node)->GetID() : 0;
}

bool IsOn(const CParametersTree& tree, const char* path) {
    const CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
    return d && (d->GetState() & ParamState::kOn);
}

// The "Yes" of the yes/no enumeration (107) and its "No" (108).
std::string YesText() {
    // Tree values and list fields are compared with this text, so they must use the enumeration's
    // own wording for the checks to work.
    return CParametersTree::GetEnumTextByID(107).str();
}
std::string NoText() {
    return CParametersTree::GetEnumTextByID(108).str();
}

}  // namespace

DetailsLink MailboxDetailsLink(const CParametersNode* node) {
    // A disabled node gets the plain text without a link, even when its id has details in the
    // switch below. The descriptor is tested before the node is dereferenced.
    if (!node || !node->GetParameterDescriptor() || (*node)->IsDisabled())
        return {SheetText("IDNewMessageParametersPage33"), false};
    switch (NodeId(node)) {
        case node_id::kMessageWaitingLamp:
            return {SheetText("IDNewMessageParametersPage35"), true};
        case node_id::kClassOfService:
            return {SheetText("IDNewMessageParametersPage34"), true};
        case node_id::kDialNumber:
            return {SheetText("IDNewMessageParametersPage36"), true};
        case node_id::kExternalMessageDelivery:
            return {SheetText("IDNewMessageParametersPage37"), true};
        default:
            return {SheetText("IDNewMessageParametersPage33"), false};
    }
}

DetailsLink CosDetailsLink(const CParametersNode* node) {
    if (!node || !node->GetParameterDescriptor() || (*node)->IsDisabled())
        return {SheetText("IDMessageCOSParametersPageCpp04"), false};
    switch (NodeId(node)) {
        case 119:
            return {SheetText("IDMessageCOSParametersPageCpp03"), true};
        case 615:
            return {SheetText("IDMessageCOSParametersPageCpp01"), true};
        case 616:
            return {SheetText("IDMessageCOSParametersPageCpp02"), true};
        default:
            return {SheetText("IDMessageCOSParametersPageCpp04"), false};
    }
}

std::string EditedMailboxesText(const std::vector<std::string>& numbers) {
    // With one mailbox or none there is nothing to announce, and the front() and back() calls
    // below need a filled list.
    if (numbers.size() < 2) return {};
    constexpr std::size_t kNamed = 10;
    std::string list;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Shortening starts at 12 numbers, so 11 are still listed in full. With 12, the first ten
        // are followed by the twelfth, and only the eleventh is left out.
        if (numbers.size() > kNamed + 1 && i == kNamed) {
            list += ", ..., " + numbers.back();
            break;
        }
        if (i > 0) list += ", ";
        list += numbers[i];
    }
    return schema::FormatTranslatedText("IDMsgMailboxSheetEditsSeveral",
                                        {static_cast<int>(numbers.size()), list.c_str(), numbers.front().c_str()});
}

std::string ClassOfServiceTabText(const std::string& classValue) {
    int number = 0;
    for (char c : classValue) {
        // The limit is tested before each further digit, which keeps number far from overflow. A
        // value such as "12 x" gives 12, and one without a leading digit gives 0.
        if (c < '0' || c > '9' || number > 1000) break;
        number = number * 10 + (c - '0');
    }
    return schema::FormatTranslatedText("IDNewMessageParametersPage39", {number});
}

int ClassIndexOfMailbox(const CParametersTree& tree0) {
    CParametersNode* top = tree0.GetRootItem();
    CParametersNode* cos = top ? tree0.GetChild(top, 5) : nullptr;
    if (!cos || !cos->GetParameterDescriptor()) return 0;
    const std::string text = (*cos)->GetValueAsString().str();
    int number = 0;
    bool any = false;
    for (char c : text) {
        if (c < '0' || c > '9' || number > 1000) break;
        number = number * 10 + (c - '0');
        any = true;
    }
    // Class numbers count from 1 and the index from 0, so "3" gives 2. Empty text, text without a
    // leading digit and "0" fall back to index 0, the same as class 1.
    return any && number > 0 ? number - 1 : 0;
}

// Searches depth first, a node before its children and those before its next sibling, and returns
// the first match. Don't search for id 0: NodeId gives it to nodes without a descriptor, so the
// first of those would match.
CParametersNode* FindNodeById(const CParametersTree& tree, int id) {
    // A std::function, because the lambda has to call itself by name.
    std::function<CParametersNode*(CParametersNode*)> walk = [&](CParametersNode* n) -> CParametersNode* {
        for (; n; n = tree.GetNextSiblingItem(n)) {
            if (NodeId(n) == id) return n;
            if (CParametersNode* found = walk(tree.GetChildItem(n))) return found;
        }
        return nullptr;
    };
    return walk(tree.GetRootItem());
}

std::string ValueAt(const CParametersTree& tree, const char* path) {
    CSTR::CString value;
    // Callers can't tell a missing node from an empty value, and the checks below treat the two
    // alike.
    if (!tree.GetValueAsStringByID(path, value)) return {};
    return value.str();
}

int CMailboxParametersLogic::FindOtherRow(const std::string& text, int field) const {
    CMailboxList* list = context.list;
    // Empty text matches no row; otherwise two mailboxes that both lack a value would count as a
    // clash.
    if (!list || text.empty()) return -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        // Without this, a mailbox would clash with its own stored value whenever that value is
        // unchanged.
        if (i == context.editedRow) continue;
        if (list->GetFieldText(i, field) == text) return i;
    }
    return -1;
}

std::optional<std::string> CMailboxParametersLogic::CheckCommit(const CParametersNode* node, std::string& text,
                                                                const CParametersTree& current) {
    const int id = NodeId(node);
    if (id == node_id::kNumber && text.empty()) return std::nullopt;
    if (auto m = GetValidateParams().ValidateMailboxParam(node, text, true)) return m->text;

    if (context.list) {
        const std::string extension = ValueAt(current, "IDMailboxParam|IDMailboxExt");
        const std::string covering = ValueAt(current, "IDMailboxParam|IDMbxCoveringExt");
        const bool allCalls = ValueAt(current, "IDMailboxParam|IDAllCallsTransfer") == YesText();
        auto rowNumber = [&](int row) { return context.list->GetFieldText(row, CMailboxList::kNumber); };
        switch (id) {
            case node_id::kExtension: {
                if (!text.empty() && FindOtherRow(text, CMailboxList::kExtension) >= 0)
                    return SheetText("IDSAllStrparameterspage_cpp1");
                if (!context.operatorDayExtension.empty() && text == context.operatorDayExtension)
                    return OperatorDayRefusal();
                if (allCalls && !covering.empty() && covering == text)
                    return SheetText("IDNewMessageParametersPage24") + SheetText("IDNewMessageParametersPage25");
                if (allCalls) {
                    const int row = FindOtherRow(text, CMailboxList::kCoveringExtension);
                    if (row >= 0)
                        return SheetText("IDNewMessageParametersPage24") +
                               schema::FormatTranslatedText("IDNewMessageParametersPage26", {rowNumber(row)});
                }
                break;
            }
            case node_id::kCoveringExtension: {
                if (text.empty()) break;
                // The refusal names the mailbox that takes all calls of the extension.
                auto allCallsGoTo = [](const std::string& number) {
                    return SheetText("IDNewMessageParametersPage27") +
                           schema::FormatTranslatedText("IDNewMessageParametersPage28", {number.c_str()});
                };
                if (!extension.empty() && allCalls && extension == text)
                    return allCallsGoTo(ValueAt(current, "IDMailboxParam|IDMailboxNo"));
                CMailboxList* list = context.list;
                for (int i = 0; i < list->GetCount(); ++i) {
                    if (i == context.editedRow || list->GetFieldText(i, CMailboxList::kExtension) != text) continue;
                    if (list->GetFieldText(i, CMailboxList::kAllCallsTransfer) == YesText())
                        return allCallsGoTo(rowNumber(i));
                }
                break;
            }
            case node_id::kInterviewMailbox:
                if (FindOtherRow(text, CMailboxList::kInterviewMailbox) >= 0)
                    return SheetText("IDSAllStrparameterspage_cpp2");
                break;
            case node_id::kAllCallsTransfer: {
                if (text == NoText() || extension.empty()) break;
                if (!covering.empty() && covering == extension) return SheetText("IDNewMessageParametersPage29");
                const int row = FindOtherRow(extension, CMailboxList::kCoveringExtension);
                if (row >= 0) return schema::FormatTranslatedText("IDNewMessageParametersPage30", {rowNumber(row)});
                break;
            }
            default:
                break;
        }
    }

    const std::string cid1 = ValueAt(current, "IDAutoLogin|IDAlCID1");
    const std::string cid2 = ValueAt(current, "IDAutoLogin|IDAlCID2");
    if (id == node_id::kCallerId1 && !cid2.empty() && text == cid2) return SheetText("IDSAllStrparameterspage_cpp3");
    if (id == node_id::kCallerId2 && !cid1.empty() && text == cid1) return SheetText("IDSAllStrparameterspage_cpp4");
    return std::nullopt;
}

std::optional<std::string> CMailboxParametersLogic::CheckApply(const CParametersTree& tree, std::string* item) {
    auto at = [item](const char* path) {
        if (item) *item = path;
    };
    const std::string number = ValueAt(tree, "IDMailboxParam|IDMailboxNo");
    if (!context.defaultMailbox) {
        at("IDMailboxParam|IDMailboxNo");
        if (number.empty()) return SheetText("IDMsgparameterspage_cpp1");
        if (context.isMailboxGroup && context.isMailboxGroup(number)) return SheetText("IDMsgparameterspage_cpp2");
    }
    at("IDMailboxParam|IDMailboxNo");
    if (context.isNew && context.list && FindOtherRow(number, CMailboxList::kInterviewMailbox) >= 0)
        return SheetText("IDNewMessageParametersPage12") + " " + number + " " +
               SheetText("IDNewMessageParametersPage13");
    if (context.list) {
        struct AutoLogin {
            const char* path;
            int field, otherField;
            const char* key;
        };
        static constexpr AutoLogin kChecks[] = {
            {"IDAutoLogin|IDAlCID1", CMailboxList::kCallerId1, CMailboxList::kCallerId2,
             "IDNewMessageParametersPage14"},
            {"IDAutoLogin|IDAlCID2", CMailboxList::kCallerId2, CMailboxList::kCallerId1,
             "IDNewMessageParametersPage15"},
            {"IDAutoLogin|IDAlDID", CMailboxList::kDid, -1, "IDNewMessageParametersPage16"},
            {"IDAutoLogin|IDAlTrunk", CMailboxList::kTrunk, -1, "IDNewMessageParametersPage17"},
        };
        for (const AutoLogin& c : kChecks) {
            const std::string value = ValueAt(tree, c.path);
            if (value.empty()) continue;
            at(c.path);
            if (FindOtherRow(value, c.field) >= 0 || (c.otherField >= 0 && FindOtherRow(value, c.otherField) >= 0))
                return schema::FormatTranslatedText(c.key, {value});
        }
    }
    if (ValueAt(tree, "IDMailboxParam|IDMbxCoveringExt").empty() &&
        (IsOn(tree, "IDMailboxParam|IDIncompleteCallHandNoAns|IDTransferCovExt") ||
         IsOn(tree, "IDMailboxParam|IDIncompleteCallHandBusy|IDTransferCovExt1"))) {
        at("IDMailboxParam|IDMbxCoveringExt");
        return SheetText("IDNewMessageParametersPage18");
    }
    // The three options share one name: the one refused is the item selected.
    const std::string serviceName = SheetText("IDNewMessageParametersPage19");
    for (const char* path : {"IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0",
                             "IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1",
                             "IDMailboxParam|IDIncompleteCallHandBusy|IDMbxTransferToCustServ2"}) {
        if (auto m = CheckTransferToCustServ(tree, path, serviceName)) {
            at(path);
            return m;
        }
    }
    const std::string extension = ValueAt(tree, "IDMailboxParam|IDMailboxExt");
    if (!extension.empty() && !context.operatorDayExtension.empty() && extension == context.operatorDayExtension &&
        number != context.messageManager) {
        at("IDMailboxParam|IDMailboxExt");
        return OperatorDayRefusal();
    }
    if (ValueAt(tree, "IDMailboxParam|IDAllCallsTransfer") == YesText() && context.isAlternateExtension &&
        context.isAlternateExtension(extension)) {
        at("IDMailboxParam|IDAllCallsTransfer");
        return SheetText("IDNewMessageParametersPage20") +
               schema::FormatTranslatedText("IDNewMessageParametersPage21", {extension});
    }
    if (!number.empty() && number == ValueAt(tree, "IDMailboxParam|IDMbxInterviewMbx")) {
        at("IDMailboxParam|IDMbxInterviewMbx");
        return SheetText("IDNewMessageParametersPage41");
    }
    return std::nullopt;
}

std::optional<std::string> CheckTransferToCustServ(const CParametersTree& tree, const char* path,
                                                   const std::string& name) {
    const CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
    // A row that is missing or switched off needs no service; only one that is on without a value
    // is refused.
    if (!d || !(d->GetState() & ParamState::kOn)) return std::nullopt;
    if (!d->GetValueAsString().str().empty()) return std::nullopt;
    return schema::FormatTranslatedText("IDNewMessageParametersPage11", {name});
}

bool PrepareDefaultMailbox(const CParametersTree& tree0, const _MailboxParams& mailbox, _MailboxParams& out) {
    if (!CopyMailboxParams(&out, &mailbox)) return false;
    // Must follow the copy, which would otherwise put the mailbox's own tree 0 back over the one
    // passed in.
    out.tree[0] = tree0;
    for (int n = 1; n <= 4; ++n) {
        const std::string path = "IDPDL|IDPDLNo" + std::to_string(n) + "|IDPersonalDistributionListMembers";
        // Empties the member streams of the four distribution lists in the result, while the rest
        // of each list, such as its name, stays. A list the tree lacks is skipped.
        if (CParameterDescriptor* members = out.tree[0].GetParameterDescriptorByID(path.c_str()))
            members->ReleaseUserStream();
    }
    return true;
}

bool IsValidCallWaitingSequence(const std::string& sequence) {
    // A sequence has 1 to 16 characters.
    if (sequence.empty() || sequence.size() > 16) return false;
    // The zero character is refused by its own test because strchr also finds the terminator of
    // the allowed set. Letters count in upper case only: "D" passes and "d" doesn't.
    for (char c : sequence)
        if (c == '\0' || !std::strchr("0123456789*#DRFTX", c)) return false;
    return true;
}

}  // namespace mailboxes
