/*
 * Prepares the process-wide state the controls tests share. Google Test runs the set-up before the
 * first test, and its order matters: the language engine must be ready before the schema receives
 * it. The recorder and the settings tree are function-local statics, built on first use.
 */
#include "tests/console/controls/controls_env.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "console/controls/models/params_notify.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/schema_text.h"
#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"

namespace controls_test {

namespace {

class ControlsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv, so they are static to outlive SetUp.
        static int argc = 1;
        static char name[] = "controls1_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        text::InitMultilanguage(false);
        // A failure returns from SetUp here, before the schema gets the engine.
        ASSERT_TRUE(text::IsMultilanguageReady());
        schema::RegisterSchemaIds(text::MultilanguageEngine());
        schema::SetMultilanguageEngine(text::MultilanguageEngine());
        controls::SetControlsMessageBoxes(&Boxes());
    }
    void TearDown() override {
        controls::SetControlsMessageBoxes(nullptr);
        schema::SetMultilanguageEngine(nullptr);
    }
};

// Google Test takes ownership and deletes the environment.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ControlsEnvironment);

}  // namespace

RecordingBoxes& Boxes() {
    static RecordingBoxes boxes;
    return boxes;
}

const CParametersTree& HardwareTree() {
    static CHardwareSettingsTree tree;
    return tree;
}

std::string Text(const char* key) {
    return text::GetTranslatedText(key);
}

}  // namespace controls_test
