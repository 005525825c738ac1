/*
 * Reads the custom service's values out of a parameter tree, checks the key rows and writes the
 * values back. Reading goes purely by position among the root's children: eight key nodes, then
 * four outside numbers, then the no-input operation. Writing takes the keys by the same order but
 * finds the other five by ID, so a change to the tree's layout touches both functions. Neither of
 * them runs the key check, so a caller has to run it before writing.
 */
#include "console/editors/mailboxes/personal_custom_service.h"

#include <cstring>

#include "console/controls/models/text_ops.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "outside/templates/paramtree.h"

namespace mailboxes {

std::string FilterOutsideNumber(const std::string& text) {
    std::string out;
    // strchr also matches the terminating zero of the allowed set, so without the test for '\0' a
    // NUL in the text would be kept. "12-3 a#" becomes "123#".
    for (char c : text)
        if (c != '\0' && std::strchr(kOutsideNumberChars, c)) out.push_back(c);
    return out;
}

// WritePersonalCustomService stores an empty string for an operation refused here, whatever the
// row holds.
bool OperationTakesValue(int operation) {
    return operation == 0 || operation == 1 || operation == 4 || operation == 6;
}

std::optional<std::string> CheckKeyValue(int operation, const std::string& value) {
    CValidateParams& v = GetValidateParams();
    // At most four digits keep n at 9999 or less, so it can't overflow. Empty text, signs and
    // spaces fail, while leading zeros pass: "0100" counts as 100.
    auto number = [&](int lo, int hi) {
        if (value.empty() || value.size() > 4) return false;
        int n = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        return n >= lo && n <= hi;
    };
    switch (operation) {
        case 0:
            if (auto m = v.ValidateMailboxOrGroupNumber(value, true)) return m->text;
            return std::nullopt;
        case 1:
            if (auto m = v.CheckNoLeadingZero(value, nullptr)) return m->text;
            return std::nullopt;
        case 4: {
            // An empty value is accepted here, unlike for operation 6, where number() refuses it.
            if (value.empty() || number(1, 100)) return std::nullopt;
            // Not a number of at most four digits within 1 to 100: the
            // translated range text.
            controls::DataExchange dx;
            // The typed text may not be a number at all, so 0 is passed instead: it lies below 1
            // and fails the range whatever was typed.
            controls::DDV_TranslatedMinMaxInt(dx, 0, 1, 100);
            return dx.message;
        }
        case 6:
            if (number(1, 4)) return std::nullopt;
            return schema::GetTranslatedText("IDNewMessagePersCustServDlg08");
        default:
            return std::nullopt;
    }
}

bool ReadPersonalCustomService(const CParametersTree& tree, PersonalCustomService& out) {
    out = {};
    CParametersNode* root = tree.GetRootItem();
    CParametersNode* node = root ? tree.GetChildItem(root) : nullptr;
    // The step to the next sibling runs only after the body has found the node present. After
    // eight rounds node is the first outside number.
    for (int k = 0; k < kPersonalKeys; ++k, node = tree.GetNextSiblingItem(node)) {
        if (!node || !node->GetParameterDescriptor()) return false;
        CParametersNode* value = tree.GetChildItem(node);
        if (!value || !value->GetParameterDescriptor()) return false;
        // The first key's member texts serve for every row.
        if (k == 0)
            for (int i = 0; i < (*node)->GetEnumCount(); ++i)
                out.operationTexts.push_back((*node)->GetEnumAsStringAt(i).str());
        out.keys.push_back({node->GetName().str(), (*node)->GetSelectedEnum(), (*value)->GetValueAsString().str()});
    }
    for (std::string& n : out.outsideNumbers) {
        if (!node || !node->GetParameterDescriptor()) return false;
        n = (*node)->GetValueAsString().str();
        node = tree.GetNextSiblingItem(node);
    }
    if (!node || !node->GetParameterDescriptor()) return false;
    for (int i = 0; i < (*node)->GetEnumCount(); ++i) out.noInputTexts.push_back((*node)->GetEnumAsStringAt(i).str());
    out.noInput = (*node)->GetSelectedEnum();
    return true;
}

std::optional<std::pair<int, std::string>> CheckPersonalKeys(const PersonalCustomService& values) {
    for (int row = 0; row < static_cast<int>(values.keys.size()); ++row) {
        const PersonalKeyRow& r = values.keys[static_cast<size_t>(row)];
        if (auto m = CheckKeyValue(r.operation, r.value)) return std::make_pair(row, *m);
    }
    return std::nullopt;
}

bool WritePersonalCustomService(CParametersTree& tree, const PersonalCustomService& values) {
    CParametersNode* root = tree.GetRootItem();
    CParametersNode* node = root ? tree.GetChildItem(root) : nullptr;
    // Rows are matched by position and their key text is not looked at. With fewer rows than key
    // nodes, the remaining nodes keep their values.
    for (const PersonalKeyRow& r : values.keys) {
        if (!node || !node->GetParameterDescriptor()) return false;
        CParametersNode* value = tree.GetChildItem(node);
        if (!value || !value->GetParameterDescriptor()) return false;
        (*node)->SetSelectedEnum(r.operation, true);
        (*value)->SetValue(OperationTakesValue(r.operation) ? r.value : std::string());
        node = tree.GetNextSiblingItem(node);
    }
    for (int n = 1; n <= 4; ++n) {
        const std::string path = "IDPersCustService|IDOutNo" + std::to_string(n);
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(path.c_str());
        if (!d) return false;
        d->SetValue(values.outsideNumbers[n - 1]);
    }
    CParameterDescriptor* noInput = tree.GetParameterDescriptorByID("IDPersCustService|IDNoDTMFInOp");
    if (!noInput || values.noInput < 0 || values.noInput >= noInput->GetEnumCount()) return false;
    noInput->SetSelectedEnum(values.noInput, true);
    return true;
}

}  // namespace mailboxes
