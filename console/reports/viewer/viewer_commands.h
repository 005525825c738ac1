// The preview's tool bar and commands without a window: command ids, the
// zoom choices, the page cursor texts, the command texts of the viewer's
// command profile and the rules that enable the commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reports {

namespace viewer_cmd {
constexpr int kGroupTree = 32955;
constexpr int kCloseView = 32957;
constexpr int kPrint = 32958;
constexpr int kExport = 32959;
constexpr int kFirstPage = 32961;
constexpr int kPreviousPage = 32962;
constexpr int kNextPage = 32963;
constexpr int kLastPage = 32964;
constexpr int kStop = 32967;
constexpr int kSearch = 32968;
constexpr int kHelp = 32970;
constexpr int kHelpFinder = 57667;
// The tool bar's own controls.
constexpr int kPageLabel = 121;
constexpr int kPageEdit = 122;
constexpr int kZoomCombo = 123;
}  // namespace viewer_cmd

// The command profile of the viewer's commands.
inline constexpr const char* kViewerProfile = "CrystalViewerDlg";

// The tool bar's buttons in order; 0 stands for a separator and the three
// control ids for the zoom choice, the page edit and the page label.
const std::vector<int>& ViewerToolBarLayout();

struct ZoomChoice {
    std::string text;
    int16_t zoom;  // 1 page width, 2 whole page, else a percentage
};
// The zoom choices in list order (the first is selected at the start).
std::vector<ZoomChoice> ZoomChoices();
// The zoom of a selected entry; 1 (page width) when none is selected.
int16_t ZoomOfChoice(int index);

// The n-th (from 0) blank-separated word of a translated text, with the
// lookup's marker texts for a missing word.
std::string GetListItemText(const std::string& section, const std::string& key, int n);

// The page label: " of 12" when the last page is known, " of 12+" when not
// (the word is the third word of the page cursor text).
std::string PageCountText(int32_t lastPage, bool known);
// The page edit's text as a decimal number; 0 when it starts without digits.
int PageNumberFromText(const std::string& text);

// Puts the translated texts of the viewer's commands into the command
// profile: a text becomes menu and tool-bar text, a tool tip the tool tip
// and status text; without a text the menu text becomes the tool tip.
void SetupViewerCommandTexts();
void SetViewerCommandTexts(int commandId, const std::string* text, const std::string* toolTip);

// What the command rules read of the report view.
struct ViewerStatus {
    bool busy = false;
    int32_t currentPage = 1;
    int32_t lastPage = 1;
    bool lastPageKnown = false;
    int views = 1;
    bool hasGroupTreeFlag = false;
    bool groupTreeFlag = false;
};

struct CommandState {
    bool handled = false;  // false: not a viewer command
    bool enabled = false;
    bool checked = false;
};
CommandState ViewerCommandState(int commandId, const ViewerStatus& status);

}  // namespace reports
