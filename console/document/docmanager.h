// The document manager's parameter-file prompt: its filter, the file dialog
// that refuses, inside an open dialog, a file whose header is not a
// parameter file's, the prompt itself and the question before a document
// closes.
#pragma once

#include "console/common/message_box_service.h"
#include "console/controls/models/ml_file_dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace radurad {

class CRaduradDoc;

// {text, pattern} pairs in order: parameter files "*.bkp", all files "*.*".
std::vector<std::pair<std::string, std::string>> ParameterFileFilter();
// The same as the dialog's "text|pattern|...||" filter string.
std::string ParameterFileFilterString();

// The file-name check of the prompt: true keeps the dialog open. Only an open
// dialog with an existing file is checked; a refused header shows its text.
bool RefuseParameterFileChoice(const std::string& path, bool open, MessageBoxService& boxes);

// The parameter-file dialog: the translated file dialog whose check also
// refuses foreign headers when opening.
class CParameterFileDialog : public text::CMLFileDialog {
public:
    using text::CMLFileDialog::CMLFileDialog;
    bool OnFileNameOK(const std::string& path) override;
};

// The prompt as the document manager builds it: the parameter-file filter,
// no title of its own (the dialog's open or save title), the hide-read-only
// and overwrite flags plus the caller's, and the proposed name. A save adds
// ".bkp" to a name without an extension.
std::unique_ptr<CParameterFileDialog> MakeParameterFileDialog(bool open, uint32_t flags, const std::string& fileName,
                                                              MessageBoxService* boxes);

// Shows the prompt (through runner, else the process-wide file dialog):
// fileName is the proposed name in, the chosen path out. True when a file
// was chosen.
bool DoPromptFileName(std::string& fileName, uint32_t flags, bool open, MessageBoxService* boxes,
                      const text::CMLFileDialog::Runner& runner = {});

// The question before a document closes. Connected: "close and disconnect?"
// (Yes marks the document closing while connected, No keeps it open).
// Otherwise a modified document asks whether to save it first; Yes runs
// `save` (its result decides), No closes without saving, Cancel keeps it.
// True when the document may close.
bool SaveModified(CRaduradDoc& doc, MessageBoxService& boxes, const std::function<bool()>& save);

}  // namespace radurad
