// A document window's document as the shell sees it. Until the document
// subsystem takes its place this is an off-line document that holds nothing
// read from a unit: its pages have no table group to read.
#pragma once

#include "console/shell/frame_logic.h"

#include <string>

namespace radurad {

class CRaduradDocLink : public FrameDocumentLink {
public:
    explicit CRaduradDocLink(std::string title) : m_title(std::move(title)) {}

    // Reads the page's table group when it has not been read; false when it failed.
    virtual bool EnsureGroupRead(int32_t id) { return true; }
    // Applies the page shown: the page's ApplyPageData result here, the write
    // of its table group (on line) or the parameter-file save (off line) later.
    virtual bool ApplyActivePage(int32_t id, bool pageApplied) { return pageApplied; }

    void SetPageVisited() { m_pageVisited = true; }
    bool pageVisited() const { return m_pageVisited; }
    void ClearPageVisited() override { m_pageVisited = false; }
    void SetModifiedFlag(bool m) override { m_modified = m; }
    bool modified() const { return m_modified; }
    const std::string& title() const { return m_title; }

private:
    std::string m_title;
    bool m_pageVisited = false;
    bool m_modified = false;
};

}  // namespace radurad
