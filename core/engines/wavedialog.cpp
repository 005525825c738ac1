/*
 * Decides whether a confirmed file may close the dialog, by asking the attached engine to compare
 * formats.
 */
#include "core/engines/wavedialog.h"

#include "core/engines/clientui.h"
#include "core/engines/promptfiles.h"

CMultimediaFileDialog::CMultimediaFileDialog(int openFileDialog, const char* defaultExtension, const char* fileName,
                                             uint32_t flags, const char* filter)
    : m_open(openFileDialog != 0),
      m_defaultExtension(defaultExtension),
      m_fileName(fileName),
      m_flags(flags),
      m_filter(filter) {}

int CMultimediaFileDialog::OnFileNameOK(const char* path) {
    // A missing engine, a null path and an unreadable file all end in the same message as a wrong
    // format.
    if (m_engine && path && m_engine->IsCompatibleFormat(path)) return 0;
    OstrellMessageBox(VMCoreTextOr("IDMultimediaFileDialog.40",
                                   "The file is not in the format the unit plays (IMA ADPCM, 8000 Hz, mono)."),
                      "", VM_MB_OK | VM_MB_ICONWARNING);
    return 1;
}
