#include "console/shell/qt/window_help.h"

#include "console/shell/help_topics.h"
#include "console/shell/qt/vm_property_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <map>
#include <string>

namespace radurad {

uint32_t WindowHelpId(const QWidget& w) {
    if (const uint32_t own = w.property(kHelpIdProperty).toUInt()) return own;
    if (const auto* sheet = qobject_cast<const CVMPropertySheet*>(&w))
        if (const CVMPropertyPage* page = sheet->GetPage(sheet->GetActiveIndex()))
            if (const uint32_t id = page->property(kHelpIdProperty).toUInt()) return id;
    static const std::map<QString, uint32_t> kResources = {
        {"BackupHistoryDialog", 197},     {"ManualBackupDialog", 342},       {"RestoreDialog", 347},
        {"lineStatusDialog", 201},        {"IDD_SYSTEM_TRACE", 203},         {"IDD_INTERNAL_TRACE", 306},
        {"IDD_INTERNAL_DISPLAY", 303},    {"SystemTracePropertySheet", 303}, {"IDD_INTERNAL_TRACECLEAR", 310},
        {"SystemTraceLogDlg", 307},       {"IDD_SYSTEMTRACE_ERROR", 320},    {"IDD_NEWNUMBER", 250},
    };
    const auto it = kResources.find(w.objectName());
    return it == kResources.end() ? 0 : it->second;
}

bool OpenWindowHelp(const QWidget& w, bool overMainWindow) {
    const std::string topic = w.property(kHelpTopicProperty).toString().toStdString();
    if (!topic.empty()) return OpenHelpTopic(topic);
    return ShowContextHelp(WindowHelpId(w), overMainWindow);
}

namespace {

// F1 pressed in any window of the application. Shortcuts are tried before
// the key reaches a widget, so a window's own F1 shortcut still wins; a
// modal window does not keep the key from this filter as it keeps it from
// the main window's shortcuts.
class HelpKeyFilter : public QObject {
public:
    HelpKeyFilter(QObject* owner, std::function<void(QWidget&)> onHelp)
        : QObject(owner), m_onHelp(std::move(onHelp)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        QWidget* front = static_cast<QWidget*>(watched)->window();
        // Over a drop-down menu or list: the window it drops from.
        if (front->windowType() == Qt::Popup) {
            front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
            if (!front) return false;
        }
        if (key->isAutoRepeat()) return true;
        m_onHelp(*front);
        return true;
    }

private:
    std::function<void(QWidget&)> m_onHelp;
};

}  // namespace

void InstallHelpKey(QObject* owner, std::function<void(QWidget& front)> onHelp) {
    qApp->installEventFilter(new HelpKeyFilter(owner, std::move(onHelp)));
}

}  // namespace radurad
