// Shared helpers of the console document tests.
#pragma once

#include "console/common/message_box.h"

#include <cstdint>
#include <string>
#include <vector>

namespace doctest {

using Bytes = std::vector<uint8_t>;

// Starts the text engine on the build's language files once per process.
bool StartTextEngine();
std::string T(const char* key);
// A fresh folder of the running test.
std::string TestFolder();
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
// A complete image file: header 101, every byte of section n set to n except
// the mailbox records: `mailboxes` records numbered from 0, then empty slots
// (first three bytes 0xFF) — record 2 is the template when mailboxes < 3.
Bytes MakeImage(int mailboxes, uint32_t version = 101);

class RecordingBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t type) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    int answer = 1;  // the button pressed (1 OK / Yes)
};

}  // namespace doctest
