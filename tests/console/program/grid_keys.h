// A grid control worked as a user does: a cell clicked, Enter opens its
// editor, an entry picked in a cell's list with the list's keys, a text typed
// over the old one, a time typed into the cell's picker, a row's check box
// ticked with Space. Columns are the model's.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "console/controls/models/grid_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/inplace_editors.h"

namespace gridkeys {

inline QWidget* Open(controls::CGridListCtrl* view, int row, int column) {
    if (QWidget* open = view->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    const QModelIndex cell = view->Grid()->index(row, view->Grid()->DisplayColumnOfModel(column));
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::keyClick(view, Qt::Key_Return);
    return view->OpenEditor();
}

// Closes what Enter opened on the next row after a value was taken.
inline void CloseNext(controls::CGridListCtrl* view) {
    if (QWidget* next = view->OpenEditor()) QTest::keyClick(next, Qt::Key_Escape);
}

inline void Choose(controls::CGridListCtrl* view, int row, int column, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(Open(view, row, column));
    ASSERT_NE(combo, nullptr) << "no list at " << row << "," << column;
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // The list's keys: Down opens it, Home to the first entry, Down to the
    // next, Enter picks.
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_TRUE(combo->view()->isVisible()) << "Down did not open the list";
    QTest::keyClick(combo->view(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
    QPointer<QComboBox> picked(combo);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    if (picked) {
        ASSERT_EQ(picked->currentIndex(), index);
        QTest::keyClick(picked, Qt::Key_Escape);
    }
    CloseNext(view);
}

inline void Type(controls::CGridListCtrl* view, int row, int column, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(Open(view, row, column));
    ASSERT_NE(edit, nullptr) << "no text editor at " << row << "," << column;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    CloseNext(view);
}

// "HH:MM" typed into a time cell's picker, its value box ticked first.
inline void TypeTime(controls::CGridListCtrl* view, int row, int column, const QString& hhmm) {
    auto* picker = qobject_cast<controls::CInpDateTimeEdit*>(Open(view, row, column));
    ASSERT_NE(picker, nullptr) << "no time editor at " << row << "," << column;
    if (picker->Check() && !picker->Check()->isChecked()) QTest::mouseClick(picker->Check(), Qt::LeftButton);
    QDateTimeEdit* edit = picker->TimeField();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(edit, hhmm);
    QTest::keyClick(edit, Qt::Key_Return);
    CloseNext(view);
}

// A day and month picked in a date cell's picker, its value box ticked
// first; the picker takes the year of the day's next coming.
inline void PickDate(controls::CGridListCtrl* view, int row, int column, int day, int month) {
    auto* picker = qobject_cast<controls::CInpDateTimeEdit*>(Open(view, row, column));
    ASSERT_NE(picker, nullptr) << "no date editor at " << row << "," << column;
    if (picker->Check() && !picker->Check()->isChecked()) QTest::mouseClick(picker->Check(), Qt::LeftButton);
    // Typed as a user types it, from the day on.
    picker->Picker()->setFocus();
    QTest::keyClick(picker->Picker(), Qt::Key_Home);
    QTest::keyClicks(picker->Picker(), QStringLiteral("%1/%2").arg(day).arg(month));
    QTest::keyClick(picker->Picker(), Qt::Key_Return);
    CloseNext(view);
}

// A time cell left without a value: its value box cleared.
inline void ClearTime(controls::CGridListCtrl* view, int row, int column) {
    auto* picker = qobject_cast<controls::CInpDateTimeEdit*>(Open(view, row, column));
    ASSERT_NE(picker, nullptr) << "no time editor at " << row << "," << column;
    ASSERT_NE(picker->Check(), nullptr);
    if (picker->Check()->isChecked()) QTest::mouseClick(picker->Check(), Qt::LeftButton);
    QTest::keyClick(picker->Check(), Qt::Key_Return);
    CloseNext(view);
}

inline void Tick(controls::CGridListCtrl* view, int row, bool ticked) {
    if (QWidget* open = view->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    const QModelIndex cell = view->Grid()->index(row, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    if (view->Grid()->GetRowCheck(row) != ticked) QTest::keyClick(view, Qt::Key_Space);
}

}  // namespace gridkeys
