// The prompt area's menu command: the prompt customisation sheet.
#pragma once

namespace prompts {

// Makes the view's prompt customisation command open the sheet on the
// active document.
void InstallPromptCommands();

}  // namespace prompts
