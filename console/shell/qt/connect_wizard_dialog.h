// The connection wizard's window: the pages' widgets on the wizard dialog.
#pragma once

#include "console/shell/connect_wizard.h"
#include "console/shell/qt/wizard_dialog.h"

#include <memory>

class QWidget;

namespace radurad {

class ConnectWizardWindow {
public:
    // singleKind: -1 the full wizard, 0 LAN, 1 USB, 2 modem.
    ConnectWizardWindow(ConnectWizardServices services, int singleKind, QWidget* parent = nullptr);
    ~ConnectWizardWindow();
    ConnectWizard& Wizard() { return *m_wizard; }
    WizardDialog& Dialog() { return *m_dialog; }
    // Runs the wizard modally; the sheet's result (12325: the console is connected).
    int Run() { return m_dialog->Run(); }

private:
    void AddModePage();
    void AddLanPage();
    void AddUsbPage();
    void AddModemPage();
    void AddFinishPage();
    std::unique_ptr<ConnectWizard> m_wizard;
    std::unique_ptr<WizardDialog> m_dialog;
};

}  // namespace radurad
