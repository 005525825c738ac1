// The prompt dialogs' view services that come from the document: its
// message boxes, its information-only window and the event loop.
#pragma once

#include "console/editors/prompts/dialog_view.h"

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

class DocPromptDialogView : public PromptDialogView {
public:
    int Box(const std::string& text, uint32_t type) override;
    int RunInfoWindow(const std::string& text) override;
    void CloseInfoWindow(bool cancel) override;
    bool PumpOnce() override;

protected:
    explicit DocPromptDialogView(radurad::CRaduradDoc* doc) : m_doc(doc) {}

    radurad::CRaduradDoc* m_doc;
};

}  // namespace prompts
