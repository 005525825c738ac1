/*
 * Holds the fixed lookups from command ids and connection states to what the frame shows.
 * GoToCommandTarget and GoToCommandIds both read kGoTo, so an entry added there gets its row in
 * the frame's command table as well.
 */
#include "console/shell/commands.h"

namespace radurad {

namespace {

struct GoTo {
    uint32_t id;
    GoToTarget target;
};

// Ids must be unique, as the first match wins. They do not follow the tab order (32884 is sub-tab
// 2, 32885 sub-tab 1), so a target cannot be computed from its id.
constexpr GoTo kGoTo[] = {
    {32883, {0, 0}},  {32885, {0, 1}}, {32884, {0, 2}}, {32962, {0, 3}},  {32886, {0, 4}}, {32887, {0, 5}},
    {32889, {1, 0}},  {32890, {1, 1}}, {32905, {1, 2}}, {32891, {2, -1}}, {32893, {3, 0}}, {32894, {3, 1}},
    {32895, {3, 2}},  {32896, {3, 3}}, {32898, {4, 0}}, {32899, {4, 1}},  {32900, {4, 2}}, {32901, {4, 3}},
    {32902, {5, -1}}, {32946, {6, 0}}, {32947, {6, 1}}, {32904, {7, -1}},
};

}  // namespace

std::optional<GoToTarget> GoToCommandTarget(uint32_t id) {
    for (const GoTo& g : kGoTo)
        if (g.id == id) return g.target;
    return std::nullopt;
}

std::vector<uint32_t> GoToCommandIds() {
    std::vector<uint32_t> ids;
    for (const GoTo& g : kGoTo) ids.push_back(g.id);
    return ids;
}

const std::vector<uint32_t>& PageCommandIds() {
    static const std::vector<uint32_t> ids = {cmd::kEditUndo,  cmd::kEditCut,    cmd::kEditCopy,
                                              cmd::kEditPaste, cmd::kEditDelete, cmd::kEditSelectAll};
    return ids;
}

// Must agree with commandTextKey in ConnectionStateDisplayFor. An unknown state such as 3 still
// gets a key here, but std::nullopt there.
const char* ConnectCommandTextKey(int32_t state) {
    return state == 0 ? "IDMessageMainFrmCpp11" : "IDMessageMainFrmCpp06";
}

std::optional<ConnectionStateDisplay> ConnectionStateDisplayFor(int32_t state) {
    switch (state) {
        case 0:
            return ConnectionStateDisplay{212, "IDMessageMainFrmCpp10", "IDMessageMainFrmCpp11", false};
        case 1:
            return ConnectionStateDisplay{213, "IDMessageMainFrmCpp12", "IDMessageMainFrmCpp06", true};
        case 2:
            return ConnectionStateDisplay{214, "IDMessageMainFrmCpp09", "IDMessageMainFrmCpp06", true};
        default:
            return std::nullopt;
    }
}

}  // namespace radurad
