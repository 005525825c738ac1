#include "console/controls/qt/create_hook.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <utility>
#include <vector>

#include "console/common/message_box_translator.h"

namespace radurad::controls {

namespace {

class CreateHookFilter;

// The process-wide tables: the window object each thread's next window is
// attached to, and each thread's hook.
CPerThreadMap<QPointer<CHookWindow>>& PendingWindows() {
    static CPerThreadMap<QPointer<CHookWindow>> table;
    return table;
}

CPerThreadMap<CreateHookFilter*>& HookHandles() {
    static CPerThreadMap<CreateHookFilter*> table;
    return table;
}

// A window that its object could not take: it never reaches the screen and
// closes at once.
void RefuseWindow(QWidget* window) {
    window->setAttribute(Qt::WA_DontShowOnScreen, true);
    QPointer<QWidget> guard(window);
    QMetaObject::invokeMethod(
        window,
        [guard] {
            if (!guard) return;
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                dialog->done(0);
            else
                guard->close();
        },
        Qt::QueuedConnection);
}

// The hook of one thread: an event filter on the module's application
// object, which sees every window of the thread.
class CreateHookFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window is created when a top-level widget is first polished.
        if (event->type() != QEvent::Polish || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow()) return false;
        bool isNew = false;
        QPointer<CHookWindow>& pending = PendingWindows().Lookup(&isNew);
        if (isNew || !pending) return false;
        CHookWindow* object = pending;
        pending = nullptr;
        // No table is locked while the object takes the window.
        if (!object->SubclassWindow(window)) RefuseWindow(window);
        return false;
    }
};

}  // namespace

bool CHookWindow::SubclassWindow(QWidget* window) {
    if (!window || m_attached) return false;
    m_window = window;
    m_attached = true;
    OnAttached();
    return true;
}

void CMessageBoxTranslatorWnd::OnAttached() {
    // The box is this object's to translate, not the skin's.
    Window()->setProperty("raduradTranslated", true);
    Window()->installEventFilter(this);
}

bool CMessageBoxTranslatorWnd::eventFilter(QObject* watched, QEvent* event) {
    // The box's buttons exist by its first show (its dialog initialisation).
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() != QEvent::Show || !box || watched != Window() || m_translated)
        return CHookWindow::eventFilter(watched, event);
    m_translated = true;
    box->setWindowTitle(QString::fromStdString(CMessageBoxTranslator::Caption()));
    std::vector<std::pair<QMessageBox::StandardButton, int>> keys;
    if (m_singleOk) {
        keys = {{QMessageBox::Ok, mb_answer::kOk}};
    } else {
        keys = {{QMessageBox::Ok, mb_answer::kOk},
                {QMessageBox::Cancel, mb_answer::kCancel},
                {QMessageBox::Yes, mb_answer::kYes},
                {QMessageBox::No, mb_answer::kNo}};
    }
    for (const auto& [standard, answer] : keys)
        if (QAbstractButton* b = box->button(standard)) {
            // A text the language file lacks leaves the toolkit's own.
            const std::string shown = CMessageBoxTranslator::ButtonText(answer);
            if (!shown.empty()) b->setText(QString::fromStdString(shown));
        }
    return CHookWindow::eventFilter(watched, event);
}

bool InstallCreateHook(CHookWindow* window, QCoreApplication* module) {
    if (!module) return false;
    bool isNew = false;
    CreateHookFilter*& hook = HookHandles().Lookup(&isNew);
    if (!isNew && hook) return false;
    PendingWindows().Lookup() = window;
    hook = new CreateHookFilter;
    // Only the thread of the application's objects has windows; another
    // thread's hook stays in place and never sees one.
    if (QThread::currentThread() == module->thread()) module->installEventFilter(hook);
    return true;
}

void RemoveCreateHook() {
    bool isNew = false;
    CreateHookFilter*& hook = HookHandles().Lookup(&isNew);
    if (!isNew) delete hook;  // deleting the filter unhooks it
    hook = nullptr;
}

bool HasCreateHook() {
    return HookHandles().Lookup() != nullptr;
}

CHookWindow* PendingHookWindow() {
    return PendingWindows().Lookup();
}

// The toolkit's button of a box answer; the answers without one of their own
// share the nearest (Try Again is Retry, Continue is Ignore), and an unknown
// answer has none.
QMessageBox::StandardButton StandardButtonOf(int answer) {
    switch (answer) {
        case mb_answer::kOk:
            return QMessageBox::Ok;
        case mb_answer::kCancel:
            return QMessageBox::Cancel;
        case mb_answer::kYes:
            return QMessageBox::Yes;
        case mb_answer::kNo:
            return QMessageBox::No;
        case mb_answer::kAbort:
            return QMessageBox::Abort;
        case mb_answer::kRetry:
            return QMessageBox::Retry;
        case mb_answer::kIgnore:
            return QMessageBox::Ignore;
        case mb_answer::kTryAgain:
            return QMessageBox::Retry;
        case mb_answer::kContinue:
            return QMessageBox::Ignore;
        default:
            return QMessageBox::NoButton;
    }
}

int TranslatedMessageBox(QWidget* owner, const std::string& text, const std::string& caption, uint32_t type) {
    // An OK-only box: only its OK is translated.
    CMessageBoxTranslatorWnd translator((type & 7) == 0);
    InstallCreateHook(&translator, QCoreApplication::instance());
    int result = 0;
    {
        // The box as the caller asked for it; the translator dresses it.
        QMessageBox box(owner);
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        box.setWindowTitle(QString::fromStdString(caption));
        switch (type & 0xF0) {
            case 0x10:
                box.setIcon(QMessageBox::Critical);
                break;
            case 0x20:
                box.setIcon(QMessageBox::Question);
                break;
            case 0x30:
                box.setIcon(QMessageBox::Warning);
                break;
            case 0x40:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        const std::vector<int> answers = CMessageBoxTranslator::Buttons(type);
        std::vector<std::pair<QAbstractButton*, int>> made;
        for (int answer : answers) made.emplace_back(box.addButton(StandardButtonOf(answer)), answer);
        // The default button by the type's bits 0x100 and 0x200.
        const size_t def = (type >> 8) & 3;
        if (def < made.size())
            if (auto* push = qobject_cast<QPushButton*>(made[def].first)) box.setDefaultButton(push);
        const int code = box.exec();
        if (code != 0 || box.clickedButton()) {
            result = CMessageBoxTranslator::Translate(type).escapeAnswer;
            for (const auto& [b, answer] : made)
                if (box.clickedButton() == b) result = answer;
        }
    }
    RemoveCreateHook();
    return result;
}

}  // namespace radurad::controls
