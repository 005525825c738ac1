/*
 * Registers a runner that opens the prompt customisation sheet, with no parent window, when the
 * host's active document is a CRaduradDoc and otherwise does nothing.
 */
#include "console/editors/prompts/qt/prompt_commands.h"

#include "console/document/raduraddoc.h"
#include "console/editors/prompts/qt/prompt_pages.h"
#include "console/shell/command_table.h"

namespace prompts {

void InstallPromptCommands() {
    radurad::SetPromptCustomizationRunner([](radurad::CommandHost& host, uint32_t) {
        if (auto* doc = dynamic_cast<radurad::CRaduradDoc*>(host.ActiveDocument()))
            RunPromptCustomization(nullptr, *doc);
    });
}

}  // namespace prompts
