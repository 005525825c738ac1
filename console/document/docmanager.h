// The parameter-file prompt of the document manager: its filter and the
// check that refuses, inside an open dialog, a file whose header is not a
// parameter file's.
#pragma once

#include "console/shell/message_box.h"

#include <string>
#include <utility>
#include <vector>

namespace radurad {

// {text, pattern} pairs in order: parameter files "*.bkp", all files "*.*".
std::vector<std::pair<std::string, std::string>> ParameterFileFilter();

// The file-name check of the prompt: true keeps the dialog open. Only an open
// dialog with an existing file is checked; a refused header shows its text.
bool RefuseParameterFileChoice(const std::string& path, bool open, MessageBoxService& boxes);

}  // namespace radurad
