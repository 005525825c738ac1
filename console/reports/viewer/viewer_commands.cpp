/*
 * Supplies the preview's tool bar with its order, texts and enabling rules, without touching a
 * window. The rules are a pure function of the ViewerStatus passed in, so the caller has to fill a
 * fresh one whenever the view changes. The texts go into a process-wide command manager under one
 * profile. The zoom list exists twice, as shown texts and as values, and the two are joined only
 * by position.
 */
#include "console/reports/viewer/viewer_commands.h"

#include "console/text/text_lookup.h"
#include "console/text/translate.h"

#include <cctype>

namespace reports {

using namespace viewer_cmd;

const std::vector<int>& ViewerToolBarLayout() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<int> layout = {
        kCloseView, kPrint,    kExport,   kGroupTree, kZoomCombo, 0,       kFirstPage, kPreviousPage, kPageEdit,
        kPageLabel, kNextPage, kLastPage, kStop,      0,          kSearch, 0,          kHelpFinder,
    };
    return layout;
}

// The texts are looked up on each call, so a list filled earlier keeps its old wording until it is
// filled again. The order must match kZooms in ZoomOfChoice: entry 3 shows "300%" here and gives
// 300 there.
std::vector<ZoomChoice> ZoomChoices() {
    std::vector<ZoomChoice> out = {
        {text::GetSectionText("REPORTS", "IDViewZoomPageWidth"), 1},
        {text::GetSectionText("REPORTS", "IDViewZoomWholePage"), 2},
    };
    for (int16_t percent : {400, 300, 200, 150, 100, 75, 50, 25}) {
        out.push_back({std::to_string(percent) + "%", percent});
    }
    return out;
}

int16_t ZoomOfChoice(int index) {
    static constexpr int16_t kZooms[] = {1, 2, 400, 300, 200, 150, 100, 75, 50, 25};
    if (index < 0 || index >= static_cast<int>(std::size(kZooms))) return 1;
    return kZooms[index];
}

std::string GetListItemText(const std::string& section, const std::string& key, int n) {
    return text::GetSectionWordItem(section, key, n);
}

std::string PageCountText(int32_t lastPage, bool known) {
    // Item 2 is the third word, since items count from 0.
    const std::string word = GetListItemText("REPORTS", "IDPageCursor", 2);
    return " " + word + " " + std::to_string(lastPage) + (known ? "" : "+");
}

int PageNumberFromText(const std::string& text) {
    long value = 0;
    for (char c : text) {
        // Stops at the first character that is no digit: "12a3" gives 12, while " 12" and "-5"
        // give 0. The cast is needed because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        if (value > 0x7fffffff) return 0x7fffffff;
    }
    return static_cast<int>(value);
}

void SetViewerCommandTexts(int commandId, const std::string* label, const std::string* toolTip) {
    text::CommandItem* item = text::CommandManager::instance().CmdGetPtr(kViewerProfile, commandId);
    // The first call for a command creates its entry; later calls overwrite the texts in place.
    if (!item) item = &text::CommandManager::instance().CmdAllocPtr(kViewerProfile, commandId);
    if (label) {
        item->menuText = *label;
        item->toolbarText = *label;
    }
    if (toolTip) {
        item->tooltip = *toolTip;
        item->statusPrompt = *toolTip;
    } else {
        // Reads the menu text after the label was stored, so a new label also becomes the tool
        // tip. The status text stays as it was.
        item->tooltip = item->menuText;
    }
    // Comes last, when the item already holds its new texts.
    item->changed();
}

void SetupViewerCommandTexts() {
    auto T = [](const char* section, const char* key) { return text::GetSectionText(section, key); };
    auto both = [](int id, const std::string& label, const std::string& tip) {
        SetViewerCommandTexts(id, &label, &tip);
    };
    // The null label leaves the menu and tool-bar texts untouched.
    auto tipOnly = [](int id, const std::string& tip) { SetViewerCommandTexts(id, nullptr, &tip); };
    both(kCloseView, T("DIALOGS", "IDClose"), T("REPORTS", "IDToolTipClose"));
    both(kPrint, T("REPORTS.Print", "IDPrintTitle"), T("REPORTS", "IDToolTipPrint"));
    const std::string exportTitle = T("REPORTS.Export", "IDExportTitle");
    both(kExport, exportTitle, exportTitle);
    tipOnly(kGroupTree, T("REPORTS", "IDToolTipGroup"));
    const std::string search = T("REPORTS", "IDToolTipSearch");
    both(kSearch, search, search);
    tipOnly(kFirstPage, T("REPORTS", "IDToolTipFirst"));
    tipOnly(kPreviousPage, T("REPORTS", "IDToolTipPrev"));
    tipOnly(kNextPage, T("REPORTS", "IDToolTipNext"));
    tipOnly(kLastPage, T("REPORTS", "IDToolTipLast"));
    tipOnly(kStop, T("INCODE.OR.CONSOLE", "IDFileDialog5"));
    tipOnly(kHelpFinder, text::GetSectionTextFromLine("STRINGTABLE", "ID_HELP_FINDER", 1));
}

CommandState ViewerCommandState(int id, const ViewerStatus& s) {
    CommandState state;
    // Sorts out foreign ids before any rule applies. kHelpFinder is on the tool bar but not in
    // this list, so it comes back as not handled.
    switch (id) {
        case kGroupTree:
        case kCloseView:
        case kPrint:
        case kExport:
        case kFirstPage:
        case kPreviousPage:
        case kNextPage:
        case kLastPage:
        case kStop:
        case kSearch:
        case kPageLabel:
        case kPageEdit:
        case kZoomCombo:
            state.handled = true;
            break;
        default:
            return state;
    }
    // While pages are being made only the stop button works.
    if (s.busy) {
        // Returning here also leaves the group tree unchecked while busy.
        state.enabled = id == kStop;
        return state;
    }
    switch (id) {
        case kFirstPage:
        case kPreviousPage:
            state.enabled = s.currentPage > 1;
            break;
        case kNextPage:
        case kLastPage:
            // With the last page unknown, page 5 of "5+" still allows going on; once 5 is known to
            // be the last, both commands go off.
            state.enabled = !(s.lastPageKnown && s.currentPage >= s.lastPage);
            break;
        case kStop:
            state.enabled = false;
            break;
        case kGroupTree:
            state.enabled = true;
            // A view without a flag shows as unchecked.
            state.checked = s.hasGroupTreeFlag && s.groupTreeFlag;
            break;
        case kCloseView:
            // Closes the newest view; the report's own view is not closed.
            state.enabled = s.views != 1;
            break;
        default:
            state.enabled = true;
            break;
    }
    return state;
}

}  // namespace reports
