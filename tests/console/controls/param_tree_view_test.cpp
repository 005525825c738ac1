// The parameters tree control's in-place editing and look, driven offscreen
// with real key events and grabs: keys that do not move the selection leave
// the open editor alone, and an option button is drawn beside its text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QWheelEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QKeyEvent>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/modeless_progress.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/common/frame_messages.h"
#include "tests/console/controls/controls_env.h"

namespace {

using namespace controls;
using controls_test::Boxes;
using controls_test::HardwareTree;

constexpr const char* kViewDisconnect = "IDGlobalParams|IDGlbParamDisconnectTime";

class controlsParamTreeKeys : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes().shown.clear();
        view.setModel(&model);
        view.resize(640, 480);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(view.SetParametersTree(&HardwareTree()));
        QApplication::processEvents();
    }
    QLineEdit* OpenEditorOn(const QModelIndex& item) {
        view.scrollTo(item);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(item).center());
        QApplication::processEvents();
        return qobject_cast<QLineEdit*>(view.OpenEditor());
    }
    CParametersTreeModel model;
    CParametersTreeCtrl view;
};

// Modifiers alone, with letters, and keys the editor does not use: the
// editor stays open with what was typed; Down still takes the value and moves.
TEST_F(controlsParamTreeKeys, KeysThatDoNotMoveTheSelectionKeepTheEditor) {
    const QModelIndex item = model.FindItemByPath(kViewDisconnect);
    QLineEdit* editor = OpenEditorOn(item);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "1");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
    } cases[] = {
        {Qt::Key_Shift, Qt::NoModifier, "1"},       {Qt::Key_Control, Qt::NoModifier, "1"},
        {Qt::Key_Alt, Qt::NoModifier, "1"},         {Qt::Key_unknown, Qt::ShiftModifier, "1Z"},
        {Qt::Key_F5, Qt::NoModifier, "1Z"},         {Qt::Key_Backspace, Qt::NoModifier, "1"},
        {Qt::Key_Left, Qt::ShiftModifier, "1"},
    };
    for (const auto& c : cases) {
        // Key_unknown stands for Shift+Z typed as the letter it gives.
        if (c.key == Qt::Key_unknown)
            QTest::keyClick(editor, 'Z', c.modifiers);
        else
            QTest::keyClick(editor, c.key, c.modifiers);
        QApplication::processEvents();
        ASSERT_EQ(view.OpenEditor(), editor) << "key " << c.key << " closed the editor";
        EXPECT_EQ(editor->text().toStdString(), c.typed) << "after key " << c.key;
        EXPECT_EQ(view.currentIndex().siblingAtColumn(0), item);
    }
    EXPECT_TRUE(Boxes().shown.empty());
    editor->setText("6");
    QTest::keyClick(editor, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(model.GetItemNode(item)->GetParameterDescriptor()->GetValueAsString().str(), "6");
    EXPECT_EQ(view.currentIndex().siblingAtColumn(0), view.indexBelow(item));
}

// What the user types into an editable combo's field tells the owner before
// the value is taken; opening the editor tells nothing.
TEST_F(controlsParamTreeKeys, TypingIntoAComboTellsTheOwnerBeforeTheValueIsTaken) {
    CParametersTree tree;
    auto* node = new CParametersNode();
    auto* d = new CParameterDescriptor();
    d->SetGenericAttributes(Attr::kText | Attr::kList);
    d->SetID(1);
    d->SetParameterType(8);
    d->SetValue("12");
    node->SetParameterDescriptor(d);
    node->SetName("Code");
    tree.InsertItem(node, nullptr);
    ASSERT_TRUE(view.SetParametersTree(&tree));
    QApplication::processEvents();
    int told = 0;
    model.SetNotifyHandler([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind == kNotifyValueChanging) ++told;
        return std::nullopt;
    });
    const QModelIndex item = model.index(0, 0);
    ASSERT_EQ(item.siblingAtColumn(1).data(CParametersTreeModel::kEditorKindRole).toInt(), kEditorCombo);
    view.setFocus();
    view.setCurrentIndex(item);
    view.ShowEditor(item);
    QApplication::processEvents();
    auto* combo = qobject_cast<QComboBox*>(view.OpenEditor());
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->lineEdit(), nullptr);
    EXPECT_EQ(told, 0) << "loading the editor told the owner";
    combo->lineEdit()->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "34");
    EXPECT_EQ(told, 2);
    EXPECT_EQ(model.GetItemNode(item)->GetParameterDescriptor()->GetValueAsString().str(), "12");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(model.GetItemNode(item)->GetParameterDescriptor()->GetValueAsString().str(), "34");
    EXPECT_EQ(told, 3) << "the value stored is told too";
}

// A click on a check box's picture ticks it; a double click there ticks it
// once, as its first click does: the second click of the pair only opens or
// closes the row.
TEST_F(controlsParamTreeKeys, ADoubleClickOnACheckBoxTicksItOnce) {
    // A check box "Ring" with one text child, as the mailbox trees have.
    CParametersTree tree;
    auto add = [&](const char* name, uint32_t attrs, uint32_t state, CParametersNode* parent) {
        auto* node = new CParametersNode();
        auto* d = new CParameterDescriptor();
        d->SetGenericAttributes(attrs);
        d->SetState(state);
        d->SetID(1);
        d->SetParameterType(8);
        d->SetValue(name);
        node->SetParameterDescriptor(d);
        node->SetName(name);
        tree.InsertItem(node, parent);
        return node;
    };
    add("Number", Attr::kText, 0, add("Ring", Attr::kCheckBox, 1, nullptr));
    ASSERT_TRUE(view.SetParametersTree(&tree));
    QApplication::processEvents();
    const QModelIndex box = model.index(0, 0);
    ASSERT_EQ(model.GetItemCheck(box), 1);
    view.scrollTo(box);
    QApplication::processEvents();
    QStyleOptionViewItem opt;
    opt.initFrom(&view);
    opt.rect = view.visualRect(box);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QPoint on = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view).center();
    int told = 0;
    model.SetNotifyHandler([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind == kNotifyValueChanging) ++told;
        return std::nullopt;
    });
    const int before = model.GetItemCheck(box);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, on);
    EXPECT_EQ(model.GetItemCheck(box), 1 - before);
    // What the window system gives for a double click: press, release,
    // double click, release.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, on);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, on);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, on);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, on);
    QApplication::processEvents();
    EXPECT_EQ(model.GetItemCheck(box), before) << "the double click ticked it twice or not at all";
    EXPECT_EQ(told, 2);
}

// The checked option button is selected by SelectCheckedOption; a message
// about a node selects its item first and answers with the box's answer,
// while a node that has no item here shows nothing and answers Yes.
TEST_F(controlsParamTreeKeys, CheckedOptionAndItemMessageSelectTheirItems) {
    CParametersTree tree;
    auto add = [&](const char* name, uint32_t attrs, uint32_t state, int id) {
        auto* node = new CParametersNode();
        auto* d = new CParameterDescriptor();
        d->SetGenericAttributes(attrs);
        d->SetState(state);
        d->SetID(id);
        d->SetParameterType(8);
        d->SetValue(name);
        node->SetParameterDescriptor(d);
        node->SetName(name);
        tree.InsertItem(node, nullptr);
        return node;
    };
    add("Day", Attr::kOption | Attr::kOptionGroupStart, 0, 1);
    add("Night", Attr::kOption, 1, 2);
    add("Note", Attr::kText, 0, 3);
    ASSERT_TRUE(view.SetParametersTree(&tree));
    QApplication::processEvents();
    view.setCurrentIndex(model.index(2, 0));
    view.SelectCheckedOption();
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(model.GetCheckedOptionID(), 2);

    CParametersNode* note = model.GetItemNode(model.index(2, 0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(view.ShowItemMessage(note, "About the note", radurad::mb::kOk), radurad::mb::kIdOk);
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_EQ(Boxes().shown, std::vector<std::string>{"About the note"});
    CParametersNode elsewhere;
    EXPECT_EQ(view.ShowItemMessage(&elsewhere, "Not shown", radurad::mb::kYesNo), radurad::mb::kIdYes);
    EXPECT_EQ(Boxes().shown.size(), 1u);
    EXPECT_EQ(view.currentIndex().row(), 2);
}

// A drop-down row reached by the keyboard opens its list editor, and no key
// and no wheel turn with the list closed changes its value: Up, Down and the
// page keys move on a row, Alt+Down, F4 and F2 open the list. Only an entry
// picked is stored: in the open list (Enter, or a click), or by typing the
// letter it starts with.
TEST_F(controlsParamTreeKeys, AListRowChangesOnlyWhenAnEntryIsPicked) {
    // A list row with a row above and below it and at least two entries.
    QModelIndex item;
    model.ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
        const QModelIndex value = i.siblingAtColumn(1);
        if (value.data(CParametersTreeModel::kEditorKindRole).toInt() != kEditorList ||
            !(value.flags() & Qt::ItemIsEditable) ||
            value.data(CParametersTreeModel::kEnumTextsRole).toStringList().size() < 2 ||
            !view.indexAbove(i).isValid() || !view.indexBelow(i).isValid())
            return true;
        item = i;
        return false;
    });
    ASSERT_TRUE(item.isValid());
    QString stored = item.siblingAtColumn(1).data().toString();
    auto reach = [&] {
        view.EndEdit(false);
        view.setFocus();
        view.scrollTo(item);
        view.setCurrentIndex(view.indexAbove(item));
        QTest::keyClick(&view, Qt::Key_Down);
        QApplication::processEvents();
        auto* combo = qobject_cast<QComboBox*>(view.OpenEditor());
        EXPECT_NE(combo, nullptr) << "the row's list editor opens";
        EXPECT_EQ(view.currentIndex().siblingAtColumn(0), item);
        return combo;
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opensList;
        int rowMove;  // -1 up a row, 0 stays, 1 moves down
    } cases[] = {
        {"Up", Qt::Key_Up, Qt::NoModifier, false, -1},
        {"Down", Qt::Key_Down, Qt::NoModifier, false, 1},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, true, 0},
        {"F4", Qt::Key_F4, Qt::NoModifier, true, 0},
        {"F2", Qt::Key_F2, Qt::NoModifier, true, 0},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, false, 1},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, false, -1},
        {"End", Qt::Key_End, Qt::NoModifier, false, 1},
        {"Home", Qt::Key_Home, Qt::NoModifier, false, -1},
        {"letter", Qt::Key_unknown, Qt::NoModifier, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox* combo = reach();
        ASSERT_NE(combo, nullptr);
        const QString first = combo->itemText(combo->currentIndex() == 0 ? 1 : 0);
        if (c.key == Qt::Key_unknown)
            QTest::keyClicks(combo, first.left(1));
        else
            QTest::keyClick(combo, c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(combo->view()->isVisible(), c.opensList);
        if (c.opensList) {
            // Arrowing in the open list and closing it with Escape picks nothing.
            QTest::keyClick(combo->view(), Qt::Key_Down);
            QTest::keyClick(combo->view(), Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_FALSE(combo->view()->isVisible());
        }
        const QModelIndex now = view.currentIndex().siblingAtColumn(0);
        if (c.rowMove < 0) EXPECT_TRUE(view.visualRect(now).top() < view.visualRect(item).top());
        if (c.rowMove == 0) EXPECT_EQ(now, item);
        if (c.rowMove > 0) EXPECT_TRUE(view.visualRect(now).top() > view.visualRect(item).top());
        if (c.key == Qt::Key_unknown) {
            // The typed letter picked an entry it starts, and it is stored.
            EXPECT_TRUE(combo->currentText().startsWith(first.left(1), Qt::CaseInsensitive))
                << combo->currentText().toStdString();
            EXPECT_EQ(item.siblingAtColumn(1).data().toString(), combo->currentText());
            stored = combo->currentText();
            continue;
        }
        EXPECT_EQ(item.siblingAtColumn(1).data().toString(), stored);
    }
    // The wheel over the closed list scrolls the tree, not the entries.
    {
        QComboBox* combo = reach();
        ASSERT_NE(combo, nullptr);
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        QApplication::processEvents();
        EXPECT_EQ(item.siblingAtColumn(1).data().toString(), stored);
    }
    EXPECT_TRUE(Boxes().shown.empty());

    // Picked with Alt+Down and Enter in the open list: stored at once and
    // told to the owner once, the editor stays on the row, and Down then goes
    // on opening the list.
    QComboBox* combo = reach();
    ASSERT_NE(combo, nullptr);
    int told = 0;
    model.SetNotifyHandler([&](CParametersCtrlNotify& n) -> NotifyAnswer {
        if (n.kind == kNotifyValueChanging) ++told;
        return std::nullopt;
    });
    const int from = combo->currentIndex();
    const int to = from + 1 < combo->count() ? from + 1 : 0;
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    combo->view()->setCurrentIndex(combo->model()->index(to, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(item.siblingAtColumn(1).data().toString(), combo->itemText(to));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(view.currentIndex().siblingAtColumn(0), item);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(combo->view()->isVisible()) << "an editor in use keeps Down";
    QTest::keyClick(combo->view(), Qt::Key_Escape);
}

// An option button stands where a check box would: its text starts to the
// right of it, as a check box item's text does.
// Escape in the progress window of a large fill (the 722-item hardware
// tree) marks it cancelled and the window stays until the fill ends; the fill
// goes on letting events through to the end and ends whole, since the pages
// read their trees back from the items and a tree cut short would lose the
// nodes it lacks. Meanwhile the user's click on another window is handled,
// while the tree's window takes none.
TEST_F(controlsParamTreeKeys, EscapeInTheProgressOfALargeFillMarksItAndOtherWindowsStillTakeInput) {
    ASSERT_GT(HardwareTree().GetItemCount(), kProgressItemThreshold);
    QWidget other;
    auto* button = new QPushButton(QStringLiteral("Other"), &other);
    button->resize(80, 24);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Presses Escape in the progress window when it shows and clicks the
    // other window's button; counts the passes of the event loop meanwhile
    // and notes the window's state at each.
    struct Watch : QObject {
        QWidget* button = nullptr;
        CProgressDlg* progress = nullptr;
        int passes = 0;
        bool stop = false, hiddenWhileFilling = false, cancelled = false;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (auto* p = qobject_cast<CProgressDlg*>(watched); p && e->type() == QEvent::Show && !progress) {
                progress = p;
                QCoreApplication::postEvent(p, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                const QPointF at(10, 10);
                QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, button->mapToGlobal(at),
                                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(button,
                                            new QMouseEvent(QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
                QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            }
            return false;
        }
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) return QObject::event(e);
            ++passes;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<CProgressDlg*>(w)) {
                    cancelled = cancelled || p->Cancelled();
                    if (p->Cancelled() && !p->isVisible()) hiddenWhileFilling = true;
                }
            if (!stop) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return true;
        }
    } watch;
    watch.button = button;
    qApp->installEventFilter(&watch);
    EXPECT_TRUE(view.SetParametersTree(&HardwareTree()));
    qApp->removeEventFilter(&watch);
    watch.stop = true;
    ASSERT_NE(watch.progress, nullptr) << "no progress window";
    EXPECT_TRUE(watch.cancelled) << "Escape did not mark the window";
    EXPECT_FALSE(watch.hiddenWhileFilling) << "the window went before the fill ended";
    EXPECT_GT(watch.passes, 10) << "the fill stopped letting events through after Escape";
    EXPECT_EQ(clicks, 1) << "the click on the other window was not handled";
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<CProgressDlg*>(w), nullptr);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_EQ(model.ItemCount(), HardwareTree().GetItemCount());
    const QModelIndex item = model.FindItemByPath(kViewDisconnect);
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.siblingAtColumn(1).data().toString(), "1") << "the items are refreshed";
    QCoreApplication::processEvents();
}

TEST(controlsParamTreeLook, OptionButtonIsDrawnBesideItsText) {
    QStandardItemModel items(2, 2);
    for (int row = 0; row < 2; ++row) {
        QStandardItem* name = new QStandardItem(row == 0 ? QStringLiteral("WWWW Service") : QString());
        name->setCheckable(true);
        name->setCheckState(Qt::Checked);
        name->setData(CParametersTreeModel::kImageOptionOn, CParametersTreeModel::kImageRole);
        items.setItem(row, 0, name);
        items.setItem(row, 1, new QStandardItem(QStringLiteral("1")));
    }
    CParametersTreeCtrl view;
    view.setAlternatingRowColors(false);
    view.setModel(&items);
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.viewport()->grab().toImage();
    const QRect withText = view.visualRect(items.index(0, 0));
    const QRect withoutText = view.visualRect(items.index(1, 0));
    // Dark pixels (the button's ring and dot, the text's strokes): the
    // button alone is the empty row's, the text is what the other row adds.
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 110; };
    int buttonRight = -1;
    for (int y = withoutText.top(); y <= withoutText.bottom(); ++y)
        for (int x = withoutText.left(); x < withoutText.right() - 4; ++x)
            if (dark(x, y)) buttonRight = std::max(buttonRight, x);
    ASSERT_GE(buttonRight, withoutText.left()) << "no option button drawn";
    int textLeft = -1;
    for (int dy = 0; dy < withText.height(); ++dy)
        for (int x = withText.left(); x < withText.right() - 4; ++x)
            if (dark(x, withText.top() + dy) && !dark(x, withoutText.top() + dy)) {
                textLeft = textLeft < 0 ? x : std::min(textLeft, x);
                break;
            }
    image.save(QStringLiteral("param_tree_option.png"));
    ASSERT_GE(textLeft, 0) << "no text drawn";
    EXPECT_GT(textLeft, buttonRight) << "the text is drawn over the option button";
}

}  // namespace
