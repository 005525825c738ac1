// The system security page (page 7) without its widgets: an edited copy of
// the document's security tree, the checks of a commit (default password
// against the minimum length, the prefix, the manager passwords behind an
// enabled telephone access) and the passwords of the three password nodes,
// which live in the nodes' user streams and are never shown or logged.
#pragma once

#include "console/shell/view_logic.h"
#include "outside/templates/paramtree.h"

#include <string>

namespace radurad {
class CRaduradDoc;
}

namespace syspages {

// Node ids and paths of the security tree.
inline constexpr int32_t kAdministratorPasswordId = 606;
inline constexpr int32_t kSystemManagerPasswordId = 607;
inline constexpr int32_t kMessageManagerPasswordId = 608;
inline constexpr const char* kMinPasswordLengthPath = "IDSubscriber|IDSubscriberMinPassLen";
inline constexpr const char* kDefaultPasswordPath = "IDSubscriber|IDDefPassNewMbx";
inline constexpr const char* kFixDigitPath = "IDSubscriber|IDDefPasswd|IDDefaulPasswordFixDigit";
inline constexpr const char* kPrefixPath = "IDSubscriber|IDDefPasswd|IDDefaulPasswordPrefix";
inline constexpr const char* kSystemManagerAccessPath = "IDAdmin|IDSysManagAccTel";
inline constexpr const char* kSystemManagerPasswordPath = "IDAdmin|IDSystemManagerPassword";
inline constexpr const char* kMessageManagerAccessPath = "IDAdmin|IDMsgManagAccTel";
inline constexpr const char* kMessageManagerPasswordPath = "IDAdmin|IDMessageManagerPassword";

// The kind of password a node holds, the mailbox password dialog's mode for
// it: 1 administrator, 2 system manager, 3 message manager; 0 for any other
// node.
int PasswordKindOf(int32_t nodeId);

class CTabSystemSecurityPage : public radurad::ITabPage {
public:
    explicit CTabSystemSecurityPage(radurad::CRaduradDoc* doc);

    bool ActivatePage() override;
    bool ApplyPageData() override;
    bool ConfirmClosePage() override;

    bool Loaded() const { return m_loaded; }
    // The tree the page edits (the widget shows it and hands its items back
    // before a commit).
    CParametersTree& Edited() { return m_edited; }
    radurad::CRaduradDoc* Document() const { return m_doc; }

    void MarkChanged();
    // The minimum password length of a tree (0 when not a number).
    static int MinimumPasswordLength(const CParametersTree& tree);
    // Stores a password in a password node; the failure is shown (false).
    bool StorePassword(CParametersNode* node, const std::string& password);
    // Checks made before anything is stored: the text of the first failure
    // and the path of its item, or an empty text.
    static std::string CheckBeforeStore(const CParametersTree& tree, std::string& failingPath);
    // Checks made after the tree was stored: a manager access that is
    // enabled needs that manager's password.
    static std::string CheckManagerPasswords(const CParametersTree& tree);
    // After a refused apply: the item the user must look at (empty: none).
    const std::string& FailingPath() const { return m_failingPath; }

    void SetChangedByPbx(uint32_t mark) { m_changedByPbx = mark; }
    int ShowMessage(const std::string& text, uint32_t type) const;

private:
    radurad::CRaduradDoc* m_doc;
    CParametersTree m_edited;
    bool m_loaded = false;
    uint32_t m_changedByPbx = 0;
    std::string m_failingPath;
};

}  // namespace syspages
