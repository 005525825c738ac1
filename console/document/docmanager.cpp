/*
 * Runs the parameter-file prompt and decides whether a document may close. DoPromptFileName builds
 * the dialog and runs it; on confirmation the dialog calls OnFileNameOK, which checks the header
 * of a file to open or asks about a linked file to save over. SaveModified stands apart from the
 * prompt and asks its question through the message box service.
 */
#include "console/document/docmanager.h"

#include "console/document/raduraddoc.h"
#include "console/document/imagefile.h"
#include "console/common/frame_messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include "core/foundation/vmexception.h"
#include "platform/files.h"

namespace radurad {

std::vector<std::pair<std::string, std::string>> ParameterFileFilter() {
    return {{text::GetSectionText("STRINGTABLE", "IDR_RaduradTYPE") + " (*.bkp)", "*.bkp"},
            {text::GetSectionText("MESSAGEBOX", "IDNewMessageRestoreBackupDlg001") + " (*.*)", "*.*"}};
}

// Two pairs A and B give "A|*.bkp|B|*.*||"; the extra bar at the end closes the list.
std::string ParameterFileFilterString() {
    std::string out;
    for (const auto& [textPart, pattern] : ParameterFileFilter()) out += textPart + "|" + pattern + "|";
    return out + "|";
}

bool RefuseParameterFileChoice(const std::string& path, bool open, MessageBoxService& boxes) {
    if (!open || path.empty() || !platform::fileExists(path)) return false;
    CSystemDataFile file;
    if (!file.Open(path)) return false;  // the open itself reports it
    try {
        uint8_t header[imagefile::kHeaderSize];
        // The header check reports a refusal by throwing a VMException, whose translated text is
        // shown while the dialog stays open.
        ValidateSystemDataHeader(file, header);
    } catch (const VMException& e) {
        boxes.Show(e.TranslateException().c_str(), mb::kOk);
        return true;
    }
    return false;
}

// Returning true keeps the dialog open, false accepts the name. Without a message box service the
// header check is skipped.
bool CParameterFileDialog::OnFileNameOK(const std::string& path) {
    MessageBoxService* boxes = MessageBoxes();
    if (boxes && RefuseParameterFileChoice(path, IsOpenDialog(), *boxes)) return true;
    // A save through a link replaces the file the link ends at: the question
    // names that file. A link the save will not follow is refused by the
    // save itself, which names it and its target.
    if (!IsOpenDialog() && platform::fileExists(path)) {
        platform::RefusedLink refused;
        const std::string target = platform::saveTargetOf(path, &refused);
        if (!refused.link.empty()) return false;
        if (!target.empty() && target != path) {
            // The question cannot be asked without a message box service, so the name is not
            // accepted.
            if (!boxes) return true;
            const int answer = boxes->Show(text::FormatTranslatedText("IDFileDialogReplaceLinked", {path, target}),
                                           mb::kYesNo | mb::kIconWarning);
            // This answer is final: the base class check below is not reached, so its own check
            // does not follow this question.
            return answer != mb::kIdYes;
        }
    }
    return text::CMLFileDialog::OnFileNameOK(path);
}

std::unique_ptr<CParameterFileDialog> MakeParameterFileDialog(bool open, uint32_t flags, const std::string& fileName,
                                                              MessageBoxService* boxes) {
    // The default extension is given for a save only; when opening, the name is left without one.
    auto dialog = std::make_unique<CParameterFileDialog>(open, open ? "" : "bkp", "",
                                                         text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt);
    dialog->SetFilter(ParameterFileFilterString());
    dialog->SetTitle({});
    dialog->AddFlags(flags);
    dialog->SetFileName(fileName);
    dialog->SetMessageBoxService(boxes);
    return dialog;
}

bool DoPromptFileName(std::string& fileName, uint32_t flags, bool open, MessageBoxService* boxes,
                      const text::CMLFileDialog::Runner& runner) {
    auto dialog = MakeParameterFileDialog(open, flags, fileName, boxes);
    // On cancel the caller's fileName keeps the proposed name.
    if (dialog->DoModal(runner) != mb::kIdOk) return false;
    fileName = dialog->GetPathName();
    return true;
}

// A connected document gets the disconnect question alone; its modified state is not looked at and
// save is not run.
bool SaveModified(CRaduradDoc& doc, MessageBoxService& boxes, const std::function<bool()>& save) {
    if (doc.IsConnected()) {
        if (boxes.Show(text::GetTranslatedText("IDMsgRaduradDoc_cpp65"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes)
            return false;
        doc.SetClosingWhileConnected(true);
        return true;
    }
    if (!doc.modified()) return true;
    // A document that has no path yet is named by its title.
    const std::string name = doc.PathName().empty() ? doc.title() : doc.PathName();
    const int answer = boxes.Show(text::FormatSectionText("STRINGTABLE", "AFX_IDP_ASK_TO_SAVE", {name}),
                                  mb::kYesNoCancel | mb::kIconWarning);
    // Yes without a save function keeps the document open, so changes are not dropped unsaved.
    if (answer == mb::kIdYes) return save ? save() : false;
    return answer == mb::kIdNo;
}

}  // namespace radurad
