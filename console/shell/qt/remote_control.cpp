#include "console/shell/qt/remote_control.h"

#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/cut_texts.h"
#include "console/document/raduraddoc.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/view_widget.h"
#include "platform/files.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QLabel>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTabBar>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <QFile>
#include <QAbstractItemView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <sstream>
#include <string>

// Hands a key event to QtGui as the platform plugin hands it a real key
// (shortcuts and access keys first, then the focus widget). QtGui exports it
// for the key clicks of QtTest, which declares it the same way.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace radurad {

namespace {

// A picture as a PNG file, put in place whole: a reader never sees half a
// picture, and an older picture of the name is replaced in one step. The
// console's windows show the unit's settings: the file is the user's alone.
bool SavePicture(const QImage& image, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return platform::writeFileAtomic(path, std::string_view(png.constData(), static_cast<size_t>(png.size())), 0600,
                                     nullptr, platform::FlushToDisk::No);
}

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
        const bool windowCommand = verb == "enabled" || verb == "command" || verb == "title" || verb == "menu" ||
                                   verb == "page" || verb == "button" || verb == "param" || verb == "cell" ||
                                   verb == "row" || verb == "caption" || verb == "pane";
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
        if (verb == "button") return PageButton(arg);
        if (verb == "param") return Param(arg);
        if (verb == "cell") return Cell(arg);
        if (verb == "row") return Row(arg);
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
        // The main window's caption; a status bar pane's text by its number.
        if (verb == "caption") return oneLine(m_window->windowTitle());
        if (verb == "pane") {
            QLabel* label = m_window->pane(std::atoi(arg.c_str()));
            return label ? oneLine(label->text()) : "error no such pane";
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
        if (verb == "accept" || verb == "reject") {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog))
                return "error no dialog";
            QMetaObject::invokeMethod(dialog, verb.c_str(), Qt::QueuedConnection);
            return "ok";
        }
        if (verb == "key") return QueueKeys(arg);
        if (verb == "text") return QueueText(QString::fromStdString(arg));
        if (verb == "pending") return std::to_string(m_keys.size());
        if (verb == "focus") return Focus();
        if (verb == "shot") return Shot(arg);
        if (verb == "front") return GiveKeyboardToFront() ? "ok" : "error no window";
        if (verb == "menu") {
            const QList<QAction*> menus = m_window->menuBar()->actions();
            const int index = std::atoi(arg.c_str());
            if (index < 0 || index >= menus.size() || !menus.at(index)->menu()) return "error no such menu";
            std::string texts;
            for (QAction* a : menus.at(index)->menu()->actions())
                if (!a->isSeparator()) texts += (texts.empty() ? "" : "|") + oneLine(a->text());
            return texts;
        }
        if (verb == "tabs" || verb == "tab") return Tabs(verb, arg);
        if (verb == "click") {
            // A named push button of the window in front, as a click does.
            QWidget* front = Front();
            QPushButton* button = front ? front->findChild<QPushButton*>(QString::fromStdString(arg)) : nullptr;
            if (!button || !button->isVisible()) return "error no such button";
            if (!button->isEnabled()) return "disabled";
            QPointer<QPushButton> guard(button);
            QTimer::singleShot(0, button, [guard] {
                if (guard) guard->click();
            });
            return "ok";
        }
        if (verb == "cuts") {
            QWidget* front = Front();
            if (!front) return "error no window";
            std::string texts;
            for (const std::string& cut : ::controls::FindCutTexts(front)) texts += (texts.empty() ? "" : "|") + cut;
            return texts.empty() ? "-" : texts;
        }
        if (verb == "grab") {
            QWidget* front = Front();
            if (!front || arg.empty()) return "error no window";
            return SavePicture(front->grab().toImage(), arg) ? "ok" : "error not saved";
        }
        return "error unknown command";
    }

    // The modal window in front, else the main window.
    QWidget* Front() const {
        if (QWidget* modal = QApplication::activeModalWidget()) return modal;
        return m_window;
    }

    // "tabs": the visible tab strips of the window in front; "tab I N" picks
    // tab N of the I-th of them.
    std::string Tabs(const std::string& verb, const std::string& arg) {
        QWidget* front = Front();
        if (!front) return "error no window";
        std::vector<QTabBar*> bars;
        for (QTabBar* b : front->findChildren<QTabBar*>())
            if (b->isVisible() && b->window() == front) bars.push_back(b);
        if (verb == "tabs") {
            std::string texts;
            for (QTabBar* b : bars)
                texts += (texts.empty() ? "" : "|") + (b->objectName().isEmpty() ? std::string("-") : oneLine(b->objectName())) +
                         " " + std::to_string(b->count()) + " " + std::to_string(b->currentIndex());
            return texts.empty() ? "-" : texts;
        }
        char* end = nullptr;
        const long bar = std::strtol(arg.c_str(), &end, 10);
        const long tab = std::strtol(end, nullptr, 10);
        if (bar < 0 || bar >= static_cast<long>(bars.size())) return "error no such tab strip";
        QTabBar* b = bars[static_cast<size_t>(bar)];
        if (tab < 0 || tab >= b->count()) return "error no such tab";
        if (!b->isTabEnabled(static_cast<int>(tab))) return "disabled";
        QPointer<QTabBar> guard(b);
        QTimer::singleShot(0, b, [guard, tab] {
            if (guard) guard->setCurrentIndex(static_cast<int>(tab));
        });
        return "ok";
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

    // "button NAME": clicks a push button of the active view by its name (the
    // page buttons ID_PAGE_OK, ID_PAGE_CANCEL, ID_PAGE_APPLY).
    std::string PageButton(const std::string& name) {
        ViewWidget* v = m_window->ActiveViewWidget();
        auto* button = v ? v->findChild<QPushButton*>(QString::fromStdString(name)) : nullptr;
        if (!button) return "error no such button";
        if (!button->isEnabled() || !button->isVisible()) return "disabled";
        QTimer::singleShot(0, button, [button] { button->click(); });
        return "ok";
    }

    // "param PATH [VALUE]": the value of an item of the parameter tree of the
    // page shown, by its path of text ids ("A|B|C"); with a value, commits it
    // as the item's editor does.
    std::string Param(const std::string& arg) {
        ViewWidget* v = m_window->ActiveViewWidget();
        QWidget* page = v ? ViewWidget::PageWidget(v->logic().GetCurrentTabPage()) : nullptr;
        if (!page) return "error no page";
        const size_t space = arg.find(' ');
        const std::string path = arg.substr(0, space);
        for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
            auto* model = dynamic_cast<::controls::CParametersTreeModel*>(view->model());
            if (!view->isVisible() || !model) continue;
            const QModelIndex item = model->FindItemByPath(path);
            if (!item.isValid()) continue;
            const QModelIndex value = item.siblingAtColumn(1);
            if (space == std::string::npos) return oneLine(value.data().toString());
            // The model tells the page once the value went in.
            if (!model->setData(value, QString::fromStdString(arg.substr(space + 1)), Qt::EditRole)) return "refused";
            return "ok";
        }
        return "error no such item";
    }

    // The grid of the page shown (the mailbox list, the classes of service).
    ::controls::CGridModel* PageGrid() {
        ViewWidget* v = m_window->ActiveViewWidget();
        QWidget* page = v ? ViewWidget::PageWidget(v->logic().GetCurrentTabPage()) : nullptr;
        if (!page) return nullptr;
        for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>())
            if (auto* grid = dynamic_cast<::controls::CGridModel*>(view->model()); grid && view->isVisible())
                return grid;
        return nullptr;
    }

    // "cell ROW COLUMN [VALUE]": the text of a cell of the page's grid (its
    // shown row and column); with a value, commits it as the cell's editor
    // does ("refused" and the grid's message when the check refuses it).
    std::string Cell(const std::string& arg) {
        ::controls::CGridModel* grid = PageGrid();
        if (!grid) return "error no grid";
        std::istringstream in(arg);
        int row = -1, column = -1;
        in >> row >> column;
        const QModelIndex cell = grid->index(row, column);
        if (!in || !cell.isValid()) return "error no such cell";
        std::string value;
        if (in.get() != ' ' || !std::getline(in, value)) return oneLine(cell.data().toString());
        // As the user's click and typing: the cell becomes the current one and
        // its editor opens (the page binds the cell then) before the value goes.
        grid->SetCurrentCell(row, column, true);
        if (!grid->BeginEditCheck(row, grid->ModelColumnOfDisplay(column))) return "refused not editable";
        if (!grid->setData(cell, QString::fromStdString(value), Qt::EditRole))
            return "refused " + oneLine(cell.data(::controls::CGridModel::kValidationMessageRole).toString());
        return "ok";
    }

    // "row COLUMN TEXT": the first shown row of the page's grid whose cell in
    // that column reads TEXT, -1 when none does.
    std::string Row(const std::string& arg) {
        ::controls::CGridModel* grid = PageGrid();
        if (!grid) return "error no grid";
        const size_t space = arg.find(' ');
        const int column = std::atoi(arg.substr(0, space).c_str());
        const QString text = QString::fromStdString(space == std::string::npos ? std::string() : arg.substr(space + 1));
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->index(row, column).data().toString() == text) return std::to_string(row);
        return "-1";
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

    struct KeyEvent {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    // What a key types: the character of a printable key (a letter in its
    // case), the control characters of Return, Tab, Backspace and Escape.
    static QString KeyText(int key, Qt::KeyboardModifiers modifiers) {
        if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) return {};
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(modifiers & Qt::ShiftModifier ? key : key - Qt::Key_A + 'a'));
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar(key));
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return QStringLiteral("\r");
            case Qt::Key_Tab:
                return QStringLiteral("\t");
            case Qt::Key_Backspace:
                return QStringLiteral("\b");
            case Qt::Key_Escape:
                return QString(QChar(0x1b));
            default:
                return {};
        }
    }

    void QueuePressAndRelease(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        m_keys.push_back({QEvent::KeyPress, key, modifiers, text});
        m_keys.push_back({QEvent::KeyRelease, key, modifiers, text});
    }

    // "key Alt+A Return": each key by its portable name, with its modifiers.
    std::string QueueKeys(const std::string& arg) {
        const QStringList names = QString::fromStdString(arg).split(' ', Qt::SkipEmptyParts);
        if (names.isEmpty()) return "error no key";
        std::vector<QKeyCombination> keys;
        for (const QString& name : names) {
            const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
            if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
                return "error unknown key " + name.toStdString();
            keys.push_back(sequence[0]);
        }
        for (QKeyCombination k : keys) {
            int key = k.key();
            // Shift+Tab arrives as Backtab, as the keyboard's layout makes it.
            if (key == Qt::Key_Tab && (k.keyboardModifiers() & Qt::ShiftModifier)) key = Qt::Key_Backtab;
            QueuePressAndRelease(key, k.keyboardModifiers(), KeyText(key, k.keyboardModifiers()));
        }
        StartDelivery();
        return "ok";
    }

    std::string QueueText(const QString& text) {
        if (text.isEmpty()) return "error no text";
        for (QChar c : text) {
            const bool upper = c.isUpper();
            const int key = c.isLetter() && c.unicode() < 128 ? c.toUpper().unicode() : c.unicode();
            QueuePressAndRelease(key, upper ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        }
        StartDelivery();
        return "ok";
    }

    void StartDelivery() {
        if (!m_delivering) {
            m_delivering = true;
            QTimer::singleShot(0, this, [this] { DeliverNext(); });
        }
    }

    // One event per turn of the event loop, to the window that has the
    // keyboard then. The next turn is asked for first: a key that opens a
    // modal window returns only when it closes, and the keys after it go
    // to that window meanwhile, as typed ahead.
    void DeliverNext() {
        if (m_keys.empty()) {
            m_delivering = false;
            return;
        }
        if (!QGuiApplication::focusWindow() && m_frontWaits < kFrontWaits) {
            // No window has the keyboard: the one in front gets it first,
            // as the window system says so a little later.
            ++m_frontWaits;
            GiveKeyboardToFront();
            QTimer::singleShot(20, this, [this] { DeliverNext(); });
            return;
        }
        m_frontWaits = 0;
        const KeyEvent e = m_keys.front();
        m_keys.pop_front();
        QTimer::singleShot(0, this, [this] { DeliverNext(); });
        if (QWindow* window = QGuiApplication::focusWindow())
            qt_handleKeyEvent(window, e.type, e.key, e.modifiers, e.text);
    }

    // The window a window manager gives the keyboard when none has it: the
    // modal window in front, else the main window. False when there is none.
    bool GiveKeyboardToFront() {
        if (QGuiApplication::focusWindow()) return true;
        QWidget* front = Front();
        if (!front || !front->isVisible()) return false;
        front->activateWindow();
        return true;
    }

    static std::string NameOf(const QObject* o) {
        if (!o) return "-";
        const QString name = o->objectName();
        return name.isEmpty() || name.contains(' ') ? std::string("-") : name.toStdString();
    }

    std::string Focus() {
        std::string window = "-";
        if (QWindow* w = QGuiApplication::focusWindow()) {
            window = w->metaObject()->className();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == w) window = top->objectName().isEmpty() ? top->metaObject()->className()
                                                                                   : NameOf(top);
        }
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* popup = QApplication::activePopupWidget();
        return window + " " + (focus ? focus->metaObject()->className() : "-") + " " + NameOf(focus) + " " +
               (popup ? popup->metaObject()->className() : "-");
    }

    // The console's windows as the user sees them, painted over each other
    // in their order (the main window, the other windows, the active window,
    // the popups) on a picture that just holds them: the main window's size
    // while nothing stands beside it. Never a grab of the screen: that would
    // show what other programs have open.
    static std::string Shot(const std::string& path) {
        if (path.empty()) return "error no path";
        std::vector<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::Desktop) windows.push_back(w);
        QRect area;
        for (QWidget* w : windows) area = area.united(w->geometry());
        if (area.isEmpty()) return "error no window";
        auto layer = [](QWidget* w) {
            if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return 3;
            if (w == QApplication::activeModalWidget() || w->isActiveWindow()) return 2;
            return qobject_cast<QDialog*>(w) || w->parentWidget() ? 1 : 0;
        };
        std::stable_sort(windows.begin(), windows.end(), [&](QWidget* a, QWidget* b) { return layer(a) < layer(b); });
        QImage canvas(area.size(), QImage::Format_RGB32);
        canvas.fill(QColor(64, 64, 64));
        QPainter painter(&canvas);
        for (QWidget* w : windows) painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
        painter.end();
        if (!SavePicture(canvas, path)) return "error cannot write " + path;
        return "ok";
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
    std::deque<KeyEvent> m_keys;
    bool m_delivering = false;
    // Turns waited for a window to take the keyboard (at most kFrontWaits,
    // then the key goes nowhere, as typed with no window in front).
    static constexpr int kFrontWaits = 50;
    int m_frontWaits = 0;
};

RemoteControl* g_control = nullptr;

}  // namespace

void StartRemoteControl() {
    if (g_control) return;
    const char* value = std::getenv("RADURAD_CONTROL_FD");
    if (!value || !*value) return;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value, &end, 10);
    const bool parsed = *end == '\0' && errno == 0 && number >= 3 && number <= INT_MAX;
    // Read once: no program this one starts (another console, pppd, the
    // browser) is handed the channel or its number.
    ::unsetenv("RADURAD_CONTROL_FD");
    if (!parsed) return;
    const int fd = static_cast<int>(number);
    // Only a socket is the channel: a descriptor of anything else (a file,
    // a pipe the caller left open) is not taken over.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return;
    g_control = new RemoteControl(fd);
    QObject::connect(g_control, &QObject::destroyed, [] { g_control = nullptr; });
}

void AttachRemoteControl(MainWindow& window) {
    if (g_control) g_control->Attach(window);
}

}  // namespace radurad
