/*
 * Logs a scheduled job's failure as one line, then passes the text to the installed poster as an
 * error box, or shows it directly when no poster is set.
 */
#include "console/reports/schedule/scheduled_failure.h"

#include "console/common/messages.h"
#include "core/foundation/vmlog.h"

#include <memory>
#include <mutex>

namespace reports {

namespace {

std::mutex g_posterLock;
// Callers hold g_posterLock for as long as they use the returned reference.
UiThreadPoster& Poster() {
    static UiThreadPoster poster;
    return poster;
}

}  // namespace

void SetScheduledFailurePoster(UiThreadPoster post) {
    std::lock_guard lock(g_posterLock);
    Poster() = std::move(post);
}

std::string ScheduledFailureLogLine(const std::string& text) {
    std::string line = "*** Scheduled report: " + text;
    // One line, whatever the text holds.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line + "\n";
}

int ScheduledFailureTeller::Show(const std::string& text, uint32_t) {
    Tell(text);
    return radurad::mb::kIdOk;
}

void ScheduledFailureTeller::Tell(const std::string& text) {
    m_told = true;
    g_log.DirectLog(ScheduledFailureLogLine(text).c_str());
    if (!m_boxes) return;
    UiThreadPoster post;
    {
        // Copied under the lock but called after its release, so a slow box never blocks
        // SetScheduledFailurePoster.
        std::lock_guard lock(g_posterLock);
        post = Poster();
    }
    radurad::MessageBoxService* boxes = m_boxes;
    if (!post) {
        boxes->Show(text, radurad::mb::kOk | radurad::mb::kIconError);
        return;
    }
    // Captures the service pointer and a text copy, not this: the teller may be gone by then, the
    // service must not.
    post([boxes, text] { boxes->Show(text, radurad::mb::kOk | radurad::mb::kIconError); });
}

}  // namespace reports
