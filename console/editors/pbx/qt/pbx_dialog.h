// The PBX selection dialog: unit model, PBX and integration mode, the mailbox
// number length and the two manager mailboxes, and the default parameters of
// the chosen PBX template. Its logic is PbxSelection; OK applies the choice.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "console/editors/pbx/pbx_selection.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace radurad::pbx {

class CPBXDlg : public QDialog {
    Q_OBJECT
public:
    CPBXDlg(CValuesFile& values, PbxSelection::Paths paths = {}, QWidget* parent = nullptr);
    ~CPBXDlg() override;

    // Loads the lists; false (after the error was shown) when the dialog
    // cannot open.
    bool Prepare();

    // Shows an error text; a message box unless replaced (tests).
    void SetMessageSink(std::function<void(const std::string&)> sink) { m_showMessage = std::move(sink); }

    PbxSelection& Logic() { return m_logic; }
    QComboBox* UnitModelList() const { return m_unitModels; }
    QComboBox* PbxList() const { return m_pbxList; }
    QLineEdit* MailboxNumberLengthEdit() const { return m_length; }
    QLineEdit* SystemManagerEdit() const { return m_systemManager; }
    QLineEdit* MessageManagerEdit() const { return m_messageManager; }
    ::controls::CParametersTreeCtrl* DefaultsView() const { return m_defaults; }
    ::controls::CParametersTreeModel* DefaultsModel() const { return m_model; }

    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QComboBox* IntegrationModeList() const { return m_integrationModes; }

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    // The wait cursor while a long step runs; nested steps share it.
    class WaitCursor {
    public:
        explicit WaitCursor(CPBXDlg& dialog);
        ~WaitCursor();
        WaitCursor(const WaitCursor&) = delete;
        WaitCursor& operator=(const WaitCursor&) = delete;

    private:
        CPBXDlg& m_dialog;
    };

    void Show(const std::string& text);
    void FillPbxList();
    void ShowEntries();
    void ShowDefaults();
    void UpdateButtons();
    void OnUnitModelChanged(int index);
    void OnPbxChanged(int index);
    void OnLengthTyped(const QString& text);

    PbxSelection m_logic;
    std::function<void(const std::string&)> m_showMessage;
    QComboBox* m_unitModels = nullptr;
    QComboBox* m_pbxList = nullptr;
    QComboBox* m_integrationModes = nullptr;
    QLineEdit* m_length = nullptr;
    QLineEdit* m_systemManager = nullptr;
    QLineEdit* m_messageManager = nullptr;
    ::controls::CParametersTreeCtrl* m_defaults = nullptr;
    ::controls::CParametersTreeModel* m_model = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    // The characters the manager numbers take (the typed mailbox number length).
    int m_managerDigits = 5;
    bool m_filling = false;
    int m_waiting = 0;  // open WaitCursor scopes
};

// Runs the dialog modally over `parent` with the console's own files.
void RunPbxSelectionDialog(QWidget* parent);
// The same once the defaults version check has run (first start): the
// dialog rebuilds the default rows file when the check reset the defaults.
void RunPbxDialogAfterCheck(QWidget* parent);

}  // namespace radurad::pbx
