// The logic of the PBX selection dialog, without widgets: the unit-model, PBX
// and integration-mode lists, the shown default parameters of the chosen PBX
// template, the checks of the mailbox entries and the confirmation.
//
// Before a first confirmed choice (no saved tree) nothing is
// selected and the view tree of the default parameters' names is shown.
// Choosing a unit model fills the PBX list with the PBX types that model has
// templates for, each once and in the byte order of their names, selects the
// model's default PBX and shows that template with the mailbox settings of the
// model's default data. After a confirmed choice the dialog opens on it, with
// the saved tree; going back to it later shows the saved tree again.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/editors/pbx/default_view_tree.h"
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
        // changed, and the working copy the dialog reads (empty: the rows file
        // itself is read).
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

    // Restores the confirmed choice when there is one. Returns the translated
    // error text, empty when the dialog can open.
    std::string Open();
    // What an Open that succeeded has to say first (the rows file could not
    // be copied or read); empty when nothing.
    const std::string& OpenNotice() const { return m_openNotice; }

    std::vector<std::string> UnitModelNames() const;
    // The PBX list of the selected unit model and the integration-mode list
    // (empty while no unit model is selected).
    std::vector<std::string> PbxNames() const;
    std::vector<std::string> IntegrationModeNames() const;

    // Selected positions; -1: none.
    int UnitModel() const { return m_unitModel; }
    int PbxEntry() const { return m_pbxEntry; }
    int IntegrationEntry() const { return m_unitModel < 0 ? -1 : 0; }
    // The PBX type code of the selected entry; -1 without one.
    int PbxType() const;

    // Changing the unit model rebuilds the PBX list, selects the model's
    // default PBX and loads the defaults of the selection; a PBX change loads
    // its defaults. A translated error text, empty on success (a failed
    // rebuild keeps the lists of the model shown before).
    std::string SelectUnitModel(int unitModel);
    std::string SelectPbx(int entry);

    // The shown tree: the view tree while nothing was chosen yet, else the
    // default parameters the dialog edits.
    bool ShowsViewTree() const { return m_showViewTree; }
    CParametersTree& ShownTree();
    CDefaultParametersTree& Tree() { return *m_tree; }

    // OK needs a unit model and a PBX; Cancel a confirmed choice.
    bool OkEnabled() const { return m_unitModel >= 0 && m_pbxEntry >= 0; }
    bool CancelEnabled() const;
    // A choice was confirmed before: the default administration file and the
    // saved tree both exist.
    bool Confirmed() const;

    // The mailbox entries as the dialog shows them (a length outside 2 to 5
    // is shown empty).
    std::string MailboxNumberLengthText() const;
    std::string SystemManagerText() const { return std::to_string(m_systemManager); }
    std::string MessageManagerText() const { return std::to_string(m_messageManager); }

    // The mailbox number length as it is typed: nullopt leaves it alone (an
    // empty text), 0 refuses it (the text of "IDNewMessagePBXDlg03" is to be
    // shown and the field emptied), else the number of digits the two
    // manager fields take.
    static std::optional<int> TypedLength(const std::string& text);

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

    // The display name of the PBX table row a unit model preselects; null for
    // a model without one.
    static const char* DefaultPbxName(int unitModel);

private:
    // Builds the PBX name map of the selected unit model from the working
    // copy; the key of the failure, empty on success.
    std::string BuildPbxList(std::map<std::string, int>& names);
    std::string LoadDefaultsForSelection();
    std::string ReadPerTypeMailboxSettings();
    std::string PerTypeFile() const;
    bool EnsureWorkingCopy();
    const std::string& RowsFile() const;

    CValuesFile& m_values;
    Paths m_paths;
    std::map<std::string, int> m_pbxNames;  // display name -> PBX table row
    std::unique_ptr<CDefaultParametersTree> m_tree;
    std::unique_ptr<CDefaultParametersViewTree> m_viewTree;
    std::string m_openNotice;
    bool m_showViewTree = false;
    bool m_templateLoaded = false;
    int m_unitModel = -1;
    int m_pbxEntry = -1;
    int m_pbxType = -1;
    int m_subPbxType = 0;
    int m_integrationMode = 0;
    int m_mailboxNumberLength = 3;
    int m_systemManager = 999;
    int m_messageManager = 998;
};

}  // namespace radurad::pbx
