// The quick-setup wizard's window and its finish dialog: the pages' widgets
// on the wizard dialog; the status lights are read from the logic on a
// timer, since only the user-interface thread touches a widget.
#pragma once

#include "console/shell/quick_setup_wizard.h"
#include "console/shell/qt/wizard_dialog.h"

#include <memory>

class QWidget;

namespace radurad {

class QtMessageTarget;

class QuickSetupWindow {
public:
    QuickSetupWindow(CRaduradDoc& doc, MessageBoxService* boxes, QWidget* parent = nullptr);
    ~QuickSetupWindow();
    QuickSetupWizard& Wizard() { return *m_wizard; }
    WizardDialog& Dialog() { return *m_dialog; }
    // Runs the wizard modally; the sheet's result (12325 when it finished).
    int Run();

private:
    void AddEnvironmentPage();
    void AddAutoConfigurationPage();
    void AddMailboxPage();
    void AddFinishPage();
    int RunFinishDialog(QuickSetupFinishData& data);
    std::unique_ptr<CTransportQuickSetupWriter> m_writer;
    std::unique_ptr<QuickSetupWizard> m_wizard;
    std::unique_ptr<QtMessageTarget> m_target;
    std::unique_ptr<WizardDialog> m_dialog;
    QuickSetupServices m_services;
};

}  // namespace radurad
