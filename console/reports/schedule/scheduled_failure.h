// How a scheduled report job says that it failed: the text is written to
// the communication log and shown in a message box that is posted to the
// user-interface thread. The job runs on a worker and does not wait for
// the box: a modal box as the answer of a send would block it, and a box
// made on the worker would be a widget off the user-interface thread.
#pragma once

#include "console/common/message_box.h"

#include <atomic>
#include <functional>
#include <string>

namespace reports {

// Queues a call to the user-interface thread; false when it cannot (the
// program is ending). The program installs it; without one the teller
// shows its boxes at once, on the calling thread (tests without windows).
using UiThreadPoster = std::function<bool(std::function<void()> call)>;
void SetScheduledFailurePoster(UiThreadPoster post);

// The message-box service a scheduled job and the report viewer it uses are
// given: every box it is asked for is a failure told as above, answered OK
// at once. boxes: where the posted boxes show (none: only logged).
class ScheduledFailureTeller : public radurad::MessageBoxService {
public:
    explicit ScheduledFailureTeller(radurad::MessageBoxService* boxes) : m_boxes(boxes) {}
    int Show(const std::string& text, uint32_t type) override;
    // Tells the text (an error box).
    void Tell(const std::string& text);
    // Counts as told: a failure that its own part has shown already.
    void MarkTold() { m_told = true; }
    bool Told() const { return m_told; }

private:
    radurad::MessageBoxService* m_boxes;
    std::atomic<bool> m_told{false};
};

// The line the communication log gets for a failure.
std::string ScheduledFailureLogLine(const std::string& text);

}  // namespace reports
