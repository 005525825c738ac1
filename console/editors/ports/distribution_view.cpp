/*
 * Turns the assignment of ports and trunks to service groups into the HTML of a report page.
 * DistributionDataOf copies the group bytes and names out of the parameter set, and
 * BuildDistributionHtml works on that copy. Both views rest on Runs, which joins neighbouring
 * equal bytes: the assignment view makes one row per run, the group view gathers the runs under
 * their group. Row inserts its cell texts as markup, so they are escaped before they get there.
 */
#include "console/editors/ports/distribution_view.h"

#include "console/controls/models/html_page.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/schema/schema_text.h"

#include <QString>

#include <cstdio>

namespace ports {
namespace {

using schema::GetTranslatedText;

// The service-group report page (html/151.htm).
constexpr unsigned kDistributionPage = 151;

std::string Escape(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

std::string Bold(const std::string& text) {
    return "<font face=\"arial\" size=\"2\" color=\"black\"><b>" + Escape(text) + "</b></font>";
}

const char* RowColour(int index) {
    // The negative case is tested first because -1 % 2 is -1 in C++, which would give a header the
    // odd row's colour.
    return index < 0 ? "#FFEFCE" : index % 2 == 0 ? "#D9ECFF" : "#F3F3F3";
}

// One row; index -1 is a header row (cells numbered 0).
std::string Row(int index, const char* suffix, const std::string& left, const std::string& right) {
    // Cell ids count from 1 for data rows: index 0 with suffix "_PORT" gives ID_LEFT_PORT1 and
    // ID_RIGHT_PORT1.
    const int n = index + 1;
    return std::string("<tr bgcolor=\"") + RowColour(index) + "\"><td id=\"ID_LEFT" + suffix + std::to_string(n) +
           "\">" + left + "</td><td width=\"50%\" id=\"ID_RIGHT" + suffix + std::to_string(n) + "\">" + right +
           "</td></tr>\n";
}

// Takes plain text, unlike Row, since Bold escapes it; the ids are used exactly as given.
std::string HeaderRow(const char* leftId, const char* rightId, const std::string& left, const std::string& right) {
    return std::string("<tr bgcolor=\"#FFEFCE\"><td id=\"") + leftId + "\">" + Bold(left) +
           "</td><td width=\"50%\" id=\"" + rightId + "\">" + Bold(right) + "</td></tr>\n";
}

// A stretch of neighbouring positions with the same group byte; both ends are zero-based and
// inclusive.
struct Run {
    int first, last;
    unsigned char group;
};

// Bytes 0, 0, 1, 0 give the runs 0-1, 2-2 and 3-3, so one group can own several runs. Empty input
// gives none.
std::vector<Run> Runs(const std::vector<unsigned char>& bytes) {
    std::vector<Run> out;
    for (int i = 0; i < static_cast<int>(bytes.size()); ++i) {
        if (!out.empty() && out.back().group == bytes[i])
            out.back().last = i;
        else
            out.push_back({i, i, bytes[i]});
    }
    return out;
}

std::string GroupName(const DistributionData& data, unsigned char group) {
    // The "no group" byte is tested before the bounds, so it gets its own text; other bytes beyond
    // the name list give an empty name.
    if (group == kNoGroup) return GetTranslatedText("IDNotAvailable");
    return group < data.groupNames.size() ? data.groupNames[group] : std::string();
}

std::string AssignmentRows(const DistributionData& data, const std::vector<unsigned char>& bytes, const char* word,
                           const char* suffix) {
    const std::string prefix = GetTranslatedText(word) + " ";
    std::string rows;
    int i = 0;
    // The row number counts runs, not ports, so ids and colours go on without gaps. Positions
    // become one-based for display: a run from 0 to 3 reads "1-4".
    for (const Run& run : Runs(bytes))
        rows += Row(i++, suffix, Escape(prefix + FormatNumberRange(run.first + 1, run.last + 1)),
                    Escape(GroupName(data, run.group)));
    return rows;
}

// Per group: the lead-in and the ranges of its ports (or trunks).
std::vector<std::string> GroupRanges(const DistributionData& data, const std::vector<unsigned char>& bytes,
                                     const char* leadIn) {
    // One text per group name, at the group's own index; the caller relies on both lists having
    // equal length.
    std::vector<std::string> texts(data.groupNames.size());
    for (const Run& run : Runs(bytes)) {
        // Skips the "no group" byte and keeps the index within the texts; groups above 7 are left
        // out even if they have a name.
        if (run.group >= texts.size() || run.group > 7) continue;
        std::string& text = texts[run.group];
        // The lead-in is added once, before the first range. A group at positions 0 to 3 and 7
        // gets the lead-in followed by "1-4, 8"; a group without ports keeps an empty text.
        text += text.empty() ? GetTranslatedText(leadIn) : ", ";
        text += FormatNumberRange(run.first + 1, run.last + 1);
    }
    return texts;
}

}  // namespace

std::string FormatNumberRange(int first, int last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

DistributionData DistributionDataOf(const CTrunkPortParams& set) {
    DistributionData data;
    for (int i = 0; i < kPorts; ++i) data.ports.push_back(set.GetPortGroup(i));
    for (int i = 0; i < kTrunks; ++i) data.trunks.push_back(set.GetTrunkGroup(i));
    for (int i = 0; i < set.GetServiceGroupCount(); ++i) {
        const _ServiceGroup* group = set.GetServiceGroup(i);
        // A missing group still adds an empty name, so that the position in groupNames stays equal
        // to the group number.
        data.groupNames.push_back(group ? group->name : std::string());
    }
    return data;
}

std::string BuildDistributionHtml(const DistributionData& data, int view) {
    const bool byPort = view == 0;
    // The report page of the program's resources, its elements filled by id.
    ::controls::CHtmlResourceLoader page;
    // Without the template there is nothing to fill, and the caller gets an empty string.
    if (!page.LoadPage(kDistributionPage)) return std::string();
    page.SetElementHtml(Escape(GetTranslatedText(byPort ? "IDTabPersonalOptionsPage.cpp.PortTrunkAssign"
                                                        : "IDTabPersonalOptionsPage.cpp.ServiceGroupAssign")),
                        "ID_TITLE");
    page.SetElementHtml(
        Escape(GetTranslatedText(byPort ? "TabPersonalOptionsPage.cpp.27" : "TabPersonalOptionsPage.cpp.30")),
        "ID_DESCRIPTION");
    std::string ports;
    std::string trunks;
    if (byPort) {
        ports = HeaderRow("ID_LEFT_TITLE_PORT", "ID_RIGHT_TITLE_PORT",
                          GetTranslatedText("IDTabPersonalOptionsPage.cpp.Ports"),
                          GetTranslatedText("IDTabPersonalOptionsPage.cpp.ServiceGroups"));
        ports += AssignmentRows(data, data.ports, "IDPort", "_PORT");
        trunks = HeaderRow("ID_LEFT_TRUNK0", "ID_RIGHT_TRUNK0", GetTranslatedText("IDTabPersonalOptionsPage.cpp.Trunks"),
                           GetTranslatedText("IDTabPersonalOptionsPage.cpp.ServiceGroups"));
        trunks += AssignmentRows(data, data.trunks, "IDTrunk", "_TRUNK");
    } else {
        ports = HeaderRow("ID_LEFT_TITLE_PORT", "ID_RIGHT_TITLE_PORT",
                          GetTranslatedText("IDTabPersonalOptionsPage.cpp.ServiceGroups"),
                          GetTranslatedText("IDTabPersonalOptionsPage.cpp.1194"));
        const std::vector<std::string> portRanges = GroupRanges(data, data.ports, "IDNewMessageTabPORTTRUNKPage02");
        const std::vector<std::string> trunkRanges = GroupRanges(data, data.trunks, "IDNewMessageTabPORTTRUNKPage03");
        for (std::size_t j = 0; j < data.groupNames.size(); ++j) {
            std::string right;
            // The line break is added after escaping, or it would show up as text. In the next
            // case one of the two is empty, so joining them yields just the other.
            if (!portRanges[j].empty() && !trunkRanges[j].empty())
                right = Escape(portRanges[j]) + "<br>" + Escape(trunkRanges[j]);
            else if (!portRanges[j].empty() || !trunkRanges[j].empty())
                right = Escape(portRanges[j] + trunkRanges[j]);
            else
                right = Escape(GetTranslatedText("IDNotAvailable"));
            // Groups with neither ports nor trunks get a row too, with the "not available" text on
            // the right.
            ports += Row(static_cast<int>(j), "_PORT", Escape(data.groupNames[j]), right);
        }
    }
    page.SetElementHtml(ports, "ID_TABLE_PORT");
    // In the group view this text is empty, because the trunk ranges already stand in the first
    // table.
    page.SetElementHtml(trunks, "ID_TABLE_TRUNK");
    return page.Document();
}

}  // namespace ports
