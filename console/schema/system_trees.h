// The system-parameter trees. The main tree's twelve top-level subtrees, in the
// order of the unit's administration-table records, and the trees that the
// system-parameter set keeps beside it (translation tables, VPS port extension
// numbers, select-language trees, trunk groups). Node ids are the registered
// text ids; node order is the record layout the codec walks by position.
#pragma once

#include "console/schema/node_table.h"

// Subtrees of the main tree.
VP_SCHEMA_TREE(CTimeSettingTree);
VP_SCHEMA_TREE(CPromptSettingTree);
VP_SCHEMA_TREE(CPbxEnvironmentTree);
VP_SCHEMA_TREE(CPbxParametersTree);
VP_SCHEMA_TREE(CDiallingParametersTree);
VP_SCHEMA_TREE(CMessageWaitingNotificationTree);
VP_SCHEMA_TREE(CExternalMessageDeliveryTree);
VP_SCHEMA_TREE(CIntercomPagingTree);
VP_SCHEMA_TREE(CFaxManagementTree);
VP_SCHEMA_TREE(CDisconnectParametersTree);
VP_SCHEMA_TREE(COutsideTransferSequenceTree);
VP_SCHEMA_TREE(CTransferToOutsideTree);
VP_SCHEMA_TREE(CEmailIntegrationTree);

// The whole main tree.
VP_SCHEMA_TREE(CSystemParametersTree);

// Caller-ID modify table 1..4 (a subtree of Transfer to Outside).
class CCallerIdModifyTableTree : public CParametersTree {
 public:
  explicit CCallerIdModifyTableTree(int table);
  ~CCallerIdModifyTableTree() override { DeleteAllItems(); }
  void DescribeParameters() override;

 private:
  const int m_table;
};

// The ten trees of the prompt-language entries.
VP_SCHEMA_TREE(CSelectLanguageTree);

// Extension number of VPS port 1..24: one node.
class CVpsPortTree : public CParametersTree {
 public:
  explicit CVpsPortTree(int port);
  ~CVpsPortTree() override { DeleteAllItems(); }
  void DescribeParameters() override;

 private:
  const int m_port;
};
VP_SCHEMA_TREE(CVpsPortExtensionTree);

// Translation table 1..8: a group with the input and the output digits.
class CTranslationTableTree : public CParametersTree {
 public:
  explicit CTranslationTableTree(int table);
  ~CTranslationTableTree() override { DeleteAllItems(); }
  void DescribeParameters() override;

 private:
  const int m_table;
};
VP_SCHEMA_TREE(CTranslationTablesTree);

// The default tree of one trunk group.
VP_SCHEMA_TREE(CTrunkGroupTree);

namespace schema {
inline constexpr int kVpsPortCount = 24;
inline constexpr int kTranslationTableCount = 8;
inline constexpr int kCallerIdModifyTableCount = 4;
}  // namespace schema
