/*
 * Connects the trace and console commands to the dialogs and functions that carry them out.
 * RegisterTraceCommands installs a runner for each command, which looks up the host's active
 * document and does nothing without one. Three runners build a small adapter on the stack and pass
 * it to a Run function, which calls back through it for dialogs, log reading and warnings. The
 * clear and console runners open their dialogs directly.
 */
#include "console/trace/qt/trace_commands.h"

#include "console/document/raduraddoc.h"
#include "console/shell/command_table.h"
#include "console/shell/commands.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/common/shell_text.h"
#include "console/trace/qt/command_dialog.h"
#include "console/trace/qt/realtime_trace_window.h"
#include "console/trace/qt/trace_dialogs.h"
#include "console/trace/qt/trace_listing_dialogs.h"
#include "console/trace/realtime_trace.h"
#include "console/trace/system_trace_listing.h"
#include "console/trace/trace_clear.h"
#include "console/trace/trace_fetch.h"

#include <QPointer>
#include <QWidget>

namespace radurad::trace {

namespace {

// Holds only a parent pointer and a document reference and lives for one command, so nothing may
// keep it after the Run function returns.
class QtTraceCommandUi : public TraceCommandUi {
public:
    QtTraceCommandUi(QWidget* parent, CRaduradDoc& doc) : m_parent(parent), m_doc(doc) {}

    bool RunOptionsDialog(OptionsKind kind, SystemTraceSettings& filter) override {
        TraceOptionsDialog dialog(kind, filter, TracePortNames(m_doc), m_parent);
        return dialog.exec() == QDialog::Accepted;
    }
    void OpenRealtimeWindow() override {
        // Not deleted here: the window outlives this adapter, registers itself with the document
        // in its constructor and is deleted by Qt when it closes.
        auto* window = new RealtimeTraceWindow(m_doc, m_parent);
        window->show();
    }
    void FocusRealtimeWindow() override {
        // The cast gives null both when no window is registered and when it is of another type;
        // either way nothing happens. showNormal also brings back a minimized window.
        if (auto* window = dynamic_cast<RealtimeTraceWindow*>(m_doc.UnitData().realtimeWindow)) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    }
    // Takes a text key and looks it up, whereas QtSystemTraceUi::Warn receives the finished text.
    void Warn(const std::string& key) override {
        QtMessageBoxService(m_parent).Show(T(key), mb::kOk | mb::kIconWarning);
    }

private:
    QWidget* m_parent;
    CRaduradDoc& m_doc;
};

class QtSystemTraceUi : public SystemTraceUi {
public:
    QtSystemTraceUi(QWidget* parent, CRaduradDoc& doc) : m_parent(parent), m_doc(doc) {}

    bool RunOptionsSheet(SystemTraceSettings& filter) override {
        // The port list shows once the unit's trace settings were read.
        const bool listPorts = !m_doc.UnitData().trace[0].codec.trace[1].ports.empty();
        SystemTraceOptionsSheet sheet(filter, TracePortNames(m_doc), listPorts, m_parent);
        return sheet.exec() == QDialog::Accepted;
    }
    void ShowListing(const CSystemTraceListing& listing) override {
        SystemTraceLogDlg sheet(listing, m_parent);
        // Runs modally, so the caller's listing stays valid for as long as the sheet uses it.
        sheet.exec();
    }
    // The namespace is needed in these three functions: inside the class the plain name finds the
    // member, which hides the free function.
    bool ReadTraceLog(std::vector<uint8_t>& out) override { return trace::ReadTraceLog(m_doc, out); }
    bool ReadErrorLog(std::vector<uint8_t>& out) override { return trace::ReadErrorLog(m_doc, out); }
    bool ReadMailboxAddressList(std::vector<uint8_t>& out) override {
        return trace::ReadMailboxAddressList(m_doc, out);
    }
    void Warn(const std::string& text) override {
        QtMessageBoxService(m_parent).Show(text, mb::kOk | mb::kIconWarning);
    }

private:
    QWidget* m_parent;
    CRaduradDoc& m_doc;
};

// Succeeds only if the host object is also a widget. Otherwise the result is null and the dialogs
// open without a parent.
QWidget* ParentOf(CommandHost& host) {
    return dynamic_cast<QWidget*>(&host);
}

// Null when there is no active document or it is of another type, so the runners test it before
// use.
CRaduradDoc* DocumentOf(CommandHost& host) {
    return dynamic_cast<CRaduradDoc*>(host.ActiveDocument());
}

}  // namespace

void RegisterTraceCommands() {
    SetAreaCommandRunner(cmd::kRealtimeTrace, [](CommandHost& host, uint32_t) {
        if (CRaduradDoc* doc = DocumentOf(host)) {
            QtTraceCommandUi ui(ParentOf(host), *doc);
            RunRealtimeTraceCommand(ui, *doc);
        }
    });
    SetAreaCommandRunner(cmd::kInternalTraceSetting, [](CommandHost& host, uint32_t) {
        if (CRaduradDoc* doc = DocumentOf(host)) {
            QtTraceCommandUi ui(ParentOf(host), *doc);
            RunInternalTraceCommand(ui, *doc);
        }
    });
    SetAreaCommandRunner(cmd::kInternalTraceDisplay, [](CommandHost& host, uint32_t) {
        if (CRaduradDoc* doc = DocumentOf(host)) {
            QtSystemTraceUi ui(ParentOf(host), *doc);
            RunSystemTraceCommand(ui, *doc);
        }
    });
    SetAreaCommandRunner(cmd::kTraceClear, [](CommandHost& host, uint32_t) {
        CRaduradDoc* doc = DocumentOf(host);
        if (!doc) return;
        InternalTraceClearDialog dialog(ParentOf(host));
        // Cancel clears nothing. The two choices are read after exec, while the dialog object
        // still exists.
        if (dialog.exec() == QDialog::Accepted) ClearTraceLogs(*doc, dialog.ClearTrace(), dialog.ClearErrorLog());
    });
    SetAreaCommandRunner(cmd::kConsoleCommands, [](CommandHost& host, uint32_t) {
        if (CRaduradDoc* doc = DocumentOf(host)) {
            // Capturing the host by reference is sound because exec returns only after the console
            // has closed, so the callback does not outlive the runner.
            CommandDialog dialog(*doc, ParentOf(host), [&host] { host.ShowAbout(); });
            dialog.exec();
        }
    });
}

}  // namespace radurad::trace
