#include "console/controls/qt/text_controls.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QTabWidget>

#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace controls {

bool FillComboWithNumberedTexts(QWidget* dialog, int controlId, const std::vector<int>& numbers) {
    if (!dialog) return false;
    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        if (text::ControlIdOf(combo) != controlId) continue;
        combo->clear();
        for (int n : numbers) combo->addItem(QString::fromStdString(text::GetTextByNumber(n)));
        return true;
    }
    return false;
}

bool SetPropertySheetTabText(QTabWidget* sheet, int index, const std::string& text) {
    if (!sheet || index < 0 || index >= sheet->count()) return false;
    sheet->setTabText(index, QString::fromStdString(text));
    return true;
}

bool SetPropertySheetTabTexts(QTabWidget* sheet, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (!SetPropertySheetTabText(sheet, static_cast<int>(i), texts[i])) return false;
    return true;
}

void AttachNoContextMenuScrollBars(QAbstractScrollArea* area) {
    if (!area) return;
    // The area hands the old bar's range, steps and value on to the new one.
    if (!dynamic_cast<NoContextMenuScrollBar*>(area->verticalScrollBar()))
        area->setVerticalScrollBar(new NoContextMenuScrollBar(Qt::Vertical));
    if (!dynamic_cast<NoContextMenuScrollBar*>(area->horizontalScrollBar()))
        area->setHorizontalScrollBar(new NoContextMenuScrollBar(Qt::Horizontal));
}

void NoContextMenuScrollBar::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
void NoContextMenuStatic::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
void NoContextMenuButton::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
void NoContextMenuComboBox::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

}  // namespace controls
