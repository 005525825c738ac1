// The parameters sub-tab's commit check of the automated attendant's
// alternate extensions, read from the list node's user stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/tables/service_settings.h"
#include "console/editors/settingspages/service_pages.h"
#include "console/schema/schema_text.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramtree.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

constexpr const char* kListPath = "IDAutAttendant|IDAlternateExtension";

// Writes the list as the alternate-extensions dialog does; `count` may lie.
void WriteList(CParametersTree& tree, const std::vector<std::string>& extensions, int count) {
    CParameterDescriptor* d = tree.GetParameterDescriptorByID(kListPath);
    ASSERT_NE(d, nullptr);
    CMemoryStream* stream = d->GetUserStream(true);
    ASSERT_NE(stream, nullptr);
    stream->WriteInt(101);
    stream->WriteInt(count);
    for (const std::string& e : extensions) stream->WriteString(e);
}

TEST(AlternateExtensions, EachExtensionIsCheckedAndAnUnreadableListRefused) {
    editorstest::InstallTexts();
    {
        CServiceSettings settings;
        EXPECT_EQ(settingspages::CheckAlternateExtensions(settings.GetTree()), "");
    }
    {
        CServiceSettings settings;
        WriteList(settings.GetTree(), {"201", "202"}, 2);
        EXPECT_EQ(settingspages::CheckAlternateExtensions(settings.GetTree()), "");
    }
    {
        // A leading zero is refused with the validator's text.
        CServiceSettings settings;
        WriteList(settings.GetTree(), {"201", "0202"}, 2);
        EXPECT_NE(settingspages::CheckAlternateExtensions(settings.GetTree()), "");
    }
    {
        CServiceSettings settings;
        WriteList(settings.GetTree(), {"201"}, 3);
        EXPECT_EQ(settingspages::CheckAlternateExtensions(settings.GetTree()),
                  schema::GetTranslatedText("IDMsgTabServiceSettingsParamsPage_cpp3"));
    }
}

}  // namespace
