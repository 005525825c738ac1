// A document window's document as the shell sees it. Until the document
// subsystem takes its place this is an off-line document that holds nothing
// read from a unit: its pages have no table group to read.
#pragma once

#include "console/shell/frame_logic.h"

#include <string>

namespace radurad {

class CRaduradDocLink : public FrameDocumentLink {
public:
    explicit CRaduradDocLink(std::string title) : title_(std::move(title)) {}

    // Reads the page's table group when it has not been read; false when it failed.
    virtual bool EnsureGroupRead(int32_t id) { return true; }
    // Applies the page shown: the page's ApplyPageData result here, the write
    // of its table group (on line) or the parameter-file save (off line) later.
    virtual bool ApplyActivePage(int32_t id, bool pageApplied) { return pageApplied; }

    void SetPageVisited() { pageVisited_ = true; }
    bool pageVisited() const { return pageVisited_; }
    void ClearPageVisited() override { pageVisited_ = false; }
    void SetModifiedFlag(bool m) override { modified_ = m; }
    bool modified() const { return modified_; }
    const std::string& title() const { return title_; }

private:
    std::string title_;
    bool pageVisited_ = false;
    bool modified_ = false;
};

}  // namespace radurad
