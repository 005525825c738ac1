// A one-shot window-creation hook: a prepared window object is attached to
// the next window the calling thread creates. The console uses it for
// message boxes, whose window the toolkit makes inside the box's call: a
// translator is prepared, the hook installed, the box shown and the hook
// removed; the translator gives the box its caption and button texts.
//
// On Qt a window is "created" when a top-level widget is first polished
// (that happens once, before the window first shows and before its child
// widgets are polished). The hook is an event filter on the application
// (the "module" whose windows it watches), one per thread; attaching means
// the window object takes the window (it usually filters its events). A
// window the object cannot take is refused: it never shows on the screen
// and closes at once (a dialog's exec then answers 0, as a box the system
// could not create does).
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class QCoreApplication;

namespace radurad::controls {

// One value per thread, under a lock of its own.
template <typename T>
class CPerThreadMap {
public:
    // The calling thread's entry, made (value-initialised) when it has none;
    // isNew says it was made now. The entry stays until Clear.
    T& Lookup(bool* isNew = nullptr) {
        const std::lock_guard<std::mutex> lock(m_lock);
        auto [it, made] = m_entries.try_emplace(std::this_thread::get_id());
        if (isNew) *isNew = made;
        return it->second;
    }
    size_t size() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_entries.size();
    }
    void Clear() {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_entries.clear();
    }

private:
    std::mutex m_lock;
    std::map<std::thread::id, T> m_entries;
};

// A window object that the hook attaches to a window.
class CHookWindow : public QObject {
    Q_OBJECT
public:
    explicit CHookWindow(QObject* parent = nullptr) : QObject(parent) {}
    // Takes the window; false when this object holds a window already.
    bool SubclassWindow(QWidget* window);
    QWidget* Window() const { return m_window; }
    bool IsAttached() const { return m_attached; }

protected:
    // The window was just taken (before it shows).
    virtual void OnAttached() {}

private:
    QPointer<QWidget> m_window;
    bool m_attached = false;
};

// The message box's translator: on the box's first show its caption
// becomes "GENERIC"/"APPNAME" and its buttons the texts of
// "DIALOGS.MessageBox" (a box with a single OK: only that button).
class CMessageBoxTranslatorWnd : public CHookWindow {
    Q_OBJECT
public:
    explicit CMessageBoxTranslatorWnd(bool singleOk) : m_singleOk(singleOk) {}
    bool IsSingleOk() const { return m_singleOk; }
    bool Translated() const { return m_translated; }

protected:
    void OnAttached() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_singleOk;
    bool m_translated = false;
};

// False without a module or when the thread has a hook already (the window
// object is then not taken); else the object waits for the thread's next
// window and the hook is in place.
bool InstallCreateHook(CHookWindow* window, QCoreApplication* module);
// Removes the calling thread's hook; harmless without one.
void RemoveCreateHook();
// Whether the calling thread has a hook, and the object waiting for its
// next window (null when none).
bool HasCreateHook();
CHookWindow* PendingHookWindow();

// A message box of the type's buttons and icon, translated through the
// hook; the answer of the button chosen (1 OK, 2 Cancel, 6 Yes, 7 No ...),
// 0 when the box could not be shown.
int TranslatedMessageBox(QWidget* owner, const std::string& text, const std::string& caption, uint32_t type);

// The toolkit's button of a box answer (mb_answer), for the boxes that keep a
// button's own text.
QMessageBox::StandardButton StandardButtonOf(int answer);

}  // namespace radurad::controls
