// The label hooks of the report data: a label text operation that rewrites
// a template label before it is set, and an object format that scales a
// report object's text. The report base asks its hook lists for them when
// it translates a template's labels.
#pragma once

#include <optional>
#include <string>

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

}  // namespace reports
