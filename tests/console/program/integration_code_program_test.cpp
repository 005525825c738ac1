// A unit whose PBX environment holds an integration code that none of the
// console's integration modes stands for: the PBX parameters are still
// applied, and the unit keeps its code.
#include <QApplication>
#include <QTest>

#include <optional>
#include <string>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/tree_keys.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

using unitsim::Bytes;

// The PBX environment of the layout-1.0 table the simulated unit serves.
constexpr size_t kPbxEnvironment = 3760;
constexpr size_t kIntegrationCode = kPbxEnvironment + 2;
constexpr size_t kLampRetryTime = kPbxEnvironment + 228;

class console_programUnlistedIntegrationCode : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        std::optional<Bytes> admin = unit.table(unitsim::table::kAdmin);
        ASSERT_TRUE(admin && admin->size() > kLampRetryTime);
        (*admin)[kIntegrationCode] = 1;  // digital: no mode of the console's list
        (*admin)[kLampRetryTime] = 3;
        unit.setTable(unitsim::table::kAdmin, *admin);
    }
};

TEST_F(console_programUnlistedIntegrationCode, AnotherPbxItemIsAppliedAndTheUnitKeepsItsCode) {
    syspages::SystemParameterPageWidget* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex retry = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPbxMWLRetryTime");
    ASSERT_TRUE(retry.isValid());
    treekeys::Type(page->tree(), retry, "4");
    ASSERT_EQ(retry.siblingAtColumn(1).data().toString(), QString("4"));

    treekeys::WriteLog log;
    log.Take();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();
    bool written = false;
    for (const auto& w : log.Take()) written = written || w.first == unitsim::table::kAdmin;
    EXPECT_TRUE(written) << "the table did not reach the unit";
    const std::optional<Bytes> admin = Unit().table(unitsim::table::kAdmin);
    ASSERT_TRUE(admin && admin->size() > kLampRetryTime);
    EXPECT_EQ((*admin)[kLampRetryTime], 4);
    EXPECT_EQ((*admin)[kIntegrationCode], 1);
}

}  // namespace
