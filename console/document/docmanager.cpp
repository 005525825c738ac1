#include "console/document/docmanager.h"

#include "console/shell/imagefile.h"
#include "console/shell/messages.h"
#include "console/text/text_lookup.h"

#include "core/foundation/vmexception.h"
#include "platform/files.h"

namespace radurad {

std::vector<std::pair<std::string, std::string>> ParameterFileFilter()
{
    return {{text::GetSectionText("STRINGTABLE", "IDR_RaduradTYPE") + " (*.bkp)", "*.bkp"},
            {text::GetSectionText("MESSAGEBOX", "IDNewMessageRestoreBackupDlg001") + " (*.*)", "*.*"}};
}

bool RefuseParameterFileChoice(const std::string& path, bool open, MessageBoxService& boxes)
{
    if (!open || path.empty() || !platform::fileExists(path))
        return false;
    CSystemDataFile file;
    if (!file.Open(path))
        return false;  // the open itself reports it
    try {
        uint8_t header[imagefile::kHeaderSize];
        ValidateSystemDataHeader(file, header);
    } catch (const VMException& e) {
        boxes.Show(e.TranslateException().c_str(), mb::kOk);
        return true;
    }
    return false;
}

}  // namespace radurad
