/*
 * Rewrites label texts and scales report objects by a numeric code, and hangs both operations into
 * the report base's hook lists. The operations are plain functions; RegisterLabelHooks wraps them
 * in small lambdas owned by two static slots, and emptying a slot takes its hook out again. A code
 * that an operation does not know leaves the label or object as it was.
 */
#include "console/reports/label_hooks.h"

#include "console/reports/report_base_engine.h"

#include "outside/reportengine/report_engine.h"

#include <memory>

namespace reports {

std::optional<std::string> ApplyLabelTextOperation(const std::string& text, int code, const std::string& argument) {
    switch (code) {
        case kLabelAddColon: {
            // A translation that already ends with its colon keeps the one.
            const size_t last = text.find_last_not_of(' ');
            // Trailing blanks are skipped in the test, so "Name: " comes back unchanged while
            // "Name" becomes "Name :".
            if (last != std::string::npos && text[last] == ':') return text;
            return text + " :";
        }
        case kLabelAddArgument:
            return text + argument;
        case kLabelDropLastWord: {
            // The search runs back over a whole run of blanks, so "Total   calls" gives "Total". A
            // text without a blank is a single word and gives an empty label.
            const size_t blank = text.rfind(' ');
            if (blank == std::string::npos) return std::string();
            const size_t end = text.find_last_not_of(' ', blank);
            return end == std::string::npos ? std::string() : text.substr(0, end + 1);
        }
        case kLabelCopy:
            return text;
        default:
            return std::nullopt;
    }
}

std::optional<double> ObjectFormatScale(int code) {
    switch (code) {
        case kFormatScaleLarge:
            return 0.7;
        case kFormatScaleSmall:
            return 0.55;
        default:
            return std::nullopt;
    }
}

bool ApplyObjectFormat(reng::ReportObject& object, int code, const std::string&) {
    if (const auto scale = ObjectFormatScale(code)) object.SetSizeFactor(*scale);
    return false;
}

namespace {
// Empty before registration and after removal, which is how RegisterLabelHooks avoids adding the
// same hook twice.
std::unique_ptr<ScopedLabelHook>& TextHook() {
    static std::unique_ptr<ScopedLabelHook> hook;
    return hook;
}
std::unique_ptr<ScopedLabelHook>& FormatHook() {
    static std::unique_ptr<ScopedLabelHook> hook;
    return hook;
}
}  // namespace

void RegisterLabelHooks() {
    if (!TextHook())
        TextHook() = std::make_unique<ScopedLabelHook>(
            LabelTextHook([](const std::string& text, int32_t code, const std::string& argument) {
                return ApplyLabelTextOperation(text, code, argument);
            }));
    if (!FormatHook())
        FormatHook() = std::make_unique<ScopedLabelHook>(
            ObjectFormatHook([](reng::ReportObject& object, int32_t code, const std::string& argument) {
                return ApplyObjectFormat(object, code, argument);
            }));
}

void UnregisterLabelHooks() {
    TextHook().reset();
    FormatHook().reset();
}

}  // namespace reports
