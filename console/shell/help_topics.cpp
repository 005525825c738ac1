/*
 * Turns a window's help id, or the main window's page and inner tab, into a help file with an
 * anchor and opens it. ShowContextHelp takes the current state from the registered source,
 * GetContextHelpTopic picks the topic, and OpenTopic splits it into file and anchor, with the
 * start page as fallback. An empty topic means that nothing specific applies and leads straight to
 * the start page. OpenHelpTopic skips the choice and uses the request just for its folder.
 */
#include "console/shell/help_topics.h"

#include "console/shell/app_commands.h"

#include <initializer_list>
#include <mutex>
#include <optional>

namespace radurad {

namespace {

// One topic and the help ids that lead to it. An initializer_list does not own its elements; here
// their arrays live as long as the static table.
struct FixedTopic {
    const char* topic;
    std::initializer_list<uint32_t> ids;
};

// Searched from the top before anything else is considered, so an id listed here ignores the
// context, and a second row for the same id would not be reached.
const FixedTopic kFixedTopics[] = {
    {"pg50_200.htm", {32951}},
    {"fg50_200.htm", {32952}},
    {"im50_200.htm", {32953}},
    {"sg50_200.htm", {32954}},
    {"data/6.htm#pg50_200pg-te0526", {220}},
    {"data/6.htm#pg50_200pg-te0529", {221}},
    {"data/6.htm#pg50_200pg-te0527", {222}},
    {"data/6.htm#pg50_200pg-te0531", {223}},
    {"data/6.htm#pg50_200pg-te0533", {224, 241}},
    {"data/10.htm#pg50_200pg-te0076", {166, 167, 168, 188, 189, 190, 272}},
    {"data/10.htm#pg50_200pg-te0077", {197, 342, 343, 347}},
    {"data/10.htm#pg50_200pg-te0078", {199, 230, 309, 321}},
    {"data/10.htm#pg50_200pg-te0079", {201}},
    {"data/10.htm#pg50_200pg-te0080", {203, 303, 306, 307, 310, 320}},
    {"data/10.htm#pg50_200pg-te0081", {204}},
    {"data/10.htm#pg50_200pg-te0082", {205}},
    {"data/10.htm#pg50_200pg-te0084", {257, 2004}},
    {"data/10.htm#pg50_200pg-te0085", {208, 225, 32970}},
    {"data/10.htm#pg50_200pg-te0086", {207}},
    {"data/10.htm#pg50_200pg-te0574", {261}},
    {"data/10.htm#pg50_200pg-te0592", {2001}},
    {"data/10.htm#pg50_200pg-te0593", {216}},
    {"data/12.htm#pg50_200pg-te0003", {106}},
    {"data/12.htm#pg50_200pg-te0009", {233}},
    {"data/12.htm#pg50_200pg-te0041", {144}},
    {"data/12.htm#pg50_200pg-te0112", {226}},
    {"data/13.htm#pg50_200pg-te0011", {172}},
    {"data/15.htm#pg50_200pg-te0215", {242}},
    {"data/15.htm#pg50_200pg-te0230", {244}},
    {"data/15.htm#pg50_200pg-te0227", {245}},
    {"data/15.htm#pg50_200pg-te0224", {246}},
    {"data/15.htm#pg50_200pg-te0233", {247}},
    {"data/15.htm#pg50_200pg-te0262", {153, 154}},
    {"data/16.htm#pg50_200pg-te0021", {136}},
    {"data/16.htm#pg50_200pg-te0026", {138, 319}},
    {"data/16.htm#pg50_200pg-te0051", {263}},
    {"data/16.htm#pg50_200pg-te0279", {256}},
    {"data/16.htm#pg50_200pg-te0315", {192}},
    {"data/16.htm#pg50_200pg-te0332", {235}},
    {"data/16.htm#pg50_200pg-te0387", {217}},
    {"data/16.htm#pg50_200pg-te0395", {218}},
    {"data/16.htm#pg50_200pg-te0510", {236}},
    {"data/17.htm#pg50_200pg-te0435", {232}},
};

// The number is text because its leading zeros belong to the anchor: 12 and "0003" give
// data/12.htm#pg50_200pg-te0003.
std::string topic(int chapter, const char* number) {
    return "data/" + std::to_string(chapter) + ".htm#pg50_200pg-te" + number;
}

// Topics by inner tab 0 to 5, then the one for any other tab.
std::string bySubTab(int32_t tab, std::initializer_list<const char*> tabs, int chapter, const char* other,
                     int otherChapter) {
    // The fallback may lie in another chapter. For page 3, with four tabs, tab 3 gives 0213 in
    // chapter 15, while tab 4 or -1 gives 0015 in chapter 16.
    if (tab >= 0 && tab < static_cast<int32_t>(tabs.size())) return topic(chapter, tabs.begin()[tab]);
    return topic(otherChapter, other);
}

// The two inner tabs number their report kinds differently: kind 1 is 0059 on tab 0 but 0060 on
// tab 1. A kind outside 0 to 13 gets the general topic 0054, and any other tab gets an empty
// string.
std::string reportTopic(int32_t subTab, int32_t kind) {
    static const char* const kFirst[14] = {"0056", "0059", "0059", "0060", "0061", "0062", "0063",
                                           "0064", "0065", "0067", "0066", "0068", "0069", "0070"};
    static const char* const kSecond[14] = {"0059", "0060", "0061", "0062", "0063", "0064", "0065",
                                            "0069", "0070", "0054", "0054", "0054", "0054", "0054"};
    if (subTab != 0 && subTab != 1) return {};
    if (kind < 0 || kind >= 14) return topic(18, "0054");
    return topic(18, (subTab == 0 ? kFirst : kSecond)[kind]);
}

}  // namespace

std::string GetPageHelpTopic(int32_t page, const HelpContext& c) {
    // A page of -1 asks for the current page; if that is negative too, there is no topic.
    if (page == -1) {
        page = c.currentPage;
        if (page < 0) return {};
    }
    if (page < 0 || page > 7) return {};
    // The range check above must come first, since page is the index here: subTab needs an entry
    // for each page from 0 to 7.
    const int32_t tab = c.subTab[page];
    switch (page) {
        case 0:
            return bySubTab(tab, {"0041", "0005", "0006", "0008", "0042", "0044"}, 12, "0003", 12);
        case 1:
            return bySubTab(tab, {"0011", "0045", "0045"}, 13, "0010", 13);
        case 2:
            return topic(14, "0012");
        case 3:
            return bySubTab(tab, {"0087", "0088", "0089", "0213"}, 15, "0015", 16);
        case 4:
            return bySubTab(tab, {"0021", "0051", "0026", "0052"}, 16, "0020", 16);
        case 5:
            return topic(17, "0029");
        // Each of the two report tabs has its own selected kind: tab 1 reads the second entry,
        // other tabs the first.
        case 6:
            // A reports page that is not open has no list to read.
            return tab < 0 ? std::string() : reportTopic(tab, c.reportKind[tab == 1 ? 1 : 0]);
        // Just page 7 gets here, as the range check has turned away everything else.
        default:
            return topic(19, "0072");
    }
}

std::string GetContextHelpTopic(uint32_t helpId, const HelpContext& c) {
    for (const FixedTopic& f : kFixedTopics)
        for (uint32_t id : f.ids)
            if (id == helpId) return f.topic;
    switch (helpId) {
        case 135:
        case 159:
        case 305:
        case 318:
            return GetPageHelpTopic(-1, c);
        // Asks for page 6 whatever page is current. The result is also empty for an inner tab
        // above 1, which then gets the general topic as well.
        case 274: {
            // A report's window opened while the reports page is not open: the reports' topic.
            const std::string report = GetPageHelpTopic(6, c);
            return report.empty() ? topic(18, "0054") : report;
        }
        // The same id is explained in two places: 0008 in chapter 12 when page 0 is current, 0021
        // in chapter 16 otherwise.
        case 137:
            return c.currentPage == 0 ? topic(12, "0008") : topic(16, "0021");
        default:
            break;
    }
    // Reached by ids that neither the table nor the switch knows. An open quick setup goes before
    // the main window's page, so the order of these two tests matters.
    if (c.quickSetupOpen) return topic(10, "0076");
    if (c.isMainWindow) return GetPageHelpTopic(-1, c);
    return {};
}

namespace {
std::mutex g_sourceLock;
HelpContextSource g_source;
}  // namespace

void SetHelpContextSource(HelpContextSource source) {
    std::lock_guard lk(g_sourceLock);
    g_source = std::move(source);
}

namespace {

HelpRequest CurrentRequest(const std::string& folder) {
    HelpContextSource source;
    {
        std::lock_guard lk(g_sourceLock);
        // The source is copied under the lock and called outside it, so a source that takes long
        // or sets a new one does not block on this lock.
        source = g_source;
    }
    HelpRequest request;
    if (source) request = source();
    // The caller's folder wins over the source's, and GetHelpFolder is asked when both are empty.
    if (!folder.empty()) request.folder = folder;
    if (request.folder.empty()) request.folder = GetHelpFolder(std::nullopt, -1);
    return request;
}

bool OpenTopic(std::string topic, const std::string& folder) {
    // Some windows name their chapter file with a backslash (data\19.htm).
    for (char& c : topic)
        if (c == '\\') c = '/';
    std::string missing;
    if (!topic.empty()) {
        // For data/19.htm#x the file is data/19.htm and the anchor x. Without a hash, substr takes
        // the whole topic as the file and the anchor stays empty.
        const size_t hash = topic.find('#');
        const std::string file = folder + "/" + topic.substr(0, hash);
        if (OpenHelpPage(file, hash == std::string::npos ? std::string() : topic.substr(hash + 1))) return true;
        // Saved now because the attempt at the start page below may replace the recorded name.
        missing = MissingHelpFile();
    }
    if (OpenHelpPage(folder + "/pg50_200.htm")) return true;
    // Neither the topic's file nor the start page: the window names the topic's file.
    if (!missing.empty() && !MissingHelpFile().empty()) SetMissingHelpFile(missing);
    return false;
}

}  // namespace

bool ShowContextHelp(uint32_t helpId, bool overMainWindow, const std::string& folder) {
    HelpRequest request = CurrentRequest(folder);
    // Set after the source has answered, so the caller's word replaces whatever the source put
    // there.
    request.context.isMainWindow = overMainWindow;
    return OpenTopic(GetContextHelpTopic(helpId, request.context), request.folder);
}

bool OpenHelpTopic(const std::string& topic, const std::string& folder) {
    return OpenTopic(topic, CurrentRequest(folder).folder);
}

}  // namespace radurad
