// A parameter tree's rows worked as a user does: a row's value clicked (its
// parents expanded), Enter when the click left no editor open, an entry
// picked in a drop-down row's list with the list's keys, a text typed over a
// row's value; and the tables the simulated unit was told to write, from its
// command log.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/controls/qt/param_tree_view.h"
#include "tools/unitsim/command_log.h"

namespace treekeys {

inline QWidget* OpenEditor(controls::CParametersTreeCtrl* tree, const QModelIndex& row) {
    for (QModelIndex p = row.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    QApplication::processEvents();
    if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    tree->scrollTo(row);
    QApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row.siblingAtColumn(1)).center());
    QApplication::processEvents();
    if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_Return);
    return tree->OpenEditor();
}

// Down opens the list, Home goes to the first entry, Down to the next, Enter picks.
inline void Pick(controls::CParametersTreeCtrl* tree, const QModelIndex& row, const QString& entry) {
    auto* combo = qobject_cast<QComboBox*>(OpenEditor(tree, row));
    ASSERT_NE(combo, nullptr) << "the row opens no list";
    const int index = combo->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_TRUE(combo->view()->isVisible()) << "Down did not open the list";
    QTest::keyClick(combo->view(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QApplication::processEvents();
    if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
}

// The old text selected and erased, the new one typed, Enter takes it.
inline void Type(controls::CParametersTreeCtrl* tree, const QModelIndex& row, const QString& text) {
    QWidget* editor = OpenEditor(tree, row);
    ASSERT_NE(editor, nullptr) << "the row opens no editor";
    if (auto* inner = editor->findChild<QLineEdit*>()) editor = inner;
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
}

// The unit's table writes as (table, key), from the simulator's command log
// while the object lives.
class WriteLog {
public:
    WriteLog() {
        unitsim::SetCommandLog([this](const std::string& line) {
            std::lock_guard lock(m_lock);
            m_lines.push_back(line);
        });
    }
    ~WriteLog() { unitsim::SetCommandLog({}); }
    WriteLog(const WriteLog&) = delete;
    WriteLog& operator=(const WriteLog&) = delete;
    // The writes since the last call.
    std::set<std::pair<uint32_t, uint32_t>> Take() {
        std::lock_guard lock(m_lock);
        std::set<std::pair<uint32_t, uint32_t>> writes;
        for (const std::string& line : m_lines) {
            unsigned code = 0, table = 0, key = 0;
            if (std::sscanf(line.c_str(), "command 0x%x table %u, key 0x%x", &code, &table, &key) != 3) continue;
            if (code == 0x4 || code == 0x39) writes.insert({table, key});
        }
        m_lines.clear();
        return writes;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

}  // namespace treekeys
