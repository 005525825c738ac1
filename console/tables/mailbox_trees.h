// The three parameter trees of one mailbox, in the node order of the unit's
// mailbox record (the codec walks them by position):
//   tree 0  CMailboxParamsTree: nine top-level entries, the mailbox parameters
//           and the option groups;
//   tree 1  CNotificationDevicesTree: the three notification devices;
//   tree 2  CPersonalCustomServiceTree: the personal custom service.
// Every holder builds its nodes in its constructor and empties itself in its
// destructor; callers copy a built holder into their own tree.
#pragma once

#include "console/schema/node_table.h"

// Tree 0 and its groups.
VP_SCHEMA_TREE(CMailboxParamsTree);
VP_SCHEMA_TREE(CMbxParamsGroupTree);
VP_SCHEMA_TREE(CNotificationParamsTree);
VP_SCHEMA_TREE(CExternalDeliveryTree);
VP_SCHEMA_TREE(CAutoForwardingTree);
VP_SCHEMA_TREE(CDistributionListsTree);
VP_SCHEMA_TREE(CRemoteCallFwdTree);
VP_SCHEMA_TREE(CAutomaticLoginTree);
VP_SCHEMA_TREE(CEmailOptionTree);

// One personal distribution list (n = 1 to 4).
class CDistributionListTree : public CParametersTree {
public:
    explicit CDistributionListTree(int list);
    ~CDistributionListTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

private:
    const int m_list;
};

// Tree 1 and its parts.
VP_SCHEMA_TREE(CNotificationDevicesTree);
VP_SCHEMA_TREE(CUseModeTree);

// One notification device (n = 1 to 3).
class CNotificationDeviceTree : public CParametersTree {
public:
    explicit CNotificationDeviceTree(int device);
    ~CNotificationDeviceTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

private:
    const int m_device;
};

// Tree 2.
VP_SCHEMA_TREE(CPersonalCustomServiceTree);

namespace mailboxes {

// Key names the trees and the model share.
inline constexpr const char* kClickToEditKey = "IDClickToEdit";
inline constexpr const char* kClickToChangePassKey = "IDClickTochangePass";

// The classes of service a mailbox may be given (63 and 64 belong to the
// manager mailboxes and are not offered).
inline constexpr int kOfferedClassesOfService = 62;

}  // namespace mailboxes
