// Which help topic belongs to a help id (a dialog's resource id or a menu
// command's id) and, for the main window, to the tab page shown, its active
// inner tab and, on the reports page, the report kind chosen. A topic is a
// path below the language's help folder, "data/12.htm#pg50_200pg-te0041" or a
// manual's file; "" means no specific topic (the help opens its start page).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace radurad {

// What the topic choice reads of the running console.
struct HelpContext {
    int32_t currentPage = -1;  // the page the view shows, -1 none
    // The active inner tab of each open page (-1: the page is not open).
    int32_t subTab[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The reports page: the selected report kind of the list of each of its
    // two inner pages (-1: none).
    int32_t reportKind[2] = {-1, -1};
    bool quickSetupOpen = false;
    bool isMainWindow = false;  // the help was asked for over the main window
};

// The topic of a page (page -1: the page shown).
std::string GetPageHelpTopic(int32_t page, const HelpContext& c);
std::string GetContextHelpTopic(uint32_t helpId, const HelpContext& c);

// What the running console tells the help: the context and the help
// folder of the language in use. The main window sets the source.
struct HelpRequest {
    HelpContext context;
    std::string folder;
};
using HelpContextSource = std::function<HelpRequest()>;
void SetHelpContextSource(HelpContextSource source);

// Opens the topic of a help id (asked over the main window or over another
// window) in the browser; an empty topic, or a topic whose chapter file is
// missing, opens the help folder's start page. False when nothing opened.
// folder: the help folder to use ("" = the source's).
bool ShowContextHelp(uint32_t helpId, bool overMainWindow, const std::string& folder = std::string());
// Opens a topic (a path below the help folder, as GetContextHelpTopic gives
// it) the same way: an empty topic or a missing chapter file opens the start
// page. For dialogs whose caller names their help page.
bool OpenHelpTopic(const std::string& topic, const std::string& folder = std::string());

}  // namespace radurad
