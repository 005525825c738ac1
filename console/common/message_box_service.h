// Every message box of the console goes through this service: the Qt
// program shows QMessageBoxes, tests record the texts and answer.
#pragma once

#include <cstdint>
#include <string>

namespace radurad {

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // type: buttons and icon as in radurad::mb; the answer (mb::kIdOk ...).
    virtual int Show(const std::string& text, uint32_t type) = 0;
    // The same under a caption of the caller's (empty: the service's own).
    // A service that shows no caption answers as Show does.
    virtual int ShowCaptioned(const std::string& text, const std::string& caption, uint32_t type) {
        (void)caption;
        return Show(text, type);
    }
};

}  // namespace radurad
