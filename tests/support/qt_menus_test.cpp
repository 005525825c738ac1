// ChooseComboItem offscreen: the click opens the popup, the keys reach the row
// and Return chooses it, which emits activated as it does for a user (for the
// row already current too); a combo or a row a user cannot choose is refused
// with nothing emitted and no popup left open.
#include "tests/support/qt_menus.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {

QApplication& ComboTestApp() {
    static int argc = 1;
    static char arg0[] = "support_qt_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct ComboChoiceCase {
    const char* name;
    int current;   // the combo's row before the choice
    int index;     // the row chosen
    bool enabled;  // the combo
    bool shown;    // the combo
    bool chosen;   // ChooseComboItem's answer
};

class support_ChooseComboItem : public ::testing::TestWithParam<ComboChoiceCase> {};

TEST_P(support_ChooseComboItem, ChoosesWhatAUserCanChooseAndRefusesTheRest) {
    const ComboChoiceCase& c = GetParam();
    ComboTestApp();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QComboBox(&window);
    other->addItems({"x", "y"});
    auto* combo = new QComboBox(&window);
    combo->addItems({"zero", "one", "two", "three", "four"});
    // Row 3 cannot be chosen.
    qobject_cast<QStandardItemModel*>(combo->model())->item(3)->setEnabled(false);
    layout->addWidget(other);
    layout->addWidget(combo);
    combo->setCurrentIndex(c.current);
    combo->setEnabled(c.enabled);
    combo->setVisible(c.shown);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    std::vector<int> activated;
    QObject::connect(combo, &QComboBox::activated, [&](int i) { activated.push_back(i); });

    EXPECT_EQ(testsupport::ChooseComboItem(combo, c.index), c.chosen);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    if (c.chosen) {
        EXPECT_EQ(activated, std::vector<int>{c.index});
        EXPECT_EQ(combo->currentIndex(), c.index);
    } else {
        EXPECT_TRUE(activated.empty());
        EXPECT_EQ(combo->currentIndex(), c.current);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, support_ChooseComboItem,
    ::testing::Values(ComboChoiceCase{"Down", 0, 2, true, true, true}, ComboChoiceCase{"Up", 4, 1, true, true, true},
                      ComboChoiceCase{"PastTheDisabledRow", 2, 4, true, true, true},
                      ComboChoiceCase{"TheCurrentRow", 1, 1, true, true, true},
                      ComboChoiceCase{"ADisabledRow", 0, 3, true, true, false},
                      ComboChoiceCase{"OutOfRange", 0, 5, true, true, false},
                      ComboChoiceCase{"BeforeTheFirst", 0, -1, true, true, false},
                      ComboChoiceCase{"ADisabledCombo", 0, 2, false, true, false},
                      ComboChoiceCase{"AHiddenCombo", 0, 2, true, false, false}),
    [](const ::testing::TestParamInfo<ComboChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
