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
class ViewWidget;

class QuickSetupWindow {
public:
    // With a view, the security, mailbox and port and trunk pages show the
    // console's own pages (made by the view's page makers).
    QuickSetupWindow(CRaduradDoc& doc, MessageBoxService* boxes, QWidget* parent = nullptr, ViewWidget* view = nullptr);
    ~QuickSetupWindow();
    QuickSetupWizard& Wizard() { return *m_wizard; }
    WizardDialog& Dialog() { return *m_dialog; }
    // Runs the wizard modally; the sheet's result (12325 when it finished).
    int Run();

private:
    // A page widget holding the console's page id (none without a view).
    QWidget* EmbeddedPageWidget(int32_t pageId, const char* name, bool wizardMode, ITabPage*& page);
    void AddSecurityPage();
    void AddEnvironmentPage();
    void AddAutoConfigurationPage();
    void AddMailboxPage();
    void AddPortTrunkPage();
    void AddFinishPage();
    void AddExtensionsPage();
    int RunFinishDialog(QuickSetupFinishData& data);
    std::unique_ptr<CTransportQuickSetupWriter> m_writer;
    std::unique_ptr<QuickSetupWizard> m_wizard;
    std::unique_ptr<QtMessageTarget> m_target;
    std::unique_ptr<WizardDialog> m_dialog;
    QuickSetupServices m_services;
    ViewWidget* m_view = nullptr;
    // While the finish dialog sends, a close of the wizard (the lost link
    // closing the open windows) waits for it and then ends the wizard without
    // asking about its edits: some of them may have reached the unit.
    bool m_finishRunning = false;
    bool m_closeAfterFinish = false;
    bool m_closeWithoutAsking = false;
};

}  // namespace radurad
