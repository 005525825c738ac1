// The label text operations and object format codes of the report data.
#include "console/reports/label_hooks.h"
#include "outside/reportengine/report_engine.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

TEST(console_reports_LabelHooks, TextOperations) {
    // Code 1 adds " :", code 2 appends the argument, code 3 cuts from the last blank on and drops
    // blanks left at the end, and code 4 returns the text as it is, ignoring the argument. With
    // code 3 a text without a blank, such as "Used", becomes empty.
    struct Case {
        const char* text;
        int code;
        const char* argument;
        const char* result;  // nullptr: not handled
    } cases[] = {
        {"Mailbox", 1, "", "Mailbox :"},
        {"", 1, "", " :"},
        // A text that carries its colon already gets no second one.
        {"Extension :", 1, "", "Extension :"},
        {"Extension: ", 1, "", "Extension: "},
        {"Total", 2, " (min)", "Total (min)"},
        {"Used Recording Time", 3, "", "Used Recording"},
        {"Used  Time", 3, "", "Used"},
        {"Used", 3, "", ""},
        {"Trailing ", 3, "", "Trailing"},
        {" Lead", 3, "", ""},
        {"Copy me", 4, "x", "Copy me"},
        {"Kept", 0, "", nullptr},
        {"Kept", 5, "", nullptr},
        {"Kept", -1, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.code));
        const auto result = ApplyLabelTextOperation(c.text, c.code, c.argument);
        // An empty optional means the code is not handled, which differs from a handled code whose
        // result is the empty string.
        if (!c.result) {
            EXPECT_FALSE(result.has_value());
        } else {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(c.result, *result);
        }
    }
}

TEST(console_reports_LabelHooks, FormatScales) {
    // Compared with the optional itself, so a code without a scale would fail here rather than be
    // dereferenced.
    EXPECT_EQ(0.7, ObjectFormatScale(5));
    EXPECT_EQ(0.55, ObjectFormatScale(6));
    for (int code : {0, 4, 7, -5}) EXPECT_FALSE(ObjectFormatScale(code).has_value()) << code;
}

TEST(console_reports_LabelHooks, FormatSetsTheObjectsSizeFactor) {
    // The smallest template that serves: one area with one section holding one text label.
    const char* kTemplate = R"({"format": "reng-template", "version": 1, "name": "t",
        "areas": [{"kind": "reportHeader", "sections": [{"height": 20, "objects": [
            {"type": "text", "name": "Label", "rect": [0, 0, 100, 14], "text": "Used"}]}]}]})";
    reng::Application app;
    // Codes without a scale must leave the factor at 1.0.
    struct Case {
        int code;
        double factor;
    } cases[] = {{5, 0.7}, {6, 0.55}, {7, 1.0}, {0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Opened anew for each code, so a factor set by the row before cannot carry over.
        auto report = app.OpenReportFromText(kTemplate);
        // Areas and sections are numbered from 1.
        reng::ReportObject& label = report->GetArea(1).GetSection(1).Object("Label");
        // The result is false even for 5 and 6, which do change the factor, so it can't be used to
        // tell whether a scale was applied.
        EXPECT_FALSE(ApplyObjectFormat(label, c.code, ""));
        EXPECT_DOUBLE_EQ(c.factor, label.GetSizeFactor());
    }
}

}  // namespace
