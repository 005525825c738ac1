#pragma once
// The logic of the client's wave-file dialog: it refuses a chosen file whose
// format the unit cannot take. The window itself belongs to the client,
// which calls OnFileNameOK when the user confirms a file.

#include "core/engines/wave.h"
#include "core/foundation/vmobject.h"
#include "core/foundation/vmstring.h"

#include <cstdint>

class CMultimediaFileDialog {
public:
    // The arguments of a file dialog: open (non-zero) or save, default
    // extension, initial file name, flags, filter; the engine is set later.
    CMultimediaFileDialog(int openFileDialog = 1, const char* defaultExtension = nullptr,
                          const char* fileName = nullptr, uint32_t flags = 0, const char* filter = nullptr);
    virtual ~CMultimediaFileDialog() = default;

    // The engine that checks the chosen file; the dialog keeps a reference.
    void SetEncoderDecoder(CMultimediaEncoderDecoder* engine) { m_engine = engine; }
    CMultimediaEncoderDecoder* GetEncoderDecoder() const { return m_engine.get(); }

    // FALSE (the dialog closes) when the file is compatible; otherwise the
    // user is told (key "IDMultimediaFileDialog.40") and TRUE keeps the
    // dialog open. Without an engine nothing can be accepted.
    virtual int OnFileNameOK(const char* path);
    virtual void BeginModalState() { m_enabled = false; }
    virtual void EndModalState() { m_enabled = true; }
    bool IsEnabled() const { return m_enabled; }

    bool IsOpenDialog() const { return m_open; }
    const _VM::CString& GetDefaultExtension() const { return m_defaultExtension; }
    const _VM::CString& GetFileName() const { return m_fileName; }
    uint32_t GetFlags() const { return m_flags; }
    const _VM::CString& GetFilter() const { return m_filter; }

private:
    SPtr<CMultimediaEncoderDecoder> m_engine;
    bool m_open;
    _VM::CString m_defaultExtension;
    _VM::CString m_fileName;
    uint32_t m_flags;
    _VM::CString m_filter;
    bool m_enabled = true;
};
