#include "console/reports/label_hooks.h"

namespace reports {

std::optional<std::string> ApplyLabelTextOperation(const std::string& text, int code, const std::string& argument) {
    switch (code) {
        case kLabelAddColon:
            return text + " :";
        case kLabelAddArgument:
            return text + argument;
        case kLabelDropLastWord: {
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

}  // namespace reports
