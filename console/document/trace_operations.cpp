#include "console/document/trace_operations.h"

#include "console/document/raduraddoc.h"
#include "console/document/unit_state.h"
#include "console/document/work_item.h"
#include "console/common/frame_messages.h"
#include "console/text/text_format.h"

#include "core/codec/encoderdecoder.h"
#include "core/engines/lineoffline.h"
#include "core/engines/trace.h"
#include "core/engines/utility.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace radurad {

using workitem::Throw;

namespace {

std::mutex g_consoleLock;
std::string g_consoleAnswer;

unsigned long ReceiveTimeout() {
    return COstrellConfig::GetReceiveTimeout();
}

constexpr int64_t kNoAnswer = -1;

}  // namespace

std::string ConsoleCommandAnswer() {
    std::lock_guard lock(g_consoleLock);
    return g_consoleAnswer;
}

// ---------------------------------------------------------------- trace settings

bool CTraceOperations::WriteSystemTraceInfo() {
    if (!m_doc.PostWorkUnderWindow(false, [](CRaduradDoc& doc) { CTraceOperations(doc).SystemTraceWorker(); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDS_RaduradDoc_cpp_Trace1")) == kIdOk;
}

long CTraceOperations::WriteTraceRecord(const uint8_t (&record)[kTraceRecordSize]) {
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) workitem::ThrowSilently();
    try {
        CVMCmdWrite write;
        write.SetTableID(0);
        write.SetKeyParameter(kTraceRecordKey);
        write.SetSizeOfData(kTraceRecordSize);
        return t->WriteTable(&write, record, ReceiveTimeout());
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

namespace {
// The administration table's trace record with the document's trace settings.
bool EncodeTraceRecordOf(CRaduradDoc& doc, sys_trace_inf& record) {
    std::memcpy(record.data, doc.AdminTable().data() + kTraceRecordOffset, kTraceRecordSize);
    SystemTraceSettings settings = doc.UnitData().trace[0].codec;
    CEncoderDecoder codec;
    return codec.EncodeSystemTraceInfo(&record, &settings);
}
}  // namespace

void CTraceOperations::SystemTraceWorker() {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    sys_trace_inf record{};
    if (!EncodeTraceRecordOf(m_doc, record)) Throw("IDExceptRaduradDoc_cpp74");
    if (WriteTraceRecord(record.data) != vmresult::kOk) Throw("IDExceptRaduradDoc_cpp74");
    std::memcpy(m_doc.AdminTable().data() + kTraceRecordOffset, record.data, kTraceRecordSize);
    scope.Dismiss();
}

void CTraceOperations::DecodeSystemTraceInfo() {
    CUnitOperationData& data = m_doc.UnitData();
    sys_trace_inf record{};
    std::memcpy(record.data, m_doc.AdminTable().data() + kTraceRecordOffset, kTraceRecordSize);
    // Both traces are decoded into a copy; fields the record does not hold keep their values.
    SystemTraceSettings settings = data.trace[0].codec;
    CEncoderDecoder codec;
    if (codec.DecodeSystemTraceInfo(&settings, &record)) {
        data.trace[0].codec = settings;
        data.trace[1].codec = settings;
    }
}

// ---------------------------------------------------------------- real-time trace

bool CTraceOperations::StartRealtimeTrace() {
    SPtr<CSystemTraceEngine> engine = workitem::TraceEngine(m_doc);
    if (!engine) return false;
    return engine->StartRealtimeTrace(m_doc.Services().mainWindow, frame_msg::kRealtimeTrace) == vmresult::kOk;
}

bool CTraceOperations::StopRealtimeTrace() {
    SPtr<CSystemTraceEngine> engine = workitem::TraceEngine(m_doc);
    if (!engine) return false;
    return engine->StopRealtimeTrace() == vmresult::kOk;
}

void CTraceOperations::OnRealtimeTraceText(const std::string& text) {
    CUnitOperationData& data = m_doc.UnitData();
    if (!data.realtimeWindow || !data.realtimeWindow->WindowExists()) return;
    data.realtimeWindow->AppendTraceText(text);
    const std::string path = data.trace[0].logPath;
    if (path.empty()) return;
    // A log given up in this window holds this trace: opened again it would
    // be emptied.
    if (data.traceLogOffFor == path) return;
    std::string why;
    // A log under way (its file open, or moved aside and to be made again)
    // takes the text; otherwise the file is opened (emptied) first.
    const bool wasOpen = data.traceLog.IsOpen() || data.traceLog.AwaitsNewFile();
    if (wasOpen ? data.traceLog.Write(text, &why)
                : data.traceLog.Open(path, &why) && data.traceLog.Write(text, &why))
        return;
    // A file that did not open, a write that failed on the open file, or a
    // new file not made after moving aside is tried again by the next text
    // (the open file keeps what it holds, ".old" the part before). A file
    // the log closed itself (full and not moved aside) is given up.
    const bool givenUp = wasOpen && !data.traceLog.IsOpen() && !data.traceLog.AwaitsNewFile();
    if (givenUp) data.traceLogOffFor = path;
    // One warning a window that the next texts try again, and one that the
    // log stopped, even after that warning: its promise no longer holds.
    if (!givenUp && data.traceLogWarnedFor == path) return;
    data.traceLogWarnedFor = path;
    MessageBoxService* boxes = m_doc.Services().messageBox;
    if (!boxes) return;
    data.traceLogBox = workitem::T("IDMsgRaduradDoc_cpp54") + path + "\n" + why + "\n" +
                       workitem::T(givenUp ? "IDMsgTraceLogOff" : "IDMsgTraceLogTriedAgain");
    // The box's own loop brings more texts while it is up: a warning they
    // bring waits for it to close, so that boxes never stack.
    if (data.traceLogBoxUp) return;
    data.traceLogBoxUp = true;
    while (!data.traceLogBox.empty()) {
        const std::string shown = std::move(data.traceLogBox);
        data.traceLogBox.clear();
        boxes->Show(shown, mb::kOk | mb::kIconWarning);
    }
    data.traceLogBoxUp = false;
}

void CTraceOperations::TakeRealtimeTraceTexts() {
    SPtr<CSystemTraceEngine> engine = workitem::TraceEngine(m_doc);
    if (!engine) return;
    const std::vector<std::string> texts = engine->TakeTraceTexts();
    if (texts.empty()) return;
    // Each text brings its own line ends: one append and one write for all.
    size_t size = 0;
    for (const std::string& t : texts) size += t.size();
    std::string joined;
    joined.reserve(size);
    for (const std::string& t : texts) joined += t;
    OnRealtimeTraceText(joined);
}

void CTraceOperations::CloseRealtimeTraceWindow() {
    CUnitOperationData& data = m_doc.UnitData();
    if (!data.realtimeWindow || !data.realtimeWindow->WindowExists()) return;
    // The reader ends when the link fails, which the transport may not have
    // noticed yet: the window's close must not write to the unit.
    data.realtimeReaderEnded = true;
    data.realtimeWindow->CloseWindow();
}

void CTraceOperations::EndRealtimeTrace() {
    CUnitOperationData& data = m_doc.UnitData();
    if (!data.trace[0].realtimeTrace) return;
    StopRealtimeTrace();
    data.trace[0].realtimeTrace = 0;
    data.trace[0].codec.trace[0].enabled = 0;
    WriteSystemTraceInfo();
}

void CTraceOperations::EndRealtimeTraceForStop(std::chrono::milliseconds bound) {
    CUnitOperationData& data = m_doc.UnitData();
    if (!data.realtimeWindow || !data.realtimeWindow->WindowExists()) return;
    // The window closes without a word to the unit: no loop would run its
    // progress window, nor show a failure. The record is written here.
    data.realtimeReaderEnded = true;
    data.realtimeWindow->CloseWindow();
    if (!data.trace[0].realtimeTrace || !m_doc.IsConnected()) return;
    StopRealtimeTrace();
    data.trace[0].realtimeTrace = 0;
    data.trace[0].codec.trace[0].enabled = 0;
    // The write goes after the work the worker holds (an item whose window
    // went with the loops), which has the bound to end.
    struct Written {
        std::mutex lock;
        std::condition_variable changed;
        bool started = false;
        bool done = false;
        bool resume = false;     // the core's waits were ended for the item before
        bool abandoned = false;  // given up before the write began: it writes nothing
    };
    auto written = std::make_shared<Written>();
    const bool posted = m_doc.PostWork([written](CRaduradDoc& doc) {
        {
            std::lock_guard lk(written->lock);
            if (written->abandoned) return;
            written->started = true;
            if (written->resume && doc.Services().resumeCoreWaits) doc.Services().resumeCoreWaits();
        }
        try {
            sys_trace_inf record{};
            if (EncodeTraceRecordOf(doc, record) && CTraceOperations(doc).WriteTraceRecord(record.data) == vmresult::kOk)
                std::memcpy(doc.AdminTable().data() + kTraceRecordOffset, record.data, kTraceRecordSize);
        } catch (...) {
            // Nothing to tell: the program is ending.
        }
        std::lock_guard lk(written->lock);
        written->done = true;
        written->changed.notify_all();
    });
    if (!posted) return;
    // This thread runs no loop now: what the worker sends to the main window
    // meanwhile is answered 0 rather than held.
    const platform::JoinScope joining(m_doc.WorkerThread());
    const auto cancelCoreWaits = [&] {
        if (m_doc.Services().cancelCoreWaits) m_doc.Services().cancelCoreWaits();
    };
    const auto isDone = [&] { return written->done; };
    std::unique_lock lk(written->lock);
    if (written->changed.wait_for(lk, bound, isDone)) return;
    if (!written->started) {
        // The item before does not end in time (a slow unit): its waits for
        // the unit end now, as a Cancel ends them, and it unwinds; the write
        // then lets the core wait again and has the bound of its own.
        written->resume = true;
        cancelCoreWaits();
        if (written->changed.wait_for(lk, bound, isDone)) return;
        if (!written->started) {
            written->abandoned = true;
            return;
        }
    }
    // A unit that does not answer the write: its wait ends now.
    cancelCoreWaits();
    written->changed.wait_for(lk, std::chrono::milliseconds(500), isDone);
}

// ---------------------------------------------------------------- diagnostics

std::string CTraceOperations::DiagnosticResultText(int kind, int64_t result) {
    if (result == 0) return workitem::T(kind == 0 ? "IDS_RaduradDoc_cpp_Diag3" : "IDS_RaduradDoc_cpp_Diag6");
    if (result == kNoAnswer) return workitem::T(kind == 0 ? "IDS_RaduradDoc_cpp_Diag4" : "IDS_RaduradDoc_cpp_Diag7");
    const std::string text = workitem::T(kind == 0 ? "IDS_RaduradDoc_cpp_Diag5" : "IDS_RaduradDoc_cpp_Diag8");
    return text::FormatChecked("%s 0x%08x.", {text, static_cast<unsigned>(result)}).value_or(text);
}

bool CTraceOperations::RunDiagnostic(int kind) {
    if (kind != 0 && kind != 1) return false;
    if (!workitem::ConfirmLinesOffline(m_doc)) return false;
    if (!m_doc.PostWorkUnderWindow(false, [kind](CRaduradDoc& doc) { CTraceOperations(doc).DiagnosticWorker(kind); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T(kind == 0 ? "IDS_RaduradDoc_cpp_Diag1" : "IDS_RaduradDoc_cpp_Diag2")) == kIdOk;
}

void CTraceOperations::DiagnosticWorker(int kind) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) workitem::ThrowSilently();
    CVMCmdDiag command;
    // The lines stay off line and the link alive while the unit tests itself.
    CLineOFLNAndRestore lines(m_doc.Services().mainWindow, frame_msg::kGetCoreObject, 0);
    CTempEnableKeepAlive keepAlive(t.get());
    command.SetKindOfDiagnostic(static_cast<uint32_t>(kind));
    if (t->SendCommand(&command) != vmresult::kOk) return;  // ends as failed, without a text
    unsigned int dataWord = 0, error = 0;
    int64_t result = 0;
    if (t->WaitReturnOK(&dataWord, &error, ReceiveTimeout()) == vmresult::kOk)
        result = dataWord;
    else
        // A refusal shows the unit's error word; no answer at all its own text.
        result = error != 0 ? int64_t{error} : kNoAnswer;
    m_doc.ShowWorkerMessage(DiagnosticResultText(kind, result), mb::kIconInformation);
    // A diagnostic that has said its result, whatever it is, has finished.
    scope.Dismiss();
}

// ---------------------------------------------------------------- console command

bool CTraceOperations::SendConsoleCommand(platform::MessageTarget* consoleWindow, const std::string& commandLine) {
    return m_doc.PostWork([consoleWindow, commandLine](CRaduradDoc& doc) {
        CTraceOperations(doc).ConsoleCommandWorker(consoleWindow, commandLine);
    });
}

namespace {
// The answer the core makes of the unit's refusal of a command line: "Error
// 0x" and the unit's error, or the core's refusal text with it.
bool IsUnitRefusalAnswer(const std::string& answer) {
    if (answer.rfind("Error 0x", 0) == 0) return true;
    const std::string format = GetCoreText("IDNewMessageUtilityEngine01").c_str();
    const std::string lead = format.substr(0, format.find('%'));
    return !lead.empty() && answer.rfind(lead, 0) == 0;
}

// Keeps the answer before the console window hears of it.
class AnswerRelay : public platform::MessageTarget {
public:
    AnswerRelay(platform::MessageTarget* window, const _VM::CString& answer) : m_window(window), m_answer(answer) {}
    bool post(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
        {
            std::lock_guard lock(g_consoleLock);
            g_consoleAnswer = m_answer.c_str();
        }
        posted = true;
        return m_window ? m_window->post(msg, wparam, lparam) : false;
    }
    // Tells the window of an answer that never came through the core (the
    // failure text): the window shows it, as it shows every answer.
    void PostFailure(uint32_t msg, const std::string& text) {
        {
            std::lock_guard lock(g_consoleLock);
            g_consoleAnswer = text;
        }
        posted = true;
        if (m_window) m_window->post(msg, 0, 1);
    }
    bool posted = false;
    intptr_t send(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
        return m_window ? m_window->send(msg, wparam, lparam) : 0;
    }

private:
    platform::MessageTarget* m_window;
    const _VM::CString& m_answer;
};
}  // namespace

void CTraceOperations::ConsoleCommandWorker(platform::MessageTarget* consoleWindow, const std::string& commandLine) {
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    _VM::CString answer;
    AnswerRelay relay(consoleWindow, answer);
    const long rc = utility->ConsoleCommand(answer, &relay, kConsoleAnswerMessage, _VM::CString(commandLine));
    const std::string text = answer.c_str();
    if (rc == vmresult::kOk) return;
    // The unit's refusal is its answer: the console window shows it with
    // the others. Any other failure is said in a box as well.
    if (!relay.posted) relay.PostFailure(kConsoleAnswerMessage, text.empty() ? workitem::T("IDCmmandsErr1") : text);
    if (!IsUnitRefusalAnswer(text))
        m_doc.ShowWorkerMessage(text.empty() ? workitem::T("IDCmmandsErr1") : text, mb::kOk | mb::kIconError);
}

}  // namespace radurad
