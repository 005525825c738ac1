/*
 * Ties the status-file side to the main window: a timer polls it, and callbacks let it read the
 * link's state, question the user and disconnect. Construction starts the side, keeps any lock
 * problem as a warning for later and then starts the timer; the end of the main loop stops the
 * timer before it ends the side. The callbacks hold the window by reference, so the link must not
 * outlive it.
 */
#include "console/shell/qt/status_file_link.h"

#include "console/document/raduraddoc.h"
#include "console/document/status_file_side.h"
#include "console/shell/core_link.h"
#include "console/common/messages.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/view_widget.h"
#include "console/common/shell_text.h"

#include "core/transport/transportengine.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <string>
#include <utility>

namespace radurad {

namespace {

constexpr int kPollMs = 500;

CRaduradDoc* activeDocument(MainWindow& w) {
    ViewWidget* v = w.ActiveViewWidget();
    return v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
}

bool linkUp() {
    SPtr<ZAZEZIZUDIZuro> core = GetCore();
    SPtr<CTransportEngine> transport = core ? core->GetTransportEngine() : SPtr<CTransportEngine>();
    return transport && transport->IsConnected();
}

// Owns the side and its timer; a child of the window.
class StatusFileLink : public QObject {
public:
    explicit StatusFileLink(MainWindow& w) : QObject(&w), m_side(makeHost(w)) {
        m_side.Start();
        if (!m_side.LockProblem().empty()) {
            std::fprintf(stderr, "radurad: the status lock cannot be used: %s\n", m_side.LockProblem().c_str());
            m_lockWarning = T("IDMsgStatusLockUnusable") + "\n" + m_side.LockProblem();
        }
        m_timer.setInterval(kPollMs);
        // The warning's text is moved out before its box opens, so a later tick finds it empty.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, &w] {
            // Said once, from the main loop with no other window in front.
            if (!m_lockWarning.empty() && mayAsk())
                w.MessageBox(std::exchange(m_lockWarning, std::string()), mb::kOk | mb::kIconWarning);
            m_side.Poll();
        });
        m_timer.start();
        // With this object as context, the connection goes with it when the window is destroyed
        // first.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            m_timer.stop();
            m_side.End();
        });
    }

private:
    static bool mayAsk() {
        // Level 1 is the application's own loop; a dialog run from it makes 2, and before the loop
        // starts it is 0.
        return QThread::currentThread()->loopLevel() == 1 && !QApplication::activeModalWidget() &&
               !QApplication::activePopupWidget();
    }
    static CStatusFileSide::Host makeHost(MainWindow& w) {
        CStatusFileSide::Host h;
        h.connected = linkUp;
        h.busy = [&w] {
            // No document counts as not connected and so as not busy; an idle document whose
            // worker still runs is busy.
            const CRaduradDoc* doc = activeDocument(w);
            const int32_t state = doc ? doc->GetOperationState() : opstate::kNotConnected;
            // A work item between its window's start and its operation counts too.
            return (state != opstate::kIdle && state != opstate::kNotConnected) || (doc && doc->WorkerBusy());
        };
        h.mayAsk = mayAsk;
        h.askHandOver = [&w] {
            return w.MessageBox(T("IDMsgHandOverToBackupProgram"), mb::kYesNo | mb::kIconQuestion) == mb::kIdYes;
        };
        h.disconnect = [&w] {
            w.frame().handle(frame_msg::kDisconnectRequest, 1, 0);
            if (CRaduradDoc* doc = activeDocument(w)) doc->CloseToolWindows();
        };
        return h;
    }

    CStatusFileSide m_side;
    QTimer m_timer;
    std::string m_lockWarning;
};

}  // namespace

void StartStatusFileLink(MainWindow& window) {
    // No pointer is kept: the window, as the parent, deletes the link.
    new StatusFileLink(window);
}

}  // namespace radurad
