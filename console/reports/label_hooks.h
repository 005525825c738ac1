// The label hooks of the report data: a label text operation that rewrites
// a template label before it is set, and an object format that scales a
// report object's text. The report base asks its hook lists for them when
// it translates a template's labels.
#pragma once

#include <optional>
#include <string>

namespace reng {
class ReportObject;
}

namespace reports {

// Operation codes of the label text hook.
enum LabelTextOperation : int {
    kLabelAddColon = 1,      // the text followed by " :"
    kLabelAddArgument = 2,   // the text followed by the argument
    kLabelDropLastWord = 3,  // the text without its last word and the blanks before it
    kLabelCopy = 4,          // the text unchanged
};

// The rewritten label; none for a code this hook does not handle.
std::optional<std::string> ApplyLabelTextOperation(const std::string& text, int code, const std::string& argument);

// Format codes of the object format hook and the scale each gives.
enum ObjectFormatCode : int {
    kFormatScaleLarge = 5,  // 0.7
    kFormatScaleSmall = 6,  // 0.55
};
// The scale a format code sets on the object; none for any other code.
std::optional<double> ObjectFormatScale(int code);
// Sets the object's size factor for codes 5 and 6 and changes nothing for
// the others; false, so that the later hooks are still asked. The
// renderer's refusal leaves as reng::EngineError.
bool ApplyObjectFormat(reng::ReportObject& object, int code, const std::string& argument);

// Appends both hooks to the report base's hook lists (once; again after
// UnregisterLabelHooks) and removes them again.
void RegisterLabelHooks();
void UnregisterLabelHooks();

}  // namespace reports
