/*
 * Builds the two security trees from constant row tables and keeps them joined in one parameter
 * set. CSystemSecurity starts from the default tree, lets the codec fill it from the unit's table
 * or write it back, and saves or loads it through a stream. Passwords travel apart from the shown
 * values: SetNodePassword and GetNodePassword use a node's user stream, and IsSecretNodeId tells
 * which ids other code must mask.
 */
#include "console/schema/security_trees.h"

using namespace schema;

namespace {

constexpr const char* kClickToChangePass = "IDClickTochangePass";

constexpr NodeDef kAdministratorRows[] = {
    Group(-1, 627, "Administrator", 1),
    PathNode(0, 606, "Password (Up to 16 ASCII characters)", kClickToChangePass),
    IntNode(0, 601, "Login Failures before Disconnection (1-99 times)", 3),
    ListNode(0, 628, "System Manager Access from Telephone", kEnableDisable, kDisabled),
    PathNode(0, 607, "Password for System Manager (minimum password length to 16 digits)", kClickToChangePass),
    ListNode(0, 629, "Message Manager Access from Telephone", kEnableDisable, kDisabled),
    PathNode(0, 608, "Password for Message Manager (minimum password length to 16 digits)", kClickToChangePass),
};

// The first argument of a row is the index of its parent row, counted from 0, with -1 for the top
// group. The two nodes with parent 5 belong to the "Default Password" group, which is the sixth
// row. Inserting a row above it shifts that index, so the 5 must then change too.
constexpr NodeDef kSubscriberRows[] = {
    Group(-1, 630, "Subscriber", 1),
    IntNode(0, 602, "Minimum Password Length (0-16 digits)", 4).Max(16),
    ListNode(0, 631, "Enable Login Failure Disconnection", kEnableDisable, kEnabled),
    IntNode(0, 603, "Login Failures before Disconnection (1-99 times)", 3),
    ListNode(0, 632, "Default Password for New Mailboxes", kEnableDisable, kEnabled),
    Group(0, 633, "Default Password"),  // 5
    TextNode(5, 611, "Fix digit (which length is minimum password length)", "5937", 16)
        .WithEditor(Editor::kEdit | Editor::kOptionFirst)
        .State(1),
    TextNode(5, 604, "Prefix (1 or 2 digits) + Mailbox No", "83", 2).WithEditor(Editor::kEdit | Editor::kOption),
};

}  // namespace

void CAdministratorTree::DescribeParameters() {
    BuildNodes(*this, kAdministratorRows);
}
void CSubscriberTree::DescribeParameters() {
    BuildNodes(*this, kSubscriberRows);
}

void CSystemSecurityTree::DescribeParameters() {
    InsertParameterNode(*this, new CAdministratorTree(), nullptr);
    InsertParameterNode(*this, new CSubscriberTree(), nullptr);
}

CSystemSecurity::CSystemSecurity() {
    ResetToDefaults();
}

CSystemSecurity::~CSystemSecurity() {
    m_tree.DeleteAllItems();
}

void CSystemSecurity::ResetToDefaults() {
    m_tree = CSystemSecurityTree();
}

void CSystemSecurity::Clear() {
    m_tree.DeleteAllItems();
}

// The base class transfers its part first and the tree follows in the same stream, so both
// directions depend on this order. An exception on the way becomes the result 0.
int CSystemSecurity::Serialize(IStream* stream, int save) {
    try {
        if (!CParameterSet::Serialize(stream, save)) return 0;
        return (save ? m_tree.Save(stream) : m_tree.Load(stream)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// A null table is refused before the reset, so the tree keeps its values. After the reset a failed
// decode can't bring the earlier values back.
int CSystemSecurity::Decode(CEncoderDecoder& codec, _ADMIEX* admi) {
    if (!admi) return 0;
    ResetToDefaults();
    return codec.DecodeSystemSecurity(admi, &m_tree) ? 1 : 0;
}

int CSystemSecurity::Encode(CEncoderDecoder& codec, _ADMIEX* admi) {
    return admi && codec.EncodeSystemSecurity(admi, &m_tree) ? 1 : 0;
}

namespace schema {

// DumpNode masks by this list, so a new password node needs its id here or its text would be
// printed.
bool IsSecretNodeId(int32_t id) {
    switch (id) {
        case 5:    // a mailbox's password
        case 436:  // POP before SMTP password
        case 438:  // SMTP authentication password
        case 606:  // administrator password
        case 607:  // system manager password
        case 608:  // message manager password
        case 611:  // fixed default password of new mailboxes
        case 604:  // prefix of the default password of new mailboxes
            return true;
        default:
            return false;
    }
}

bool SetNodePassword(CParametersNode* node, const std::string& password) {
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return false;
    CMemoryStream* stream = d->CreateUserStream();
    if (!stream) return false;
    try {
        // A failed write throws an int, which ends here as false.
        stream->WriteString(password);
    } catch (int) {
        return false;
    }
    return true;
}

std::string GetNodePassword(const CParametersNode* node) {
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    CMemoryStream* stream = d ? d->GetUserStream(false) : nullptr;
    std::string text;
    if (!stream || stream->GetSize() == 0) return text;
    try {
        // Writing the text can leave the position at the end, so reading has to go back to the
        // start first.
        stream->SeekToBegin();
        stream->ReadString(text);
    } catch (int) {
        // Drops whatever a broken read left, so the caller gets a whole text or an empty one.
        text.clear();
    }
    return text;
}

}  // namespace schema
