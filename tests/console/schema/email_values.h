// E-mail integration values that differ from every default, reached by key
// path in the flat and in the grouped layout of the e-mail subtree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/schema/system_trees.h"
#include "tests/console/schema/schema_env.h"

namespace schematest::email {

// The group prefixes are valid only in the grouped layout; in a flat tree the same settings hang
// directly under IDAdvSettings.
inline constexpr const char* kSmtp = "IDEmailIntegration|IDAdvSettings|IDSEmSMTPGroup";
inline constexpr const char* kPop = "IDEmailIntegration|IDAdvSettings|IDSEmPOPGroup";

// Joins with the separator of the key paths: kPop and "IDPOPSSL" give
// "IDEmailIntegration|IDAdvSettings|IDSEmPOPGroup|IDPOPSSL". The string is returned by value, so a
// c_str() taken from the temporary is valid only within the calling expression.
inline std::string Path(const char* group, const char* key) {
    return std::string(group) + "|" + key;
}

// Sets the value text of the node at a path.
inline void SetValueAt(CParametersTree& tree, const std::string& path, const char* value) {
    CParametersNode* node = NodeAt(tree, path.c_str());
    // A failed assert returns from this helper only, which is why it must return void; the calling
    // test carries on with the value unset.
    ASSERT_NE(node, nullptr) << path;
    node->GetParameterDescriptor()->SetValue(value);
}

// E-mail values that differ from every default, by key path in each layout.
struct EmailValue {
    const char* flat;
    const char* grouped;
    // Null in the switch table, where the state is chosen by entry index and not by text.
    const char* value;
};
// The first four settings have the same path in both layouts; the other six move into a group. The
// POP server address is left out because it has no flat path, so tests that need it set it
// themselves.
inline const EmailValue kValues[] = {
    {"IDEmailIntegration|IDSEmAddress", "IDEmailIntegration|IDSEmAddress", "vm@example.org"},
    {"IDEmailIntegration|IDSEmUsername", "IDEmailIntegration|IDSEmUsername", "Voice Mail"},
    {"IDEmailIntegration|IDSEmSMTPServerName", "IDEmailIntegration|IDSEmSMTPServerName", "192.168.1.20"},
    {"IDEmailIntegration|IDSEmMaxMessLen", "IDEmailIntegration|IDSEmMaxMessLen", "12"},
    {"IDEmailIntegration|IDAdvSettings|IDSEmSMTPServerPort",
     "IDEmailIntegration|IDAdvSettings|IDSEmSMTPGroup|IDSEmSMTPServerPort", "587"},
    {"IDEmailIntegration|IDAdvSettings|IDSEmPOPServerPort",
     "IDEmailIntegration|IDAdvSettings|IDSEmPOPGroup|IDSEmPOPServerPort", "995"},
    {"IDEmailIntegration|IDAdvSettings|IDSEmPOPBeforeSMTPUsername",
     "IDEmailIntegration|IDAdvSettings|IDSEmPOPGroup|IDSEmPOPBeforeSMTPUsername", "popuser"},
    {"IDEmailIntegration|IDAdvSettings|IDSEmPOPBeforeSMTPPassword",
     "IDEmailIntegration|IDAdvSettings|IDSEmPOPGroup|IDSEmPOPBeforeSMTPPassword", "pop-secret"},
    {"IDEmailIntegration|IDAdvSettings|IDSEmSMTPAuthenticationUsername",
     "IDEmailIntegration|IDAdvSettings|IDSEmSMTPGroup|IDSEmSMTPAuthenticationUsername", "smtpuser"},
    {"IDEmailIntegration|IDAdvSettings|IDSEmSMTPAuthenticationPassword",
     "IDEmailIntegration|IDAdvSettings|IDSEmSMTPGroup|IDSEmSMTPAuthenticationPassword", "smtp-secret"},
};
// The switches, all turned on (their default is off).
inline const EmailValue kSwitches[] = {
    {"IDEmailIntegration|IDEmailIntegration1", "IDEmailIntegration|IDEmailIntegration1", nullptr},
    {"IDEmailIntegration|IDAdvSettings|IDPOPSMTP", "IDEmailIntegration|IDAdvSettings|IDSEmPOPGroup|IDPOPSMTP", nullptr},
    {"IDEmailIntegration|IDAdvSettings|IDSMTPAuth", "IDEmailIntegration|IDAdvSettings|IDSEmSMTPGroup|IDSMTPAuth",
     nullptr},
    {"IDEmailIntegration|IDAdvSettings|IDSMTPSSL", "IDEmailIntegration|IDAdvSettings|IDSEmSMTPGroup|IDSMTPSSL",
     nullptr},
    {"IDEmailIntegration|IDAdvSettings|IDPOPSSL", "IDEmailIntegration|IDAdvSettings|IDSEmPOPGroup|IDPOPSSL", nullptr},
};

// The tree must already be in the given layout, as the argument only picks the column of paths and
// switches nothing. The switch nodes are dereferenced unchecked, so a wrong layout would not end
// in a mere test failure.
inline void FillEmail(CParametersTree& tree, schema::EmailLayout layout) {
    const bool grouped = layout == schema::EmailLayout::kGrouped;
    for (const EmailValue& v : kValues) SetValueAt(tree, grouped ? v.grouped : v.flat, v.value);
    // Entry 0 is the "on" choice, so each switch leaves its default.
    for (const EmailValue& v : kSwitches)
        NodeAt(tree, grouped ? v.grouped : v.flat)->GetParameterDescriptor()->SetSelectedEnum(0, true);
}

// Counterpart of FillEmail. The layout may differ from the one used for filling, which is how
// tests prove that values survive a switch or a table of the other layout.
inline void ExpectEmail(const CParametersTree& tree, schema::EmailLayout layout) {
    const bool grouped = layout == schema::EmailLayout::kGrouped;
    // Failures are labelled with the flat path in both layouts, so a grouped failure has to be
    // looked up by its row.
    for (const EmailValue& v : kValues) EXPECT_EQ(ValueAt(tree, grouped ? v.grouped : v.flat), v.value) << v.flat;
    for (const EmailValue& v : kSwitches) {
        const CParametersNode* node = NodeAt(tree, grouped ? v.grouped : v.flat);
        // A missing node ends the helper here, before the dereference below, and the remaining
        // switches go unchecked.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParameterDescriptor()->GetSelectedEnum(), 0) << v.flat;
    }
}

}  // namespace schematest::email
