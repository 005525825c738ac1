#include "console/shell/qt/remote_control.h"

#include "console/document/raduraddoc.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/view_widget.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QLabel>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace radurad {

namespace {

std::string oneLine(QString text) {
    text.replace('\n', ' ');
    text.replace('\r', ' ');
    return text.toStdString();
}

class RemoteControl : public QObject {
public:
    // Started before the main window, so that the boxes of the start can be
    // read and answered; the window's commands wait for Attach.
    explicit RemoteControl(int fd) : QObject(qApp), m_fd(fd) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    }
    ~RemoteControl() override { ::close(m_fd); }

    void Attach(MainWindow& window) { m_window = &window; }

private:
    void OnReadable() {
        char buf[512];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0) {
            // The controlling process went away: stop listening.
            m_notifier->setEnabled(false);
            return;
        }
        m_pending.append(buf, static_cast<size_t>(n));
        size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            Reply(Run(line));
        }
    }

    void Reply(std::string text) {
        text += '\n';
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    std::string Run(const std::string& line) {
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (verb == "state") return State();
        const bool windowCommand =
            verb == "enabled" || verb == "command" || verb == "title" || verb == "menu" || verb == "page";
        if (windowCommand && !m_window) return "error no window";
        if (verb == "enabled" || verb == "command") {
            m_window->UpdateCommandStates();
            QAction* a = m_window->action(static_cast<uint32_t>(std::strtoul(arg.c_str(), nullptr, 10)));
            if (!a) return "unknown";
            if (verb == "enabled") return a->isEnabled() ? "1" : "0";
            if (!a->isEnabled()) return "disabled";
            // Queued: the command may open a modal window, which runs its own
            // loop; this control keeps answering from inside it.
            QTimer::singleShot(0, a, [a] { a->trigger(); });
            return "ok";
        }
        if (verb == "page") {
            // "page": the id of the page shown (-1: none); "page N" shows
            // page N as the selection bar does, queued like a command (its
            // read runs under a modal progress window).
            if (arg.empty()) {
                ViewWidget* v = m_window->ActiveViewWidget();
                ITabPage* shown = v ? v->logic().GetCurrentTabPage() : nullptr;
                return std::to_string(shown ? v->logic().GetCurrentPageId() : -1);
            }
            const auto id = static_cast<int32_t>(std::strtol(arg.c_str(), nullptr, 10));
            QTimer::singleShot(0, m_window, [w = m_window, id] {
                if (w) w->NavigateToPage(id);
            });
            return "ok";
        }
        if (verb == "box") {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box ? oneLine(box->text()) : "-";
        }
        if (verb == "press") return Press(arg);
        if (verb == "file") {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return "error no file dialog";
            // As typed into the name field (a full path is taken as it stands).
            dialog->selectFile(QString::fromStdString(arg));
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QString::fromStdString(arg));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return "ok";
        }
        if (verb == "title") {
            const QList<QAction*> menus = m_window->menuBar()->actions();
            return menus.isEmpty() ? "-" : oneLine(menus.first()->text());
        }
        if (verb == "dialog") {
            QWidget* modal = QApplication::activeModalWidget();
            return modal && !modal->objectName().isEmpty() ? modal->objectName().toStdString() : "-";
        }
        if (verb == "choose") {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QComboBox* list = dialog ? dialog->findChild<QComboBox*>() : nullptr;
            if (!list) return "error no list";
            const int index = list->findText(QString::fromStdString(arg));
            if (index < 0) return "error no such entry";
            list->setCurrentIndex(index);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return "ok";
        }
        if (verb == "select") return Select(arg);
        if (verb == "check") {
            // "check NAME 0|1": a check box of the dialog in front.
            QWidget* modal = QApplication::activeModalWidget();
            const size_t space = arg.find(' ');
            auto* box = modal && space != std::string::npos
                            ? modal->findChild<QCheckBox*>(QString::fromStdString(arg.substr(0, space)))
                            : nullptr;
            if (!box) return "error no such check box";
            box->setChecked(arg.substr(space + 1) == "1");
            return "ok";
        }
        if (verb == "window" || verb == "close") {
            // A modeless window by its name: "1" when it shows, "0" when not;
            // close closes it as its Close button does.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QString::fromStdString(arg) && w->isVisible()) {
                    if (verb == "window") return "1";
                    QTimer::singleShot(0, w, [w] { w->close(); });
                    return "ok";
                }
            return verb == "window" ? "0" : "error no such window";
        }
        if (verb == "type") return Type(arg);
        if (verb == "texts") {
            // The labels of the dialog in front, in creation order.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || qobject_cast<QMessageBox*>(modal)) return "-";
            std::string texts;
            for (QLabel* label : modal->findChildren<QLabel*>())
                texts += (texts.empty() ? "" : "|") + oneLine(label->text());
            return texts;
        }
        if (verb == "accept") {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog))
                return "error no dialog";
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return "ok";
        }
        if (verb == "menu") {
            const QList<QAction*> menus = m_window->menuBar()->actions();
            const int index = std::atoi(arg.c_str());
            if (index < 0 || index >= menus.size() || !menus.at(index)->menu()) return "error no such menu";
            std::string texts;
            for (QAction* a : menus.at(index)->menu()->actions())
                if (!a->isSeparator()) texts += (texts.empty() ? "" : "|") + oneLine(a->text());
            return texts;
        }
        return "error unknown command";
    }

    // "select NAME N": picks entry N of the list box named NAME in the dialog in front.
    std::string Select(const std::string& arg) {
        QWidget* modal = QApplication::activeModalWidget();
        const size_t space = arg.find(' ');
        if (!modal || space == std::string::npos) return "error no list";
        auto* list = modal->findChild<QComboBox*>(QString::fromStdString(arg.substr(0, space)));
        const int index = std::atoi(arg.c_str() + space + 1);
        if (!list || index < 0 || index >= list->count()) return "error no such entry";
        list->setCurrentIndex(index);
        return "ok";
    }

    // "type <edit> <text>": the text of a named edit of the modal window.
    std::string Type(const std::string& arg) {
        QWidget* modal = QApplication::activeModalWidget();
        const size_t space = arg.find(' ');
        if (!modal || space == std::string::npos) return "error no edit";
        auto* edit = modal->findChild<QLineEdit*>(QString::fromStdString(arg.substr(0, space)));
        if (!edit) return "error no such edit";
        edit->setText(QString::fromStdString(arg.substr(space + 1)));
        return "ok";
    }

    std::string Press(const std::string& which) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // A wizard's buttons go by name: back, next, finish, cancel.
            QWidget* modal = QApplication::activeModalWidget();
            auto* button = modal ? modal->findChild<QPushButton*>(QString::fromStdString("wizard_" + which)) : nullptr;
            if (!button) return "error no message box";
            if (!button->isEnabled() || !button->isVisible()) return "disabled";
            QTimer::singleShot(0, button, [button] { button->click(); });
            return "ok";
        }
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (which == "yes") role = QMessageBox::YesRole;
        if (which == "no") role = QMessageBox::NoRole;
        if (which == "cancel") role = QMessageBox::RejectRole;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role) {
                QTimer::singleShot(0, b, [b] { b->click(); });
                return "ok";
            }
        return "error no such button";
    }

    std::string State() {
        // Before the main window: "state -".
        std::string text = "state " + (m_window ? std::to_string(m_window->frame().GetConnectionState()) : "-");
        auto* doc = m_window ? dynamic_cast<CRaduradDoc*>(m_window->ActiveDocument()) : nullptr;
        text += " doc " + (doc ? doc->title() : std::string("-"));
        text += " path " + (doc && !doc->PathName().empty() ? doc->PathName() : std::string("-"));
        QWidget* modal = QApplication::activeModalWidget();
        text += " modal " + std::string(!modal                              ? "-"
                                        : qobject_cast<QMessageBox*>(modal) ? "box"
                                        : qobject_cast<QFileDialog*>(modal) ? "file"
                                                                            : "other");
        return text;
    }

    QPointer<MainWindow> m_window;
    int m_fd;
    QSocketNotifier* m_notifier = nullptr;
    std::string m_pending;
};

RemoteControl* g_control = nullptr;

}  // namespace

void StartRemoteControl() {
    if (g_control) return;
    const char* value = std::getenv("RADURAD_CONTROL_FD");
    if (!value || !*value) return;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    if (*end != '\0' || fd < 3 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) return;
    g_control = new RemoteControl(static_cast<int>(fd));
    QObject::connect(g_control, &QObject::destroyed, [] { g_control = nullptr; });
}

void AttachRemoteControl(MainWindow& window) {
    if (g_control) g_control->Attach(window);
}

}  // namespace radurad
