// The logic of the PBX selection dialog, without widgets: the unit-model, PBX
// and integration-mode lists, the shown default parameters of the chosen PBX
// template, the checks of the mailbox entries and the confirmation.
//
// The PBX list of a unit model holds one entry per record of the default rows
// file for that model, in the file's order. Opening restores the remembered
// choice (values file and saved tree) when a choice has been confirmed before,
// that is while the default administration file exists.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/editors/pbx/pbx_defaults.h"

namespace radurad {
class CValuesFile;
}

namespace radurad::pbx {

class PbxSelection {
public:
    // Empty paths in `files` stand for the console's own files; perTypeFile is
    // then chosen by the unit model.
    struct Paths {
        std::string defaultRowsFile;
        PbxFiles files;
        // The templates file the rows file is rebuilt from when the defaults
        // changed, and the working copy the dialog reads (empty: none).
        std::string templatesFile;
        std::string workingRowsFile;
    };

    explicit PbxSelection(CValuesFile& values, Paths paths = {});
    // Removes the working copy of the default rows file.
    ~PbxSelection();

    // An edited value of a default parameters row, checked against the row's
    // limits (units 0 where the row has none): the message that refuses it.
    static std::optional<std::string> CheckDefaultValue(const CParametersNode* node, std::string& text, long minimum,
                                                        long maximum, long units);

    // Loads the remembered values and the default rows file and fills the
    // lists. Returns the translated error text, empty when the dialog can open.
    std::string Open();

    std::vector<std::string> UnitModelNames() const;
    std::vector<std::string> PbxNames() const;
    std::vector<std::string> IntegrationModeNames() const;

    int UnitModel() const { return m_unitModel; }
    int PbxEntry() const { return m_pbxEntry; }
    int PbxType() const;

    // Changing the unit model selects its first PBX entry; both load that
    // template's defaults. A translated error text, empty on success.
    std::string SelectUnitModel(int unitModel);
    std::string SelectPbx(int entry);

    // The shown default parameters (the tree the dialog edits).
    CDefaultParametersTree& Tree() { return *m_tree; }

    // The mailbox entries as the dialog shows them.
    std::string MailboxNumberLengthText() const { return std::to_string(m_mailboxNumberLength); }
    std::string SystemManagerText() const { return std::to_string(m_systemManager); }
    std::string MessageManagerText() const { return std::to_string(m_messageManager); }

    // Which entry a failed check concerns.
    enum class Field { None, MailboxNumberLength, SystemManager, MessageManager };
    struct CheckResult {
        Field field = Field::None;
        std::string text;  // translated; empty when the entries are valid
    };
    // Checks the three entries as typed: a length of 2 to 5, two manager
    // numbers of exactly that many digits, different from each other.
    static CheckResult CheckEntries(const std::string& length, const std::string& systemManager,
                                    const std::string& messageManager);

    // Checks the entries, then applies the PBX defaults and remembers the
    // choice. The translated error text, empty when the dialog may close.
    CheckResult Confirm(const std::string& length, const std::string& systemManager, const std::string& messageManager);

private:
    std::string LoadTemplate();
    const DefaultRowsRecord* Record(int entry) const;
    std::vector<const DefaultRowsRecord*> RecordsOfModel() const;

    CValuesFile& m_values;
    Paths m_paths;
    std::vector<DefaultRowsRecord> m_records;
    std::unique_ptr<CDefaultParametersTree> m_tree;
    int m_unitModel = 0;
    int m_pbxEntry = 0;
    int m_subPbxType = 0;
    int m_mailboxNumberLength = 3;
    int m_systemManager = 999;
    int m_messageManager = 998;
};

}  // namespace radurad::pbx
