// The port and trunk service-group page without widgets: assignments of one
// port or trunk and of ranges, their refusals, the check of a group's
// incoming call service, and the distribution view's HTML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controls/models/html_page.h"
#include "console/editors/ports/distribution_view.h"
#include "console/editors/ports/port_trunk_page.h"
#include "console/schema/schema_text.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using namespace ports;

// These tests drive a page object that holds a working set of port and trunk groups, and read back
// either the set itself or the HTML built from it. Each page test starts from default data,
// changes it through assignment requests or directly in a group's tree, and then checks what the
// page reports. Expected wording is looked up by text key, and a key without a text fails the test
// at the lookup. The last part works on the hardware tree instead: trees are taken out per port,
// edited, and one of them is put back to chosen ports.
std::string Tx(const char* key) {
    const std::string t = schema::GetTranslatedText(key);
    EXPECT_EQ(t.find("not found"), std::string::npos) << key;
    return t;
}

class PortTrunkPage : public ::testing::Test {
protected:
    // Runs on a fresh fixture before each test. The defaults put every port in group 0 and every
    // trunk in no group, which is the state the tests' expectations start from.
    void SetUp() override {
        editorstest::InstallTexts();
        page.Working().SetDefaults();
    }
    std::string Html(int view) { return page.DistributionHtml(view); }
    CTabPORTTRUNKPage page{nullptr};
};

// Counts the occurrences of a text.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(PortTrunkPage, AssignmentsChangeExactlyTheirPortsAndTrunks) {
    struct Case {
        // The initialisers read: trunk instead of port, range instead of single number, the single
        // number, first, last, group. Port and trunk numbers are 1-based and groups 0-based, so
        // {false, true, 0, 2, 4, 1} puts ports 2 to 4, indexes 1 to 3, into group 1.
        AssignRequest request;
        std::vector<int> ports;   // 0-based ports expected in the group
        std::vector<int> trunks;  // 0-based trunks expected in the group
    } cases[] = {
        {{false, false, 5, 0, 0, 3}, {4}, {}},
        {{false, true, 0, 2, 4, 1}, {1, 2, 3}, {}},
        {{true, false, 64, 0, 0, 7}, {}, {63}},
        {{true, true, 0, 1, 3, 2}, {}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // Without this reset port 5 would still be in group 3 from the first case, and the second
        // case would fail on it.
        page.Working().SetDefaults();
        // An empty string means the request was carried out; a refusal returns its message.
        EXPECT_EQ(page.Assign(c.request), "");
        const auto g = static_cast<unsigned char>(c.request.group);
        // All ports are looked at, not just the expected ones, so a range that runs one too far is
        // noticed.
        for (int p = 0; p < kPorts; ++p) {
            const bool in = std::find(c.ports.begin(), c.ports.end(), p) != c.ports.end();
            EXPECT_EQ(page.Working().GetPortGroup(p), in ? g : 0) << "port " << p;
        }
        // The trunks are checked for port requests as well, and the ports for trunk requests, so
        // neither kind may touch the other.
        for (int t = 0; t < kTrunks; ++t) {
            const bool in = std::find(c.trunks.begin(), c.trunks.end(), t) != c.trunks.end();
            EXPECT_EQ(page.Working().GetTrunkGroup(t), in ? g : kNoGroup) << "trunk " << t;
        }
    }
}

TEST_F(PortTrunkPage, RefusedAssignmentsChangeNothing) {
    // The requests step over the limits: ports 1 to 24, trunks 1 to 64, groups 0 to 7, and a range
    // must end after it starts.
    const AssignRequest refused[] = {
        {false, false, 0, 0, 0, 1},         // port 0
        {false, false, 25, 0, 0, 1},        // port 25
        {true, false, 65, 0, 0, 1},         // trunk 65
        {false, true, 0, 5, 5, 1},          // end not after the start
        {false, true, 0, 6, 2, 1},          // end before the start
        {false, true, 0, 1, 30, 1},         // end past the ports
        {false, false, 3, 0, 0, kNoGroup},  // a port needs a group
        {false, false, 3, 0, 0, 8},         // no ninth group
    };
    for (const AssignRequest& r : refused) {
        EXPECT_NE(page.Assign(r), "") << r.single << " " << r.first << "-" << r.last << " " << r.group;
        // Checked after each refusal, so a request that fills part of its range before failing
        // shows up: 1-30 must not leave ports 1 to 24 in group 1.
        for (int p = 0; p < kPorts; ++p) EXPECT_EQ(page.Working().GetPortGroup(p), 0);
        for (int t = 0; t < kTrunks; ++t) EXPECT_EQ(page.Working().GetTrunkGroup(t), kNoGroup);
    }
    // The loop only asks for some message; this pins the text that belongs to a range whose end
    // equals its start.
    EXPECT_EQ(page.Assign({false, true, 0, 5, 5, 1}), Tx("IDMsgTabPersonalOptionsPage_cpp1"));
    // A trunk may lose its group.
    EXPECT_EQ(page.Assign({true, false, 2, 0, 0, 4}), "");
    // The trunk was put in group 4 first so that there is something to take away. The same
    // kNoGroup is refused for a port above.
    EXPECT_EQ(page.Assign({true, false, 2, 0, 0, kNoGroup}), "");
    EXPECT_EQ(page.Working().GetTrunkGroup(1), kNoGroup);
}

TEST_F(PortTrunkPage, AnInterviewOrCustomServiceWithoutItsNumberIsRefused) {
    // The pointer leads into the page's own working set, so edits to this tree are what
    // FirstInvalidGroup sees. Index 2 is also the result expected from it below.
    _ServiceGroup* group = page.Working().GetServiceGroup(2);
    ASSERT_NE(group, nullptr);
    std::string message;
    // With default data no group is at fault, which is reported as -1.
    EXPECT_EQ(page.FirstInvalidGroup(message), -1);
    CParametersTree& tree = group->tree;
    CParametersNode* incoming =
        tree.GetParameterNodeByID("IDServGroup|IDCallServ|IDCallServForNight|IDIncomingCallService");
    ASSERT_NE(incoming, nullptr);
    // SetRadioCheck takes the first option of the set and counts positions from it, starting at 0.
    CParametersNode* first = tree.GetChildItem(incoming);
    struct Case {
        int option;
        const char* value;
        const char* error;  // empty: passes
    } cases[] = {
        {2, "", "IDTabPersonalOptionsPage.cpp.Err1"},
        {2, "105", ""},
        {3, "", "IDTabPersonalOptionsPage.cpp.Err2"},
        {3, "12", ""},
        {0, "", ""},
    };
    for (const Case& c : cases) {
        // The node returned is the option now checked, and its own descriptor holds the number
        // that the check requires.
        CParametersNode* option = tree.SetRadioCheck(first, c.option);
        ASSERT_NE(option, nullptr);
        option->GetParameterDescriptor()->SetValue(c.value);
        const std::string expected = *c.error ? Tx(c.error) : "";
        EXPECT_EQ(CTabPORTTRUNKPage::ValidateServiceGroup(tree), expected) << c.option << " " << c.value;
        // The same tree is judged twice: directly by the static check, and through the page, which
        // gives the index of the first group that fails.
        EXPECT_EQ(page.FirstInvalidGroup(message), *c.error ? 2 : -1);
    }
}

TEST(Distribution, NumberRanges) {
    // Equal ends collapse to one number, so a run of one port reads "4" and not "4-4".
    EXPECT_EQ(FormatNumberRange(4, 4), "4");
    EXPECT_EQ(FormatNumberRange(1, 24), "1-24");
}

TEST_F(PortTrunkPage, DefaultDataShowsOneRunOfPortsAndOfTrunks) {
    const std::string byPort = Html(0);
    const std::string group0 = page.Working().GetServiceGroup(0)->name;
    // The number in the element id counts rows, not ports. All 24 ports share group 0, so they
    // form a single run in row 1.
    EXPECT_NE(byPort.find("<td id=\"ID_LEFT_PORT1\">" + Tx("IDPort") +
                          " 1-24</td><td width=\"50%\" id=\"ID_RIGHT_PORT1\">" + group0 + "</td>"),
              std::string::npos)
        << byPort;
    EXPECT_EQ(byPort.find("ID_LEFT_PORT2"), std::string::npos);
    EXPECT_NE(byPort.find("<td id=\"ID_LEFT_TRUNK1\">" + Tx("IDTrunk") +
                          " 1-64</td><td width=\"50%\" id=\"ID_RIGHT_TRUNK1\">" + Tx("IDNotAvailable") + "</td>"),
              std::string::npos);
    // Row 0 is the header row of the trunk table.
    EXPECT_NE(byPort.find("id=\"ID_LEFT_TRUNK0\""), std::string::npos);
    EXPECT_NE(byPort.find(Tx("IDTabPersonalOptionsPage.cpp.PortTrunkAssign")), std::string::npos);

    const std::string byGroup = Html(1);
    // The group view lists no trunk rows (its trunk table stays empty).
    EXPECT_EQ(byGroup.find("ID_LEFT_TRUNK"), std::string::npos);
    EXPECT_NE(byGroup.find("id=\"ID_RIGHT_PORT1\">" + Tx("IDNewMessageTabPORTTRUNKPage02") + "1-24</td>"),
              std::string::npos)
        << byGroup;
    // Groups 2 to 8 hold neither ports nor trunks, yet each keeps its row and shows the
    // not-available text.
    for (int j = 2; j <= 8; ++j)
        EXPECT_NE(byGroup.find("id=\"ID_RIGHT_PORT" + std::to_string(j) + "\">" + Tx("IDNotAvailable") + "</td>"),
                  std::string::npos)
            << j;
    EXPECT_EQ(byGroup.find("ID_LEFT_PORT9"), std::string::npos);
}

TEST_F(PortTrunkPage, RunsAndGroupsWithPortsAndTrunks) {
    // Taking port 4 out of group 0 splits the ports into three runs: 1-3, 4 and 5-24. Equal groups
    // on both sides of the gap are not merged in this view.
    ASSERT_EQ(page.Assign({false, false, 4, 0, 0, 1}), "");
    // The trunks split in the same way into 1-9, 10-12 and 13-64.
    ASSERT_EQ(page.Assign({true, true, 0, 10, 12, 1}), "");
    const std::string byPort = Html(0);
    EXPECT_NE(byPort.find(">" + Tx("IDPort") + " 1-3<"), std::string::npos);
    EXPECT_NE(byPort.find("ID_LEFT_PORT2\">" + Tx("IDPort") + " 4<"), std::string::npos);
    EXPECT_NE(byPort.find("ID_LEFT_PORT3\">" + Tx("IDPort") + " 5-24<"), std::string::npos);
    EXPECT_NE(byPort.find("ID_LEFT_TRUNK2\">" + Tx("IDTrunk") + " 10-12<"), std::string::npos);
    EXPECT_NE(byPort.find("ID_LEFT_TRUNK3\">" + Tx("IDTrunk") + " 13-64<"), std::string::npos);
    // Row colours alternate by index; the headers have their own.
    EXPECT_EQ(Count(byPort, "bgcolor=\"#FFEFCE\""), 2);
    EXPECT_EQ(Count(byPort, "bgcolor=\"#D9ECFF\""), 4);
    EXPECT_EQ(Count(byPort, "bgcolor=\"#F3F3F3\""), 2);

    const std::string byGroup = Html(1);
    // By group, the runs that port 4 separates come together again in one cell, joined by a comma.
    EXPECT_NE(byGroup.find("ID_RIGHT_PORT1\">" + Tx("IDNewMessageTabPORTTRUNKPage02") + "1-3, 5-24</td>"),
              std::string::npos)
        << byGroup;
    // A group with both kinds lists its ports first and its trunks after a line break.
    EXPECT_NE(byGroup.find("ID_RIGHT_PORT2\">" + Tx("IDNewMessageTabPORTTRUNKPage02") + "4<br>" +
                           Tx("IDNewMessageTabPORTTRUNKPage03") + "10-12</td>"),
              std::string::npos);
}

TEST_F(PortTrunkPage, TheViewIsTheProgramsReportPageFilledByElementId) {
    for (int view : {0, 1}) {
        ::controls::CHtmlResourceLoader page;
        // This local page hides the fixture's member of the same name. Html is a fixture method,
        // so it still reads the fixture's page.
        page.SetDocument(Html(view));
        std::size_t begin = 0, end = 0;
        ASSERT_TRUE(page.FindElementById("ID_TITLE", &begin, &end)) << view;
        // The two offsets enclose the element's content, with end one past its last character.
        EXPECT_EQ(page.Document().substr(begin, end - begin),
                  Tx(view == 0 ? "IDTabPersonalOptionsPage.cpp.PortTrunkAssign"
                               : "IDTabPersonalOptionsPage.cpp.ServiceGroupAssign"));
        ASSERT_TRUE(page.FindElementById("ID_DESCRIPTION", &begin, &end));
        EXPECT_FALSE(page.Document().substr(begin, end - begin).empty());
        // The page's percent signs are expanded; the trunk table is filled
        // only in the port view.
        EXPECT_EQ(page.Document().find("%%"), std::string::npos);
        EXPECT_NE(page.Document().find("width=\"100%\""), std::string::npos);
        ASSERT_TRUE(page.FindElementById("ID_TABLE_TRUNK", &begin, &end));
        EXPECT_EQ(page.Document().substr(begin, end - begin).find("ID_LEFT_TRUNK0") != std::string::npos, view == 0);
    }
}

TEST_F(PortTrunkPage, UnitDataOutsideTheGroupsAndMarkupInNames) {
    // Filling the data by hand allows port groups that Assign would refuse, such as none at all or
    // number 9.
    DistributionData data = DistributionDataOf(page.Working());
    data.ports[0] = kNoGroup;
    data.ports[1] = 9;  // no such group
    data.groupNames[0] = "<b>Sales & Co</b>";
    const std::string byPort = BuildDistributionHtml(data, 0);
    EXPECT_NE(byPort.find("ID_RIGHT_PORT1\">" + Tx("IDNotAvailable") + "<"), std::string::npos);
    // A group number outside the list gives an empty cell, unlike kNoGroup, which has a text of
    // its own.
    EXPECT_NE(byPort.find("ID_RIGHT_PORT2\"></td>"), std::string::npos);
    EXPECT_NE(byPort.find("&lt;b&gt;Sales &amp; Co&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(byPort.find("<b>Sales"), std::string::npos);
    const std::string byGroup = BuildDistributionHtml(data, 1);
    // Ports 1 and 2 have left group 0, so its range now starts at 3.
    EXPECT_NE(byGroup.find("ID_RIGHT_PORT1\">" + Tx("IDNewMessageTabPORTTRUNKPage02") + "3-24<"), std::string::npos);
}

}  // namespace

#include "console/editors/ports/ports_edit.h"
#include "console/schema/hardware_trees.h"

namespace {

constexpr const char* kGain = "IDPortGainForInputSignal";

// Looks only at the direct children of the port and takes the first one with id 531. The fallback
// text keeps a missing parameter apart from an empty value.
std::string GainOf(const CParametersTree& tree, const CParametersNode* port) {
    for (const CParametersNode* n = tree.GetChildItem(port); n; n = tree.GetNextSiblingItem(n))
        if (n->GetParameterDescriptor()->GetID() == 531) return n->GetParameterDescriptor()->GetValueAsString().str();
    return "<missing>";
}

std::vector<std::string> Gains(const CParametersTree& hardware) {
    std::vector<std::string> out;
    // The ports are siblings, so starting at the first one and following the chain gives one gain
    // per port, in port order.
    for (const CParametersNode* p = hardware.GetParameterNodeByID(ports::kFirstPortPath); p;
         p = hardware.GetNextSiblingItem(p))
        out.push_back(GainOf(hardware, p));
    return out;
}

class PortsEdit : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

TEST_F(PortsEdit, ChosenPortsTakeTheShownTreeAndTheOthersKeepTheirValues) {
    CPortParametersTree hardware;
    std::vector<std::unique_ptr<CParametersTree>> trees = ports::TakePortTrees(hardware);
    ASSERT_EQ(trees.size(), 24u);
    const std::vector<std::string> before = Gains(hardware);
    // Taking the trees leaves the hardware tree readable, with all its ports in place.
    ASSERT_EQ(before.size(), 24u);
    // Port 3's gain edited and shown at OK, ports 3, 8 and 12 chosen; port
    // 20 edited on its own and not chosen: it keeps its value.
    auto setGain = [](CParametersTree& t, const char* value) {
        // If the path finds nothing, the children of the root are searched for id 531, the same id
        // GainOf reads.
        CParameterDescriptor* d = t.GetParameterDescriptorByID((std::string("IDPortParams") + "|" + kGain).c_str());
        if (!d)
            for (CParametersNode* n = t.GetChildItem(t.GetRootItem()); n; n = t.GetNextSiblingItem(n))
                if (n->GetParameterDescriptor()->GetID() == 531) d = n->GetParameterDescriptor();
        // A failed ASSERT leaves only this lambda; the test itself goes on.
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->SetValue(value));
    };
    setGain(*trees[2], "1");
    setGain(*trees[19], "-5");
    bool ok = false;
    // Only the shown tree is handed over, with 0-based port indexes, so the edit made in trees[19]
    // has no way into the hardware tree.
    const std::vector<int> changed = ports::PutPortTrees(hardware, *trees[2], {2, 7, 11}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(changed, (std::vector<int>{2, 7, 11}));
    const std::vector<std::string> after = Gains(hardware);
    for (int p = 0; p < 24; ++p) {
        // Null stands for a port that was not chosen and must still have its earlier gain.
        const char* expected = (p == 2 || p == 7 || p == 11) ? "1" : nullptr;
        EXPECT_EQ(after[p], expected ? expected : before[p]) << "port " << p + 1;
    }
}

}  // namespace
