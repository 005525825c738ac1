// The system-parameter trees. The main tree's twelve top-level subtrees, in the
// order of the unit's administration-table records, and the trees that the
// system-parameter set keeps beside it (translation tables, VPS port extension
// numbers, select-language trees, trunk groups). Node ids are the registered
// text ids; node order is the record layout the codec walks by position.
#pragma once

#include <cstdint>
#include <optional>

#include "console/schema/node_table.h"

namespace schema {
// The two layouts of the e-mail integration subtree: Advanced Settings as one
// flat list (tables of layouts 1.0 and 1.1), or as an SMTP group and a POP
// group, the POP group with the POP server's address (tables of layout 2.0).
// Nodes that both layouts hold carry the same ids; the root's own children are
// the same in both, so their key paths hold in either layout.
enum class EmailLayout : uint8_t { kFlat, kGrouped };
}  // namespace schema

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

class CEmailIntegrationTree : public CParametersTree {
public:
    explicit CEmailIntegrationTree(schema::EmailLayout layout = schema::EmailLayout::kFlat);
    ~CEmailIntegrationTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

private:
    const schema::EmailLayout m_layout;
};

// The whole main tree, its e-mail subtree in the given layout.
class CSystemParametersTree : public CParametersTree {
public:
    explicit CSystemParametersTree(schema::EmailLayout layout = schema::EmailLayout::kFlat);
    ~CSystemParametersTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

private:
    const schema::EmailLayout m_emailLayout;
};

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

// Ids of the nodes only the grouped e-mail layout has.
namespace EmailId {
inline constexpr int32_t kRoot = 496;
inline constexpr int32_t kAdvancedSettings = 498;
inline constexpr int32_t kSmtpGroup = 3145;
inline constexpr int32_t kPopGroup = 3146;
inline constexpr int32_t kPopServer = 3147;
}  // namespace EmailId

// The e-mail layout of an administration table's version: grouped for 20,
// flat for 10 and 11; none for a version whose e-mail record the codec skips.
std::optional<EmailLayout> EmailLayoutForTable(unsigned char version);

// The e-mail integration root of a main tree (its top-level node 496), or null.
CParametersNode* FindEmailIntegration(const CParametersTree& tree);
// The layout of the tree's e-mail subtree (flat when it has none).
EmailLayout EmailLayoutOf(const CParametersTree& tree);
// Rebuilds the tree's e-mail subtree in `layout` at its place: every node
// that both layouts hold keeps its value, state and name; the nodes new to
// the layout get their defaults. False when the tree has no e-mail subtree;
// a subtree already in the layout is left as it is.
bool SetEmailLayout(CParametersTree& tree, EmailLayout layout);
}  // namespace schema
