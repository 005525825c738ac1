// A document on a window-free user-interface thread: its frame messages
// (1029, 6024) are recorded together with whether a progress window was
// open when they arrived.
#pragma once

#include "console/document/raduraddoc.h"
#include "console/shell/headless_progress.h"
#include "console/common/messages.h"
#include "tests/console/document/support.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace doctest {

// Tests built on this get a document's services wired to recorders instead of windows. Messages
// sent to the frame go through the handler into a list under a lock, and Frame() later copies out
// those of one kind under the same lock. Boxes and progress views are replaced by recording and
// headless ones.
struct FrameMessage {
    uint32_t msg;
    uintptr_t wparam;
    std::string text;
    bool windowOpen;
};

class DocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTextEngine());
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t) -> intptr_t {
            std::lock_guard lk(lock);
            // The window state is taken while the message is handled; asked later, the window
            // could have closed. Only kShowMessage has its parameter read as text, as the others
            // carry a number.
            FrameMessage m{msg, w, {}, radurad::g_FullProgressDlg.Exists() || radurad::g_InfoProgressDlg.Exists()};
            if (msg == radurad::frame_msg::kShowMessage) m.text = reinterpret_cast<const char*>(w);
            frame.push_back(m);
            return 1;
        });
        folder = TestFolder();
        defaultImage = folder + "/defaultadmi200.adm";
        WriteFile(defaultImage, MakeImage(2));
    }

    radurad::DocumentServices Services() {
        radurad::DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.messageBox = &boxes;
        s.defaultImagePath = defaultImage;
        s.makeProgressView = [this](bool) {
            // The caller owns the view. `lastView` merely points at the newest one and must not be
            // used once that is destroyed.
            auto v = std::make_unique<radurad::HeadlessProgressView>(ui);
            lastView = v.get();
            return v;
        };
        return s;
    }

    std::vector<FrameMessage> Frame(uint32_t msg) {
        std::lock_guard lk(lock);
        std::vector<FrameMessage> out;
        for (auto& m : frame)
            if (m.msg == msg) out.push_back(m);
        return out;
    }

    radurad::UiQueue ui;
    RecordingBoxes boxes;
    std::mutex lock;
    std::vector<FrameMessage> frame;
    std::string folder;
    std::string defaultImage;
    radurad::HeadlessProgressView* lastView = nullptr;
};

}  // namespace doctest
