// Shared pieces of the time-frame tests: texts that come back as their keys, a
// host that records what the diagram tells its owner, and a diagram fixture.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/editors/timeframes/time_diagram.h"
#include "console/editors/timeframes/time_frame.h"
#include "console/common/message_box.h"
#include "console/common/shell_text.h"

namespace tftest {

// Every text is its key (section-less lookups) or "[section]key".
inline void UseKeyTexts() {
    radurad::SetTextLookup([](const std::string& section, const std::string& key) {
        return section.empty() ? key : "[" + section + "]" + key;
    });
}

class RecordingHost : public timeframes::ITimeDiagramHost {
public:
    void Notify(int code) override {
        codes.push_back(code);
        if (onNotify) onNotify(code);
    }
    void Invalidate(const TimeRect*) override { ++invalidations; }
    void RepaintNow() override {}
    void TabsChanged() override {}
    int ShowMessage(const std::string& text, uint32_t) override {
        messages.push_back(text);
        return 1;
    }
    void ButtonReleasePassedOn() override { ++released; }

    std::function<void(int)> onNotify;
    std::vector<int> codes;
    std::vector<std::string> messages;
    int invalidations = 0;
    int released = 0;
};

class RecordingBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    int answer = 1;
};

struct Fixture {
    Fixture() {
        UseKeyTexts();
        timeframes::BuildTimeFrameLegend(legend);
        ctrl.SetLegend(&legend);
        ctrl.AttachHost(&host);
    }
    ~Fixture() { ctrl.AttachHost(nullptr); }

    // One row named "Row" of segments (mode, minutes) from 0:00, styled from the
    // legend, stored as a new day type.
    void BuildDay(const std::vector<std::pair<int32_t, int>>& modes, const std::string& name = "Day") {
        ctrl.ClearTracks();
        CTimeTrack* t = ctrl.AddTrack(CSTR::CString("Row"));
        int start = 0;
        for (const auto& [mode, minutes] : modes) {
            CTimeSegment* s = t->AddSegment(minutes);
            s->duration = minutes;
            s->SetStartMinute(start);
            s->modeId = mode;
            if (const TimeModeLegendEntry* e = legend.Find(mode)) {
                s->fillColour = e->fillColour;
                s->textColour = e->textColour;
                s->label = e->text;
            }
            if (mode == TimeMode::kFirstWindow || mode == TimeMode::kSecondWindow)
                s->label = CSTR::CString(timeframes::ModeNameKey(mode));
            s->SetBoundary(true);
            start += minutes;
        }
        ctrl.AddDayType(ctrl.GetDayTypeCount(), CSTR::CString(name));
    }

    // Ruler and rows from x 0 to width (one pixel per minute at 1440).
    void Layout(int width) {
        timeframes::DiagramLayout l;
        l.ruler = TimeRect{0, 0, width, 24};
        int y = 30;
        for (size_t i = 0; i < ctrl.Tracks().size(); ++i, y += 50) l.rows.push_back(TimeRect{0, y, width, y + 50});
        ctrl.ApplyLayout(l);
    }

    static int MidX(const CTimeSegment* s) { return (s->rect.left + s->rect.right) / 2; }

    CTimeModeLegend legend;
    RecordingHost host;
    timeframes::CTimeDiagramCtrl ctrl;
};

}  // namespace tftest
