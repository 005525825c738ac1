// The document manager's parameter-file prompt on Qt: the translated file
// dialog with the parameter-file filter that, when opening, stays open for
// another choice while the chosen file's header is refused.
#pragma once

#include "console/common/message_box_service.h"

#include <string>

class QWidget;

namespace radurad {

// path: the proposed name in, the chosen path out. True when a file was
// chosen. An open asks for an existing file.
bool PromptParameterFile(QWidget* parent, bool open, std::string& path, MessageBoxService& boxes);

}  // namespace radurad
