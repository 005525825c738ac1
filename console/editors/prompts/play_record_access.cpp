/*
 * Carries the dialogs' requests to the engines behind a document's core object. Each call fetches
 * the engine it needs anew through the document's services, so no engine is kept between calls.
 * Where a step on that path yields nothing, requests answer vmresult::kNotInitialized, queries
 * answer 0 or false, and the remaining calls do nothing.
 */
#include "console/editors/prompts/play_record_access.h"

#include "console/document/raduraddoc.h"
#include "console/document/progress_dialogs.h"

#include "core/engines/playrecord.h"
#include "core/engines/trace.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrell.h"
#include "core/transport/transportengine.h"

namespace prompts {

namespace {

// Holds no state but the document reference. The local smart pointer in each method holds the
// engine until the call returns.
class CoreAccess : public PlayRecordAccess {
public:
    explicit CoreAccess(radurad::CRaduradDoc& doc) : m_doc(doc) {}

    bool HasEngine() override { return static_cast<bool>(Engine()); }
    long Connect(const std::string& extension) override {
        auto e = Engine();
        return e ? e->Connect(extension.c_str()) : vmresult::kNotInitialized;
    }
    long Disconnect() override {
        auto e = Engine();
        return e ? e->Disconnect() : vmresult::kNotInitialized;
    }
    long Record(uint32_t kind, uint32_t number) override {
        auto e = Engine();
        return e ? e->Record(kind, number) : vmresult::kNotInitialized;
    }
    long Play(uint32_t kind, uint32_t number) override {
        auto e = Engine();
        return e ? e->Play(kind, number) : vmresult::kNotInitialized;
    }
    long Stop() override {
        auto e = Engine();
        return e ? e->Stop() : vmresult::kNotInitialized;
    }
    long Done() override {
        auto e = Engine();
        return e ? e->Done() : vmresult::kNotInitialized;
    }
    uint32_t LastRecordedSize() override {
        auto e = Engine();
        return e ? static_cast<uint32_t>(e->GetLastRecPromptSize()) : 0;
    }
    uint32_t LastRefusal() override {
        auto e = Engine();
        return e ? e->GetLastRefusal() : 0;
    }
    // Without an engine the event is not reset either. Lending resets the event before its handle
    // is handed over: the other way round, the engine could see a signal left from an earlier
    // window. Taking it back passes a null handle and leaves the event as it is.
    void LendWindowEvent(bool lend) override {
        auto e = Engine();
        if (!e) return;
        VMEvent& initialised = radurad::g_InfoProgressDlg.InitialisedEvent();
        if (lend) initialised.ResetEvent();
        e->SetWaitForDialogIntializationEvent(lend ? initialised.GetHandle() : nullptr);
    }
    void SuspendReceiver() override {
        if (auto e = Engine()) e->SuspendCommandReceiver();
    }
    void ResumeReceiver() override {
        if (auto e = Engine()) e->ResumeCommandReceiver();
    }
    void DialogOpened() override {
        if (auto e = Engine()) e->OnPlayRecordDialogOpen();
    }
    void DialogClosed() override {
        if (auto e = Engine()) e->OnPlayRecordDialogClosed();
    }
    // Asks the document and not the play/record engine, so the answer does not depend on that
    // engine being there.
    bool LinkUp() override { return m_doc.IsConnected(); }
    void KeepAliveAlways(bool on) override {
        if (SPtr<CTransportEngine> t = m_doc.Transport()) t->SetKeepAliveAlwaysEnabled(on ? 1 : 0);
    }
    // Needs the core, then its trace engine, then a running trace; a gap at either of the first
    // two steps means false.
    bool TraceRunning() override {
        SPtr<ZAZEZIZUDIZuro> core = Core();
        SPtr<CSystemTraceEngine> trace = core ? core->GetSystemTraceEngine() : SPtr<CSystemTraceEngine>();
        return trace && trace->IsRealtimeTraceStarted();
    }

private:
    // The service is itself a callable that may be unset, so it is tested before it is called.
    SPtr<ZAZEZIZUDIZuro> Core() { return m_doc.Services().core ? m_doc.Services().core() : SPtr<ZAZEZIZUDIZuro>(); }
    SPtr<CPlayRecordEngine> Engine() {
        SPtr<ZAZEZIZUDIZuro> core = Core();
        return core ? core->GetPlayRecordEngine() : SPtr<CPlayRecordEngine>();
    }

    radurad::CRaduradDoc& m_doc;
};

}  // namespace

// The result keeps a reference to the document, which must therefore outlive it.
std::unique_ptr<PlayRecordAccess> MakeCoreAccess(radurad::CRaduradDoc& doc) {
    return std::make_unique<CoreAccess>(doc);
}

}  // namespace prompts
