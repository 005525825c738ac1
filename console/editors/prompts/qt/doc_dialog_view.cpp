/*
 * Passes message boxes and the information window on to the document; without one, a box answers
 * OK and the window answers -1.
 */
#include "console/editors/prompts/qt/doc_dialog_view.h"

#include "console/document/raduraddoc.h"
#include "console/common/messages.h"

#include <QApplication>

namespace prompts {

int DocPromptDialogView::Box(const std::string& text, uint32_t type) {
    if (m_doc && m_doc->Services().messageBox) return m_doc->Services().messageBox->Show(text, type);
    return radurad::mb::kIdOk;
}

int DocPromptDialogView::RunInfoWindow(const std::string& text) {
    return m_doc ? m_doc->RunInfoProgressWindow(text) : -1;
}

void DocPromptDialogView::CloseInfoWindow(bool cancel) {
    if (m_doc) m_doc->CloseInfoProgress(cancel);
}

// Handles events for up to 10 ms; false tells a waiting loop that the application is closing down.
bool DocPromptDialogView::PumpOnce() {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    return !QCoreApplication::closingDown();
}

}  // namespace prompts
