// The program's real start-up gives every holder of the text engine its
// engine: a validator message of the schema comes out in English, not as
// the marker text of a missing engine.
#include "console/controls/models/ml_file_dialog.h"
#include "console/schema/validate_params.h"
#include "console/shell/core_link.h"
#include "console/shell/app_logic.h"
#include "console/shell/qt/app_env.h"
#include "console/shell/qt/main_window.h"
#include "core/foundation/coretext.h"
#include "outside/templates/paramtree.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace radurad;

namespace {

// The program's environment, with its message boxes recorded instead of shown.
class RecordingEnvironment : public QtAppEnvironment {
public:
    int MessageBox(const std::string& text, uint32_t type) override {
        shown.push_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

TEST(console_shellStartUp, ValidatorMessagesAreTranslatedAfterTheProgramsStart) {
    shelltest::App();
    RecordingEnvironment env;
    CRaduradApp app(env);
    ASSERT_TRUE(app.InitInstance({})) << (env.shown.empty() ? "" : env.shown.front());
    ASSERT_NE(env.window(), nullptr);

    CParametersTree tree;
    auto* node = new CParametersNode();
    node->SetParameterDescriptor(new CParameterDescriptor());
    node->GetParameterDescriptor()->SetID(369);
    node->SetName("Test value");
    tree.InsertItem(node);
    CValidateParams validator;
    const schema::ValidateResult range = validator.CheckNumberRange(node, "50", 0, 20, true);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->key, "IDLastErrorValidateParamsCpp05");
    EXPECT_EQ(range->text, "The value is not valid.");
    std::string digits = "12a";
    const schema::ValidateResult letters = validator.CheckDigits(node, digits);
    ASSERT_TRUE(letters);
    EXPECT_EQ(letters->text, "Only the digits 0 to 9 are allowed.");

    // The core's and the parameter trees' texts come from the same engine.
    EXPECT_TRUE(VMHasCoreMultilanguage());
    EXPECT_EQ(GetCoreText("IDNewMessageEncoderDecoder01").str().find("not found"), std::string::npos);

    app.ExitInstance();
}

}  // namespace

// The audio file prompts ask the core object's multimedia codec: the core,
// made with the program's statics, gives them that check, which stays after
// the core shuts down (it then has no codec to ask).
TEST(console_shellStartUp, TheCoreObjectGivesTheAudioPromptsTheirFormatCheck) {
    static_cast<void>(radurad::GetCore());
    const text::CMLMultimediaFileDialog::FormatCheck check = text::CMLMultimediaFileDialog::SetDefaultFormatCheck({});
    EXPECT_TRUE(check);
    text::CMLMultimediaFileDialog::SetDefaultFormatCheck(check);
}
