/*
 * Small helpers that fill, caption and restrict widgets of a dialog, each of them prepared for a
 * null widget. The edit limit takes two steps: LimitEditToMaxChars has the limit worked out in a
 * DataExchange, and ApplyEditLimit puts it on the field, at once or as soon as the text is short
 * enough.
 */
#include "console/controls/qt/text_controls.h"

#include <QAbstractScrollArea>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include "console/controls/models/text_ops.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace controls {

bool FillComboWithNumberedTexts(QWidget* dialog, int controlId, const std::vector<int>& numbers) {
    if (!dialog) return false;
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (text::ControlIdOf(combo) != controlId) continue;
        // Clearing first makes a repeated call replace the entries. The row of an entry is its
        // position in numbers, and an empty list leaves an empty combo and still returns true.
        combo->clear();
        for (int n : numbers) combo->addItem(QString::fromStdString(text::GetEnumTextByNumber(n)));
        return true;
    }
    return false;
}

namespace {

QTabBar* SheetTabBar(QWidget* sheet) {
    if (!sheet) return nullptr;
    if (auto* tabs = qobject_cast<QTabWidget*>(sheet)) return tabs->tabBar();
    // findChild searches the whole tree, so a page with a tab bar of its own could be found first;
    // the named bar is therefore tried before any other.
    if (auto* named = sheet->findChild<QTabBar*>(QStringLiteral("SheetTabs"))) return named;
    return sheet->findChild<QTabBar*>();
}

}  // namespace

bool SetPropertySheetTabText(QWidget* sheet, int index, const std::string& text) {
    QTabBar* bar = SheetTabBar(sheet);
    if (!bar || index < 0 || index >= bar->count()) return false;
    bar->setTabText(index, QString::fromStdString(text));
    return true;
}

bool SetPropertySheetTabTexts(QWidget* sheet, const std::vector<std::string>& texts) {
    // Stops at the first failure and keeps the captions already set: three texts on two tabs
    // change both and return false. An empty list returns true.
    for (size_t i = 0; i < texts.size(); ++i)
        if (!SetPropertySheetTabText(sheet, static_cast<int>(i), texts[i])) return false;
    return true;
}

void ApplyEditLimit(QLineEdit* edit, const DataExchange& dx) {
    if (!edit || !dx.editLimit) return;
    const int limit = std::max(0, *dx.editLimit);
    if (edit->text().size() <= limit) {
        edit->setMaxLength(limit);
        return;
    }
    // Qt's own limit would cut the text the edit holds: until the text fits,
    // an edit that makes it longer is taken back.
    auto* guard = new QObject(edit);
    auto last = std::make_shared<QString>(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, guard, [edit, guard, last, limit](const QString& now) {
        // With a limit of 5 and 8 characters held, typing a ninth is undone, while deleting one is
        // accepted and makes 7 the new length to beat. At 5 the guard hands over to setMaxLength.
        if (now.size() > limit && now.size() > last->size()) {
            // Moves the cursor back by what was added: typing at position 3 left it at 4, and 9 -
            // 8 brings it to 3 again.
            const int cursor = edit->cursorPosition() - static_cast<int>(now.size() - last->size());
            const QSignalBlocker quiet(edit);
            edit->setText(*last);
            edit->setCursorPosition(std::max(0, cursor));
            return;
        }
        *last = now;
        if (now.size() <= limit) {
            edit->setMaxLength(limit);
            // The guard is the connection's context, so its end also ends this handler.
            // deleteLater is needed because the handler is still running.
            guard->deleteLater();
        }
    });
}

void LimitEditToMaxChars(QLineEdit* edit, int maxChars) {
    if (!edit) return;
    DataExchange load;
    load.saveAndValidate = false;
    DDV_TranslatedMaxChars(load, edit->text().toStdString(), maxChars);
    ApplyEditLimit(edit, load);
}

void PreventContextMenu(QWidget* widget) {
    // The right click's event stops at the widget: no menu of its own and
    // none handed on to its parent.
    if (widget) widget->setContextMenuPolicy(Qt::PreventContextMenu);
}

// Bars already of this kind are kept, so a second call changes nothing. The area owns the new bars
// and deletes the ones they replace, so fetch pointers to its scroll bars, and connect to them,
// after this call.
void AttachNoContextMenuScrollBars(QAbstractScrollArea* area) {
    if (!area) return;
    // The area hands the old bar's range, steps and value on to the new one.
    if (!dynamic_cast<NoContextMenuScrollBar*>(area->verticalScrollBar()))
        area->setVerticalScrollBar(new NoContextMenuScrollBar(Qt::Vertical));
    if (!dynamic_cast<NoContextMenuScrollBar*>(area->horizontalScrollBar()))
        area->setHorizontalScrollBar(new NoContextMenuScrollBar(Qt::Horizontal));
}

}  // namespace controls
