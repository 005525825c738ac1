// The edit parameters dialog's rules (no widgets): the checks its OK runs on
// the two kinds of tree other pages edit with it, a holiday entry and a
// caller-ID, DID or PIN routing entry.
#pragma once

#include <optional>
#include <string>

class CParametersTree;

namespace mailboxes {

enum class RoutingKind { kCallerId = 1, kDid = 2, kPin = 3 };

// A holiday entry (start date and time, end date and time, the service):
// the refusal's message, or none. An entry with only its end set is moved
// into its start (the tree changes). A tree without its nodes fails silently
// (an empty message).
std::optional<std::string> CheckHolidayEntry(CParametersTree& tree);
// A routing entry (the number, the description, four transfers).
std::optional<std::string> CheckRoutingEntry(const CParametersTree& tree, RoutingKind kind);

}  // namespace mailboxes
