#include "console/controls/qt/text_controls.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QTabBar>
#include <QTabWidget>

#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace controls {

bool FillComboWithNumberedTexts(QWidget* dialog, int controlId, const std::vector<int>& numbers) {
    if (!dialog) return false;
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (text::ControlIdOf(combo) != controlId) continue;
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
    for (size_t i = 0; i < texts.size(); ++i)
        if (!SetPropertySheetTabText(sheet, static_cast<int>(i), texts[i])) return false;
    return true;
}

void PreventContextMenu(QWidget* widget) {
    // The right click's event stops at the widget: no menu of its own and
    // none handed on to its parent.
    if (widget) widget->setContextMenuPolicy(Qt::PreventContextMenu);
}

void AttachNoContextMenuScrollBars(QAbstractScrollArea* area) {
    if (!area) return;
    // The area hands the old bar's range, steps and value on to the new one.
    if (!dynamic_cast<NoContextMenuScrollBar*>(area->verticalScrollBar()))
        area->setVerticalScrollBar(new NoContextMenuScrollBar(Qt::Vertical));
    if (!dynamic_cast<NoContextMenuScrollBar*>(area->horizontalScrollBar()))
        area->setHorizontalScrollBar(new NoContextMenuScrollBar(Qt::Horizontal));
}

}  // namespace controls
