// The progress a long build on the user-interface thread reports (filling the
// parameters tree with a large tree): a status text, a range and one step per item.
#pragma once

#include <string>

namespace controls {

class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetRange(int count) = 0;
    virtual void Step() = 0;
};

// Trees above this many nodes are filled with a progress window.
inline constexpr int kProgressItemThreshold = 500;

}  // namespace controls
