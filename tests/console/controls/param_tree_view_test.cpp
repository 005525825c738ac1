// The parameters tree control's in-place editing and look, driven offscreen
// with real key events and grabs: keys that do not move the selection leave
// the open editor alone, and an option button is drawn beside its text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QKeyEvent>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/modeless_progress.h"
#include "console/controls/qt/param_tree_view.h"
#include "tests/console/controls/controls_env.h"

namespace {

using namespace controls;
using controls_test::Boxes;
using controls_test::HardwareTree;

constexpr const char* kDisconnect = "IDGlobalParams|IDGlbParamDisconnectTime";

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
    const QModelIndex item = model.FindItemByPath(kDisconnect);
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

// An option button stands where a check box would: its text starts to the
// right of it, as a check box item's text does.
// Escape in the progress window of a large fill (the 722-item hardware
// tree): the window goes at once and the fill pumps no more events; it ends
// whole, since the pages read their trees back from the items and a tree cut
// short would lose the nodes it lacks.
TEST_F(controlsParamTreeKeys, EscapeEndsTheProgressOfALargeFillWhichEndsWhole) {
    ASSERT_GT(HardwareTree().GetItemCount(), kProgressItemThreshold);
    // Counts the passes of the event loop: each delivery posts the next event,
    // which a pass delivers only after the one that posted it.
    struct Ticker : QObject {
        int passes = 0;
        bool stop = false;
        bool progressShown = false, progressHidden = false;
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) return QObject::event(e);
            ++passes;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<CProgressDlg*>(w)) {
                    progressShown = true;
                    progressHidden = !w->isVisible();
                }
            if (!stop) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            return true;
        }
    } ticker;
    // The user's Escape is waiting when the fill first lets events through.
    QCoreApplication::postEvent(&view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(&ticker, new QEvent(QEvent::User));
    EXPECT_TRUE(view.SetParametersTree(&HardwareTree()));
    ticker.stop = true;
    EXPECT_TRUE(ticker.progressShown);
    EXPECT_TRUE(ticker.progressHidden) << "the window goes at Escape";
    EXPECT_EQ(ticker.passes, 1) << "the fill went on letting events through after Escape";
    EXPECT_EQ(model.ItemCount(), HardwareTree().GetItemCount());
    const QModelIndex item = model.FindItemByPath(kDisconnect);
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
