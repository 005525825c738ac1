/*
 * Checks an edited parameter tree before it is accepted, finding the values by their position in
 * the tree. Both checks answer in three ways: no value accepts the entry, a text is the refusal to
 * show, and an empty string means that the tree lacks an expected node. The routing check only
 * reads, while the holiday check may also move values within the tree.
 */
#include "console/editors/mailboxes/edit_parameters.h"

#include "console/schema/schema_text.h"
#include "outside/templates/paramtree.h"

namespace mailboxes {

namespace {

std::string Text(const char* key) {
    return schema::GetTranslatedText(key);
}

// The node must have a descriptor, so HasDescriptor is tested before this is called.
bool IsSet(const CParametersNode* node) {
    return ((*node)->GetState() & ParamState::kValuePresent) != 0;
}

bool HasDescriptor(const CParametersNode* node) {
    return node && node->GetParameterDescriptor();
}

}  // namespace

// The child positions 1 to 4 and 7 are fixed here, so a change in the template's order needs a
// change here too.
std::optional<std::string> CheckHolidayEntry(CParametersTree& tree) {
    CParametersNode* root = tree.GetRootItem();
    if (!root) return std::string();
    CParametersNode* startDate = tree.GetChild(root, 1);
    CParametersNode* startTime = tree.GetChild(root, 2);
    CParametersNode* endDate = tree.GetChild(root, 3);
    CParametersNode* endTime = tree.GetChild(root, 4);
    CParametersNode* service = tree.GetChild(root, 7);
    for (CParametersNode* n : {startDate, startTime, endDate, endTime, service})
        if (!HasDescriptor(n)) return std::string();
    const bool start = IsSet(startDate), end = IsSet(endDate);
    // A date and its time must be both set or both unset. Once both pairs pass, the date alone
    // tells whether a start or an end was given.
    if (IsSet(startDate) != IsSet(startTime)) return Text("IDMsgEditParametersDlg_cpp1");
    if (IsSet(endDate) != IsSet(endTime)) return Text("IDMsgEditParametersDlg_cpp2");
    if (!start && !end) return Text("IDMsgEditParametersDlg_cpp3");
    // A lone end becomes the start: its date and time are copied over, then the start pair is
    // marked as present and the end pair as absent. This happens before the service check, so the
    // tree stays changed even if that check refuses the entry.
    if (!start && end) {
        (*startDate)->SetValue((*endDate)->GetValue());
        (*startTime)->SetValue((*endTime)->GetValue());
        (*startDate)->ModifyState(0, ParamState::kValuePresent);
        (*startTime)->ModifyState(0, ParamState::kValuePresent);
        (*endDate)->ModifyState(ParamState::kValuePresent, 0);
        (*endTime)->ModifyState(ParamState::kValuePresent, 0);
    }
    int position = -1;
    CParametersNode* first = tree.GetChildItem(service);
    CParametersNode* chosen = first ? tree.GetRadioCheck(first, &position) : nullptr;
    // An empty value matters only for choices 2 and 3; at other positions it is accepted.
    if (HasDescriptor(chosen) && (*chosen)->GetValueAsString().str().empty()) {
        if (position == 2) return Text("IDMsgEditParametersDlg_cpp5");
        if (position == 3) return Text("IDMsgEditParametersDlg_cpp6");
    }
    return std::nullopt;
}

std::optional<std::string> CheckRoutingEntry(const CParametersTree& tree, RoutingKind kind) {
    CParametersNode* root = tree.GetRootItem();
    CParametersNode* number = root ? tree.GetChildItem(root) : nullptr;
    if (!HasDescriptor(number)) return std::string();
    // The number is the root's first child. The refusal joins a common beginning with an ending
    // chosen by the kind of routing.
    if ((*number)->GetValueAsString().str().empty()) {
        const char* which = kind == RoutingKind::kCallerId ? "IDMessageEditParametersDlgCpp01"
                            : kind == RoutingKind::kDid    ? "IDMessageEditParametersDlgCpp02"
                                                           : "IDMessageEditParametersDlgCpp03";
        return Text("IDMessageEditParametersDlgCpp00") + Text(which);
    }
    CParametersNode* description = tree.GetNextSiblingItem(number);
    if (!description) return std::string();
    CParametersNode* transfer = tree.GetNextSiblingItem(description);
    // The four siblings after the description are checked in order, and the first incomplete one
    // decides the message. Fewer than four give the empty string.
    for (int t = 0; t < 4; ++t, transfer = tree.GetNextSiblingItem(transfer)) {
        if (!transfer) return std::string();
        int position = -1;
        CParametersNode* first = tree.GetChildItem(transfer);
        CParametersNode* chosen = first ? tree.GetRadioCheck(first, &position) : nullptr;
        // Position 0 and positions above 3 need no value here. This also keeps the index into
        // kKeys within 1 to 3: choice 2 left empty gives "IDMessageEditParametersDlgCpp05".
        if (!HasDescriptor(chosen) || position <= 0 || position > 3) continue;
        if (!(*chosen)->GetValueAsString().str().empty()) continue;
        static constexpr const char* kKeys[] = {"", "IDMessageEditParametersDlgCpp04",
                                                "IDMessageEditParametersDlgCpp05", "IDMessageEditParametersDlgCpp06"};
        return Text(kKeys[position]);
    }
    return std::nullopt;
}

}  // namespace mailboxes
