// The process-wide shared work queue: jobs that must run off the
// user-interface thread against whichever document is active when they run
// (report jobs of the Reports tab and of report schedules). Its thread starts
// when work is posted and no thread runs, and ends when the queue is empty;
// the next post joins the ended thread and starts a new one. Nothing is ever
// detached: WaitForSharedWork joins the running thread.
//
// Also here: the application's main window as the process knows it, and the
// questions any thread may ask it (the active document and view).
#pragma once

#include "platform/messages.h"

#include <cstdint>
#include <functional>

namespace radurad {

class CRaduradDoc;

// Called with the active document (null when there is none) and the
// parameter given to PostSharedWork.
using SharedWorkCallback = std::function<void(CRaduradDoc* doc, uintptr_t parameter)>;

// Queues a job from any thread. An empty callback ends the running thread
// when it is reached; jobs behind it wait for the next post.
void PostSharedWork(SharedWorkCallback callback, uintptr_t parameter = 0);
// Waits until the queue's thread has ended and joins it (no time limit).
// Not for the user-interface thread while a job may still ask it for the
// active document: such a job waits for that thread's answer.
void WaitForSharedWork();
// For a closing document on the user-interface thread: waits for the
// running jobs to end. Meanwhile jobs find no active document and their
// failures are not shown, so the wait cannot depend on that thread.
void WaitForSharedWorkBeforeClose();
// While a document closes, the user-interface thread waits for the shared
// work and answers nothing: a job that waited for it would wait for ever.
// Code that has a job wait for that thread registers a listener; when such a
// close wait starts, the listeners run (on the user-interface thread) and
// answer their waiting jobs, and until the wait ends SharedWorkCloseWaiting()
// is true, so no new wait starts. A listener must not block.
int AddCloseWaitListener(std::function<void()> abandon);
void RemoveCloseWaitListener(int id);
bool SharedWorkCloseWaiting();
// True on the shared work queue's own thread.
bool OnSharedWorkThread();
// Runs call on the user-interface thread (post hands a task to its event
// loop; a scheduled job's call goes through the main-loop queue instead)
// and waits for it. False, with call not run, when that thread waits for the
// shared work before a document closes, or when the task was dropped (the
// console closes). See RunOnMainThreadAndWait.
bool CallOnUserInterfaceThread(const std::function<void()>& call,
                               const std::function<void(std::function<void()>)>& post);
// True while the queue's thread runs.
bool SharedWorkRunning();
// How many threads the queue has started so far.
uint64_t SharedWorkThreadsStarted();

// The application's main window (null: none). The program sets it once the
// window exists and clears it before the window goes.
void SetApplicationMainWindow(platform::MessageTarget* window);
platform::MessageTarget* GetApplicationMainWindow();
// The active document and view, asked from the main window (messages 1030
// and 1031); null while there is no main window. Any thread may call them.
CRaduradDoc* GetActiveRaduradDoc();
intptr_t GetActiveRaduradView();

}  // namespace radurad
