// Parameter trees of the port and trunk call services and of the routing
// entries. Each is a schema: the codec walks it by position, first child
// and next sibling, in the order of the unit record's fields, so the node
// order is binding.
//
// Service group ("Service Group"): Service Mode; Call Service with the day,
// night, lunch and break subtrees (company greeting, the incoming call
// service options voice mail / automated attendant / interview mailbox /
// custom service menu, incoming call service prompt, prompt for rotary
// callers, delayed answer time); Time Frame (schedule in its user stream);
// Caller ID/DID Call Routing.
//
// Routing entry (caller ID, DID, PIN): the number heading with the number
// and the description, then four transfer headings (day, night, lunch,
// break), each with the options None, Custom Service Menu, Extension,
// Mailbox.
#pragma once

#include "console/schema/hardware_trees.h"
#include "console/schema/node_table.h"
#include "outside/templates/paramtree.h"

namespace ports {

inline constexpr int kTimeModes = 4;
// Id names of the call-service subtree roots, day to break.
inline constexpr const char* kTimeModeNames[kTimeModes] = {"IDCallServForDay", "IDCallServForNight",
                                                           "IDCallServForLunch", "IDCallServForBreak"};
// The suffix of the per-mode node names ("", "1", "2", "3").
const char* TimeModeSuffix(int mode);

}  // namespace ports

// The call-service subtree of one time mode (0 day, 1 night, 2 lunch, 3 break).
class CCallServiceModeTree : public CParametersTree {
public:
    explicit CCallServiceModeTree(int mode);
    ~CCallServiceModeTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

private:
    const int m_mode;
};

// One service group.
VP_SCHEMA_TREE(CServiceGroupTree);

// One voice port's line parameters: the port's own tree of the hardware
// settings (port 1-24, or -1 for the tree that stands for any port).
using CPortTree = CHardwarePortTree;

// One routing entry of each kind.
VP_SCHEMA_TREE(CCallerIdRouteTree);
VP_SCHEMA_TREE(CDidRouteTree);
VP_SCHEMA_TREE(CPinRouteTree);

namespace ports {
// Fills the routing model's template trees (g_CallerIdRouteTemplate and its
// twins) with freshly built entries; called at start-up and after the
// language changed.
void BuildRouteTemplates();
}  // namespace ports
