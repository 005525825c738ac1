// Reading and writing the table groups of a full unit over loopback: every
// group read into the models, one value per group changed and applied, and
// the unit read back holding exactly that change; writes the unit refuses
// midway; tables too short for their image.
#include "console/tables/cos_parameters.h"
#include "console/document/table_groups.h"

#include "core/codec/grouplist.h"
#include "tests/console/document/support.h"
#include "tests/support/simulator_fixture.h"

#include "console/document/raduraddoc.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/node_table.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/shell/headless_progress.h"
#include "console/common/messages.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "core/codec/mailbox.h"
#include "core/codec/admin.h"
#include "core/foundation/bcd.h"
#include "core/engines/utility.h"
#include "core/transport/transportengine.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_groups.h"
#include "tools/unitsim/handlers_maintenance.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace doctest {
namespace {

using namespace radurad;
using unitsim::Bytes;

// The fixture hands this to its base class, so the simulated unit has layout 10 from construction
// on. The plain offsets in the tests, such as 6896 + 23 * 28, and the layout lookups with 10 hold
// for this layout alone; another value here would move the bytes under them.
unitsim::Config Layout10() {
    unitsim::Config c;
    c.layout = 10;  // an administration table of 8192 bytes
    return c;
}

// The routing-entry trees the ports area builds at start-up.
void BuildRouteTemplate(CParametersTree& tree) {
    // The trees passed in are globals that outlive a single test, and SetUp builds them for each
    // one, so the build starts from an empty tree.
    tree.DeleteAllItems();
    // The first argument of a row is the index of its parent within this vector, -1 for the root.
    // Rows therefore have to stay in the order in which they are pushed, with a parent ahead of
    // its children.
    std::vector<schema::NodeDef> rows = {schema::Group(-1, 1, "Entry"), schema::TextNode(0, 2, "Number", ""),
                                         schema::TextNode(0, 3, "Description", "", 20)};
    for (int g = 0; g < 4; ++g) {
        // The index the next push_back will get, so it has to be taken before the Transfer row
        // goes in. Three rows stand ahead of the loop and each pass adds five, which puts the four
        // groups at 3, 8, 13 and 18.
        const int group = static_cast<int>(rows.size());
        rows.push_back(schema::Group(0, 10 + g, "Transfer"));
        // The ids 20 to 23 repeat under each of the four groups; what tells the options apart is
        // the parent, whose id runs from 10 to 13.
        rows.push_back(schema::Group(group, 20, "None").WithEditor(schema::Editor::kOptionFirst).State(1));
        for (int o = 1; o < 4; ++o) rows.push_back(schema::TextNode(group, 20 + o, "Option", "").WithEditor(0x5));
    }
    schema::BuildNodes(tree, rows);
}

// The unit tables of every group (id, and the key word of a whole table).
constexpr uint32_t kTables[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15};

// Runs a document against the simulated unit over loopback, with the windows replaced by
// recorders. What the document and its workers send to the frame window lands in codes, shown and
// lineWindow, and the tests steer the answers through retryAnswer and messageAnswer. The unit's
// side is checked through sim, maintenance and writes, so a test can compare what the document
// believes with what the unit really holds. sim, core, params and tcp come from the base class.
class console_document_Groups : public coretest::SimulatorCoreTest {
protected:
    console_document_Groups() : SimulatorCoreTest("/tmp/console_groups_registry", Layout10()) {}

    void SetUp() override {
        // The tables and the command handlers are in place before the base SetUp runs; core is
        // used only after it.
        ASSERT_TRUE(unitsim::LoadRealisticUnit(sim, 10));
        maintenance = unitsim::installMaintenanceHandlers(sim);
        writes = unitsim::installGroupHandlers(sim);
        SimulatorCoreTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would go on and use a core that may not be there.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartTextEngine());
        BuildRouteTemplate(g_CallerIdRouteTemplate);
        BuildRouteTemplate(g_DidRouteTemplate);
        BuildRouteTemplate(g_PinRouteTemplate);
        transport = core->GetTransportEngine();
        ASSERT_TRUE(transport);
        // The fixture holds this engine until TearDown. The frame handler below lends it out on
        // request, which is why it must exist before a document connects.
        utility = SPtr<CUtilityEngine>::Adopt(new CUtilityEngine());
        utility->SetOstrell(core.get());
        params.block = &tcp;
        // This handler plays the main window. It records what arrives, and its return value is the
        // answer the sender gets, so a case that wants another answer has to return before the
        // last line.
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t) -> intptr_t {
            if (msg == frame_msg::kConnectProgress) codes.push_back(static_cast<int>(w));
            if (msg == frame_msg::kShowMessage) {
                shown.push_back(reinterpret_cast<const char*>(w));
                return messageAnswer;
            }
            // The line requests of the tests name ui.Frame() as their window, so their completion
            // messages arrive here and not in a dialog. Message and first parameter are kept
            // together for the comparisons.
            if (msg == line_msg::kStatusRead || msg == line_msg::kLinesOnlineDone || msg == line_msg::kLinesOfflineDone)
                lineWindow.push_back({msg, w});
            // Counted as well as answered: the tests check that a refusal leads to one question
            // and no second one, whatever the retry brings.
            if (msg == line_msg::kAskRetryMode) {
                ++retryAsked;
                return retryAnswer;
            }
            if (msg == frame_msg::kGetCoreObject && w == 1) {
                // The utility engine, lent with a reference of its own.
                utility->AddRef();
                return reinterpret_cast<intptr_t>(utility.get());
            }
            // Messages that were only recorded, such as connect progress and the line completions,
            // end here with 1 too.
            return 1;
        });
    }

    // Undoes SetUp from the outside in: the connection is closed while the engines still exist,
    // the fixture's references go next, and the base class comes last because the transport was
    // obtained from its core. The null check covers a SetUp that stopped before the transport was
    // set.
    void TearDown() override {
        if (transport) transport->Disconnect(0);
        utility.Reset();
        transport.Reset();
        ClearRouteTemplates();
        SimulatorCoreTest::TearDown();
    }

    // Builds the services a document works with, all tied to this fixture. The lambdas capture
    // this, so a document made from them must not outlive the test. keepLinesOnline is copied at
    // the moment of the call; changing it later does not reach a document already made.
    DocumentServices Services() {
        DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.messageBox = &boxes;
        s.keepLinesOnline = keepLinesOnline;
        s.transport = [this] { return transport; };
        s.decodeAdministration = DecodeWithSystemSchema;
        s.makeProgressView = [this](bool) { return std::make_unique<HeadlessProgressView>(ui); };
        // With no view set the answer is false, which the document takes as no active view; see
        // the mailbox summary queries.
        s.activeView = [this](CMailboxList*& page) { return view ? view(page) : false; };
        return s;
    }
    // The window layer's active view (empty: none).
    std::function<bool(CMailboxList*&)> view;

    // Makes a document and connects it, and comes back when the outcome is known. It returns a
    // value, and ASSERT macros need a void function, so a failed connection is reported with
    // EXPECT and the caller still gets the document.
    std::unique_ptr<CRaduradDoc> Connected() {
        auto doc = std::make_unique<CRaduradDoc>(Services());
        // Codes of an earlier connection in the same test would satisfy the wait below at once.
        codes.clear();
        // Connect takes ownership of these parameters, so they are made on the heap, and the next
        // line gives them a connection block of their own in place of the fixture's tcp member.
        ConnectParamsPtr p(new _VMConnectParams(params));
        p->block = new _VMTCPIPConnectParams(tcp);
        doc->Connect(std::move(p), &ui.Frame());
        // Code 2 ends the wait as well as code 1. It then fails the expectation that follows
        // straight away, without first running out the ten seconds.
        EXPECT_TRUE(ui.PumpUntil([&] { return !codes.empty() && (codes.back() == 1 || codes.back() == 2); }, 10000));
        EXPECT_EQ(codes.back(), 1);
        return doc;
    }

    // Reads the four groups that need a transfer from the unit. The others are served without one,
    // as the test of the groups without tables shows. A failed ASSERT leaves only this helper, so
    // the calling test carries on after it.
    void ReadAll(CRaduradDoc& doc) {
        for (int g : {group::kMailboxes, group::kClassesOfService, group::kServiceSettings, group::kSystemParameters})
            ASSERT_TRUE(doc.EnsureGroupRead(g)) << "group " << g << ": " << (shown.empty() ? "" : shown.back());
    }

    std::map<uint32_t, Bytes> UnitTables() {
        std::map<uint32_t, Bytes> out;
        // A table the unit does not have is entered as empty bytes. So at() finds an entry for
        // each id in kTables, and a table that disappears between two snapshots shows as a
        // difference.
        for (uint32_t id : kTables) out[id] = sim.table(id).value_or(Bytes{});
        return out;
    }

    // The worker's text arrives once the progress window is gone.
    void WaitShown() {
        // The result of the wait is left unused: after five seconds without a text, shown is still
        // empty and the caller's check of its size fails. Callers clear shown before the
        // operation, since an older text would end the wait at once.
        ui.PumpUntil([&] { return !shown.empty(); }, 5000);
    }

    // Asks the simulated unit itself and not the document, so it also notices a line that the
    // document believes to be back but the unit still holds off line.
    bool AllLinesOnline() {
        return maintenance->with([](unitsim::MaintenanceState& st) {
            for (bool off : st.offline)
                if (off) return false;
            return true;
        });
    }

    // Marks every part of every group changed and applies them all.
    void WriteEverything(CRaduradDoc& doc) {
        // Groups 3 and 4 keep one bit for each of their parts, so all of those are set; the
        // remaining groups have the single value 1. Every group is marked before the first write
        // starts.
        for (int g = 0; g < group::kCount; ++g) doc.SetGroupDirty(g, g == 3 ? dirty3::kAll : g == 4 ? dirty4::kAll : 1);
        for (int g = 0; g < group::kCount; ++g)
            ASSERT_EQ(doc.WriteChangedGroup(g), 1) << "group " << g << ": " << (shown.empty() ? "" : shown.back());
    }

    // The documents made next leave the lines on line for mailbox writes.
    bool keepLinesOnline = false;
    // Stands for the window thread: messages posted to its frame are handled while the test pumps,
    // so a test that waits for a message without pumping would not see it.
    UiQueue ui;
    // Takes the boxes the document opens itself through its messageBox service. Texts that workers
    // send as frame messages go to shown instead, so a test has to look in the place that fits who
    // reports.
    RecordingBoxes boxes;
    std::shared_ptr<unitsim::Maintenance> maintenance;
    // Can refuse the n-th write: refuseAtRecord(4) lets three through, and 0 lifts the refusal.
    // The tests rely on the count starting again with that call, as with writesSeen() being 2
    // after the retry of a mailbox write.
    std::shared_ptr<unitsim::GroupWrites> writes;
    SPtr<CTransportEngine> transport;
    SPtr<CUtilityEngine> utility;
    std::vector<int> codes;
    std::vector<std::string> shown;
    std::vector<std::pair<uint32_t, uintptr_t>> lineWindow;
    // What the window replies when a line command was refused: -1 gives up, 1 asks for another try
    // with mode 1.
    intptr_t retryAnswer = -1;
    intptr_t messageAnswer = 1;  // the answer to a worker's box (1: OK)
    int retryAsked = 0;
};

// Reads a value by its path for comparing. The marker text keeps a path that leads nowhere apart
// from a node whose value is an empty string.
std::string Value(CParametersTree& tree, const char* path) {
    CSTR::CString out;
    return tree.GetValueAsStringByID(path, out) ? out.str() : "<missing>";
}

// Byte ranges [first, last) of a table.
struct Range {
    size_t first, last;
};

// The offsets where two tables differ, as ranges of adjacent bytes.
std::vector<Range> Differences(const Bytes& a, const Bytes& b) {
    // Neighbouring differences are joined into one range. For {1, 2, 3, 4} against {1, 9, 9, 4,
    // 5}, offset 1 opens {1, 2}, offset 2 stretches it to {1, 3}, offset 3 is equal, and offset 4
    // lies past the end of the first table and opens {4, 5}.
    std::vector<Range> out;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes that only the longer table has count as different. The two length tests come
        // first, so neither table is read beyond its end.
        const bool differ = i >= a.size() || i >= b.size() || a[i] != b[i];
        if (!differ) continue;
        // A range whose end is the current offset touches it, so it grows by one; after a gap of
        // at least one equal byte a new range starts.
        if (!out.empty() && out.back().last == i)
            ++out.back().last;
        else
            out.push_back({i, i + 1});
    }
    return out;
}

// True when the range lies wholly inside one of the allowed ranges. Two allowed ranges that meet
// are not joined: with {2, 52} and {52, 60} allowed, a change over {50, 54} is turned down.
bool Within(const Range& r, const std::vector<Range>& allowed) {
    for (const Range& a : allowed)
        if (r.first >= a.first && r.last <= a.last) return true;
    return false;
}

// The paths below name the ids from the top of a tree down to the node, parted by a bar. A lookup
// with a wrong step finds nothing, which Value() reports as missing.
constexpr const char* kNightOperator2Mailbox =
    "IDAutAttendant|IDOperatorService|IDOperatorServNight|IDOperatorServNo2|IDOperatorMailboxNo";
constexpr const char* kCovering = "IDMailboxParam|IDMbxCoveringExt";
constexpr const char* kPortGain = "IDEditAllPorts|IDPortParams_24|IDPortGainForInputSignal";
constexpr const char* kLoginFailures = "IDAdmin|IDAdministratorLoginFailure";
// This is the id of a node and not a length. NodeOfId looks for it in the system parameters' main
// tree.
constexpr int32_t kMaxExtensionLength = 373;

// Searches a node, everything below it and then its following siblings, depth first, and returns
// the first node with the id. Starting from the root item covers the whole tree. A null start, as
// for a node without children, ends the recursion with nullptr.
CParametersNode* NodeOfId(CParametersTree& tree, CParametersNode* node, int32_t id) {
    for (; node; node = tree.GetNextSiblingItem(node)) {
        // A node may come without a descriptor. It cannot match then, but the nodes below it are
        // still searched.
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        if (d && d->GetID() == id) return node;
        if (CParametersNode* below = NodeOfId(tree, tree.GetChildItem(node), id)) return below;
    }
    return nullptr;
}

TEST_F(console_document_Groups, EveryGroupIsReadChangedAppliedAndReadBackWithExactlyThatChange) {
    // A first pass writes everything unchanged: the unit then holds its
    // tables in the form the console writes them.
    {
        auto doc = Connected();
        ReadAll(*doc);
        WriteEverything(*doc);
        transport->Disconnect(1);
    }
    const std::map<uint32_t, Bytes> before = UnitTables();
    // The first byte of the second port record in the administration table. The test edits it in
    // the document's own table bytes, since this group is changed there and not through a tree.
    const size_t port1Group = kPortTrunkRecords[1].offset;
    const uint8_t oldPortGroup = before.at(0)[port1Group];

    auto doc = Connected();
    ReadAll(*doc);
    CTableGroups& groups = doc->Groups();
    ASSERT_EQ(groups.Mailboxes().GetCount(), unitsim::kRealisticMailboxCount);
    ASSERT_EQ(groups.ClassesOfService().GetCount(), costable::kClasses);
    CCallRouting& routing = groups.ServiceSettings().GetCallRouting();
    EXPECT_EQ(routing.GetEntryCount(0), 2);
    EXPECT_EQ(routing.GetEntryCount(1), 1);
    EXPECT_EQ(routing.GetEntryCount(2), 1);
    EXPECT_TRUE(doc->SystemGroupsDecoded());
    // The document keeps this section as the bytes it read, so it has to equal table 5 exactly.
    EXPECT_EQ(Bytes(doc->Section(imagefile::kCustomServices).begin(), doc->Section(imagefile::kCustomServices).end()),
              before.at(5));

    // One value per group.
    {
        CMailboxRef box = groups.Mailboxes().GetAt(3);
        ASSERT_FALSE(box.IsNull());
        ASSERT_TRUE(box.GetParams()->tree[0].GetParameterDescriptorByID(kCovering)->SetValue("150"));
        // The mailbox write picks its records by this mark. Marking the group dirty below is
        // needed as well, but on its own it sends no mailbox.
        box.GetParams()->changed = 1;
    }
    doc->MarkGroupDirty(group::kMailboxes);
    // Trees are counted from 0, so 9 is class of service 10, whose 64-byte record covers the
    // offsets 576 to 639 of table 2.
    ASSERT_TRUE(groups.ClassesOfService().GetTree(9)->GetParameterDescriptorByID("IDCOS|IDCOSName")->SetValue("Sales"));
    doc->MarkGroupDirty(group::kClassesOfService);
    // The new value differs from the old one whatever the unit held: 2 becomes 3, and anything
    // else becomes 2. Without that, an apply that writes nothing could pass.
    doc->AdminTable()[port1Group] = static_cast<uint8_t>(oldPortGroup == 2 ? 3 : 2);
    doc->MarkGroupDirty(group::kPortTrunkServices);
    ASSERT_TRUE(groups.ServiceSettings().GetTree().GetParameterDescriptorByID(kNightOperator2Mailbox)->SetValue("105"));
    // For this group a part is named, so only the service tree is due for writing and the routing,
    // holiday and custom service parts stay untouched.
    doc->MarkGroupDirty(group::kServiceSettings, dirty3::kServiceTree);
    CParametersNode* length = NodeOfId(doc->Sets().System()->GetMainTree(),
                                       doc->Sets().System()->GetMainTree().GetRootItem(), kMaxExtensionLength);
    ASSERT_NE(length, nullptr);
    const std::string oldLength = length->GetParameterDescriptor()->GetValueAsString().str();
    // Here too the new value is chosen against the old one, so the edit is a real change: 4 turns
    // into 5, any other length into 4.
    ASSERT_TRUE(length->GetParameterDescriptor()->SetValue(oldLength == "4" ? "5" : "4"));
    doc->MarkGroupDirty(group::kSystemParameters, dirty4::kSystemKeys);
    ASSERT_TRUE(doc->Sets().Hardware()->GetParameterDescriptorByID(kPortGain)->SetValue(2));
    doc->MarkGroupDirty(group::kHardware);
    ASSERT_TRUE(doc->Sets().Security()->GetTree().GetParameterDescriptorByID(kLoginFailures)->SetValue("5"));
    doc->MarkGroupDirty(group::kSecurity);

    sim.clearTranscript();
    // All groups are applied in turn, the unused one included; a group with nothing marked also
    // answers 1. After success no dirty bit may be left, or the next apply would send the same
    // parts again.
    for (int g = 0; g < group::kCount; ++g) {
        ASSERT_EQ(doc->WriteChangedGroup(g), 1) << "group " << g << ": " << (shown.empty() ? "" : shown.back());
        EXPECT_EQ(doc->GroupDirty(g), 0u) << g;
    }
    EXPECT_TRUE(AllLinesOnline());

    // The unit holds exactly those changes.
    const std::map<uint32_t, Bytes> after = UnitTables();
    // These are the tables of kTables without 0, 1 and 2, the three that the edits reach.
    for (uint32_t id : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 14u, 15u}) EXPECT_EQ(after.at(id), before.at(id)) << "table " << id;
    // Mailbox 104 (the fourth) alone.
    const size_t record = imagefile::kMailboxRecordSize;
    for (const Range& r : Differences(before.at(1), after.at(1)))
        EXPECT_TRUE(Within(r, {{3 * record, 4 * record}})) << "mailbox table " << r.first;
    // The loop above also passes when there is no difference at all, so this line is what proves
    // that the edit reached the unit.
    EXPECT_FALSE(Differences(before.at(1), after.at(1)).empty());
    // Class of service 10 alone.
    for (const Range& r : Differences(before.at(2), after.at(2)))
        EXPECT_TRUE(Within(r, {{9 * 64, 10 * 64}})) << "classes of service " << r.first;
    EXPECT_FALSE(Differences(before.at(2), after.at(2)).empty());
    // The administration table: the port's group, the service records, the
    // system records, port 24's line parameters, the security records.
    std::vector<Range> allowed = {{port1Group, port1Group + 1}, {6896 + 23 * 28, 6896 + 24 * 28}, {2, 52}};
    // The list of allowed places is wide, as it takes in every service and system record. It
    // proves that nothing outside them moved; the narrower list further down proves that the
    // intended places did.
    for (const AdminRecord& r : kServiceRecords) allowed.push_back({r.offset, r.offset + r.size});
    for (const AdminRecord& r : kSystemRecords) allowed.push_back({r.offset, r.offset + r.size});
    const std::vector<Range> adminChanges = Differences(before.at(0), after.at(0));
    for (const Range& r : adminChanges) EXPECT_TRUE(Within(r, allowed)) << "administration table " << r.first;
    // Each entry must contain at least one change. Port 24's record starts at 6896 + 23 * 28 =
    // 7540 and ends before 7568. The range {2, 52} is 50 bytes long, as much as the two security
    // records of 36 and 14 bytes together.
    for (const Range& expected : {Range{port1Group, port1Group + 1}, Range{6896 + 23 * 28, 6896 + 24 * 28},
                                  Range{2, 52}, Range{1676, 1676 + 263}})
        EXPECT_TRUE(std::any_of(adminChanges.begin(), adminChanges.end(),
                                [&](const Range& r) { return r.first >= expected.first && r.last <= expected.last; }))
            << "no change in " << expected.first;
    transport->Disconnect(1);
    // The first document is gone before the next one connects, so the values checked below can
    // only come from the unit.
    doc.reset();

    // A new document reads the unit back with the new values.
    auto again = Connected();
    ReadAll(*again);
    {
        CMailboxRef box = again->Groups().Mailboxes().GetAt(3);
        ASSERT_FALSE(box.IsNull());
        EXPECT_EQ(Value(box.GetParams()->tree[0], kCovering), "150");
    }
    EXPECT_EQ(Value(*again->Groups().ClassesOfService().GetTree(9), "IDCOS|IDCOSName"), "Sales");
    EXPECT_EQ(Value(again->Groups().ServiceSettings().GetTree(), kNightOperator2Mailbox), "105");
    CParametersNode* reread = NodeOfId(again->Sets().System()->GetMainTree(),
                                       again->Sets().System()->GetMainTree().GetRootItem(), kMaxExtensionLength);
    ASSERT_NE(reread, nullptr);
    // Compared with the old length and not with a fixed one, because the edit chose 4 or 5
    // depending on what was there.
    EXPECT_NE(reread->GetParameterDescriptor()->GetValueAsString().str(), oldLength);
    EXPECT_EQ(again->AdminTable()[port1Group], oldPortGroup == 2 ? 3 : 2);
    EXPECT_EQ(Value(again->Sets().Security()->GetTree(), kLoginFailures), "5");
    EXPECT_EQ(Value(*again->Sets().Hardware(), kPortGain), "2");
}

// Mailboxes in the form a new unit stores them (unused bytes 0xFF, no
// key-pad names), the two manager mailboxes among them, every mailbox handed
// out as the pages do: one edit of each field kind, applied, changes that
// field alone on the unit, and every other record, the managers' too, reads
// back byte for byte as before.
TEST_F(console_document_Groups, AppliedMailboxEditsChangeOnlyTheirFieldOnTheUnit) {
    constexpr int kLayout = 10;
    // The two managers come first, then the ordinary mailboxes 200 to 203, one for each kind of
    // edit below.
    std::vector<Bytes> raw = {unitsim::NewUnitMailbox(kLayout, "998", "Message", "Manager"),
                              unitsim::NewUnitMailbox(kLayout, "999", "System", "Manager")};
    for (int n = 200; n < 204; ++n) raw.push_back(unitsim::NewUnitMailbox(kLayout, std::to_string(n), "Raw", "Box"));
    // Loads the unit a second time, in place of the one SetUp loaded, now with these raw
    // mailboxes. This has to happen before the document connects and reads.
    ASSERT_TRUE(unitsim::LoadRealisticUnit(sim, kLayout, unitsim::kMailboxCapacity, raw));
    Bytes admin = sim.table(0).value_or(Bytes{});
    // The last byte written below is 6776: three BCD bytes from 6771 and three from 6774. The
    // check keeps those writes inside the table.
    ASSERT_GT(admin.size(), 6777u);
    StringToBCD(admin.data() + 6771, "998", 3);
    StringToBCD(admin.data() + 6774, "999", 3);
    sim.setTable(0, admin);

    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(kLayout);
    const size_t size = imagefile::kMailboxRecordSize;
    // Finds a mailbox record by its number and not by its place, so a write that moved records
    // would not be taken for a change of their contents. A number that is not there gives empty
    // bytes, and comparing with those reports the whole record as changed. A remainder shorter
    // than a record is passed over.
    auto recordOf = [&](const Bytes& table, const std::string& number) -> Bytes {
        for (size_t off = 0; off + size <= table.size(); off += size) {
            char digits[8] = {};
            BCDToString(digits, table.data() + off + at.number, at.numberWidth);
            if (number == digits) return Bytes(table.begin() + static_cast<long>(off), table.begin() + static_cast<long>(off + size));
        }
        return {};
    };
    const Bytes before = sim.table(1).value_or(Bytes{});

    auto doc = Connected();
    ReadAll(*doc);
    CMailboxList& list = doc->Groups().Mailboxes();
    // Each mailbox is handed out twice, the second time while the first reference is still held,
    // although only four are edited. Handing one out must not by itself alter what is written
    // later.
    for (int i = 0; i < list.GetCount(); ++i) {
        CMailboxRef ref = list.GetAt(i);
        ASSERT_FALSE(ref.IsNull());
        CMailboxRef again = list.GetAt(i);
    }
    // One edit: the mailbox it applies to, the change made in its tree, and the ranges within the
    // record that may differ afterwards.
    struct Edit {
        const char* number;
        std::function<void(CParametersTree&)> edit;
        std::vector<Range> field;
    };
    // Returns the edit as a function to be run later. It keeps the two pointers by value, which is
    // enough because the callers pass string literals.
    auto set = [](const char* path, const char* value) {
        return [=](CParametersTree& t) { ASSERT_TRUE(t.GetParameterDescriptorByID(path)->SetValue(value)); };
    };
    // Turns a start and a length into a half-open range, so span(5, 4) gives {5, 9}.
    const auto span = [](int from, int length) {
        return Range{static_cast<size_t>(from), static_cast<size_t>(from + length)};
    };
    // The first name may touch two places: its own 20 bytes and the two bytes of its key-pad form,
    // which a new unit leaves without a name. The other three edits have a single field each.
    const Edit edits[] = {
        {"200", set("IDMailboxParam|IDMailboxFName", "Zoe"), {span(at.firstName, 20), span(at.dtmfFirst, 2)}},
        {"201", set("IDMailboxParam|IDMailboxExt", "345"), {span(at.extension, 4)}},
        {"202", set("IDMailboxParam|IDMailboxCOS", "7"), {span(at.cos, 1)}},
        {"203", [](CParametersTree& t) { ASSERT_TRUE(mailboxes::SetMailboxPassword(t, "4321")); },
         {span(at.password, 8)}},
    };
    for (const Edit& e : edits) {
        // The mailbox is looked up by number, since the list need not keep the order in which the
        // raw records were loaded.
        CMailboxRef ref = list.GetAt(list.FindByNumber(e.number));
        ASSERT_FALSE(ref.IsNull()) << e.number;
        e.edit(ref.GetParams()->tree[0]);
        ref.GetParams()->changed = 1;
    }
    doc->MarkGroupDirty(group::kMailboxes);
    ASSERT_EQ(doc->WriteChangedGroup(group::kMailboxes), 1) << (shown.empty() ? "" : shown.back());
    transport->Disconnect(1);

    const Bytes after = sim.table(1).value_or(Bytes{});
    ASSERT_EQ(after.size(), before.size());
    // Walks the records as they were before the write and fetches the partner from the table
    // afterwards by number. The managers are visited too and fall under the mailboxes without an
    // edit.
    for (size_t off = 0; off < before.size(); off += size) {
        char digits[8] = {};
        BCDToString(digits, before.data() + off + at.number, at.numberWidth);
        const std::string number = digits;
        const Bytes was = recordOf(before, number), now = recordOf(after, number);
        const auto edit = std::find_if(std::begin(edits), std::end(edits),
                                       [&](const Edit& e) { return number == e.number; });
        const std::vector<Range> changes = Differences(was, now);
        // For a mailbox without an edit a single changed byte is a failure. The message reads
        // changes.front(), which is fine because it is only put together when the check fails and
        // the list has an entry.
        if (edit == std::end(edits)) {
            EXPECT_TRUE(changes.empty()) << "mailbox " << number << " changed at " << changes.front().first;
            continue;
        }
        // Staying inside the field is not enough, as an edit that was lost would do so too; there
        // has to be a change.
        EXPECT_FALSE(changes.empty()) << "mailbox " << number;
        for (const Range& r : changes)
            EXPECT_TRUE(Within(r, edit->field)) << "mailbox " << number << " changed at " << r.first << "-" << r.last;
    }
}


// The first day operator's extension is the unit's before the service
// settings are read (as the administration table holds it), the same once
// they are, and then follows an edit of the settings read.
TEST_F(console_document_Groups, TheOperatorQueryDoesNotDependOnTheServiceSettingsBeingRead) {
    constexpr const char* kDayOperator =
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt";
    unitsim::Bytes admin = sim.table(0).value_or(unitsim::Bytes{});
    // The day block of the operator service: its switch, then operator 1's extension (4 BCD bytes).
    const size_t at = vpcodec::AdmiLayoutFor(10).automatedAttendant + 4 + 1;
    // The number goes into the bytes at to at + 3, so the table has to be longer than at + 4
    // before it is touched.
    ASSERT_GT(admin.size(), at + 4);
    StringToBCD(admin.data() + at, "4711", 4);
    sim.setTable(0, admin);
    auto doc = Connected();
    // ReadAll is left out on purpose. This check makes sure the next answer comes from the
    // administration table and not from the service settings' tree.
    ASSERT_FALSE(doc->GroupRead(group::kServiceSettings));
    EXPECT_EQ(doc->GetOperatorServiceDay(), "4711");
    ASSERT_TRUE(doc->EnsureGroupRead(group::kServiceSettings));
    EXPECT_EQ(doc->GetOperatorServiceDay(), "4711");
    // Once the group is read, the tree is what counts: the edit shows in the answer without any
    // apply.
    ASSERT_TRUE(doc->Groups().ServiceSettings().GetTree().GetParameterDescriptorByID(kDayOperator)->SetValue("4712"));
    EXPECT_EQ(doc->GetOperatorServiceDay(), "4712");
}

// The mailbox queries look a mailbox up by its number as text; the operator
// query reads the service settings' tree.
TEST_F(console_document_Groups, MailboxAndOperatorQueriesAnswerFromTheDocument) {
    auto doc = Connected();
    ReadAll(*doc);
    CMailboxList& list = doc->Groups().Mailboxes();
    ASSERT_GT(list.GetCount(), 1);
    const int index = 1;
    const std::string number = list.GetFieldText(index, CMailboxList::kNumber);
    CMailboxRef ref = list.GetAt(index);
    ASSERT_FALSE(ref.IsNull());
    CParametersTree& tree = ref.GetParams()->tree[0];
    // The edits are neither marked as changed nor applied. The queries below have to answer from
    // the mailbox's live tree.
    ASSERT_TRUE(tree.GetParameterDescriptorByID("IDMailboxParam|IDMailboxFName")->SetValue("Zoe"));
    ASSERT_TRUE(tree.GetParameterDescriptorByID("IDMailboxParam|IDMailboxLName")->SetValue("Hart"));
    ASSERT_TRUE(tree.GetParameterDescriptorByID("IDMailboxParam|IDMailboxCOS")->SetValue("7"));

    // The filler texts would show if the call returned success without setting its outputs.
    std::string first = "x", last = "x";
    ASSERT_TRUE(doc->GetMailboxNames(number, first, last));
    EXPECT_EQ(first, "Zoe");
    EXPECT_EQ(last, "Hart");
    int32_t cos = -1;
    ASSERT_TRUE(doc->GetMailboxField(number, cos));
    EXPECT_EQ(cos, 7);
    EXPECT_FALSE(doc->GetMailboxNames("abc", first, last));
    EXPECT_FALSE(doc->GetMailboxField("abc", cos));
    EXPECT_EQ(first, "Zoe") << "a mailbox not found leaves the texts";

    CSTR::CString day;
    ASSERT_TRUE(doc->Groups().ServiceSettings().GetTree().GetValueAsStringByID(
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt", day));
    EXPECT_FALSE(std::string(day.c_str()).empty());
    EXPECT_EQ(doc->GetOperatorServiceDay(), day.c_str());

    // The dialogs' candidates: none while no view is active; the document's
    // list, or the mailbox page's working list when one is open and asked for.
    CMemberRecordList summary;
    // One record is left in the list so that the refused call has something to remove; a count of
    // 0 afterwards shows that it empties the list even when it returns 0.
    summary.Add();
    EXPECT_EQ(doc->GetMailboxSummaryList(summary, true), 0);
    EXPECT_EQ(summary.GetCount(), 0);
    // The view below reads this variable on each call, so setting it later changes the active page
    // without a new view. While it is null, both settings of the flag have to give the document's
    // list.
    CMailboxList* pageList = nullptr;
    view = [&pageList](CMailboxList*& page) {
        page = pageList;
        return true;
    };
    for (bool documentList : {true, false}) {
        ASSERT_EQ(doc->GetMailboxSummaryList(summary, documentList), 1);
        ASSERT_EQ(summary.GetCount(), list.GetCount()) << documentList;
        const CMemberRecord* r = summary.GetAt(index);
        EXPECT_EQ(r->mailboxNumber, number);
        EXPECT_EQ(r->extension, list.GetFieldText(index, CMailboxList::kExtension));
        EXPECT_EQ(r->firstName, "Zoe");
        EXPECT_EQ(r->lastName, "Hart");
        EXPECT_EQ(r->slot, -1);
    }
    // An empty list tells the two sources apart: with the flag off the count must now be 0, with
    // it on it is the document's count again.
    CMailboxList working;
    pageList = &working;
    ASSERT_EQ(doc->GetMailboxSummaryList(summary, false), 1);
    EXPECT_EQ(summary.GetCount(), 0) << "the page's working list, which is empty";
    ASSERT_EQ(doc->GetMailboxSummaryList(summary, true), 1);
    EXPECT_EQ(summary.GetCount(), list.GetCount());
    transport->Disconnect(1);
}
TEST_F(console_document_Groups, AMailboxWriteRefusedMidwayKeepsTheUnwrittenChangesAndTheLinesOnLine) {
    auto doc = Connected();
    ReadAll(*doc);
    CTableGroups& groups = doc->Groups();
    // Set directly, as deletions the user made but has not applied. Both numbers exist on the
    // unit, and they have to, because it refuses a number it does not know.
    doc->Groups().DeletedMailboxes() = {119, 120};
    // Changes the first three mailboxes to the covering extensions 150, 151 and 152, so that one
    // is written, one refused and one not reached.
    for (int i : {0, 1, 2}) {
        CMailboxRef box = groups.Mailboxes().GetAt(i);
        ASSERT_TRUE(box.GetParams()->tree[0].GetParameterDescriptorByID(kCovering)->SetValue("15" + std::to_string(i)));
        box.GetParams()->changed = 1;
    }
    doc->MarkGroupDirty(group::kMailboxes);

    // Records: two deletions, then mailboxes 101, 102, 103. The fourth write
    // (mailbox 102) is refused.
    writes->refuseAtRecord(4);
    shown.clear();
    EXPECT_EQ(doc->WriteChangedGroup(group::kMailboxes), 0);
    WaitShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], T("IDMessageraduraddoc2Cpp06"));
    EXPECT_NE(doc->GroupDirty(group::kMailboxes), 0u);
    // The two deletions were acknowledged, so they leave the pending list although the group as a
    // whole stays dirty.
    EXPECT_TRUE(doc->Groups().DeletedMailboxes().empty());
    EXPECT_EQ(groups.Mailboxes().GetParamsAt(0)->changed, 0) << "acknowledged by the unit";
    EXPECT_EQ(groups.Mailboxes().GetParamsAt(1)->changed, 1) << "refused";
    EXPECT_EQ(groups.Mailboxes().GetParamsAt(2)->changed, 1) << "never sent";
    EXPECT_TRUE(AllLinesOnline()) << "the lines came back on line after the failure";

    // The retry sends only what is still pending: no deletion again (the
    // unit would refuse a number it no longer has).
    writes->refuseAtRecord(0);
    EXPECT_EQ(doc->WriteChangedGroup(group::kMailboxes), 1) << (shown.empty() ? "" : shown.back());
    // Mailbox 102, refused before, and mailbox 103, not sent before.
    EXPECT_EQ(writes->writesSeen(), 2u);
    EXPECT_EQ(doc->GroupDirty(group::kMailboxes), 0u);
    EXPECT_TRUE(AllLinesOnline());
    EXPECT_FALSE(sim.table(1, unitsim::MailboxKey("119")).has_value());
}

// Each deletion and each new or changed mailbox goes to the unit as a write
// of its own, deletions first; the lines go off line around the write, even
// when nothing is to be sent, unless the console was told to keep them on line.
TEST_F(console_document_Groups, AMailboxWriteSendsEachRecordAloneBetweenTheLineChanges) {
    struct Case {
        const char* name;
        bool keepOnLine;
        std::vector<uint32_t> deletions;
        int changed;  // the first mailboxes of the list
    };
    // The unit is not loaded afresh between the cases, so each one deletes mailboxes that no
    // earlier case has removed.
    const Case cases[] = {
        {"nothing to send", false, {}, 0},
        {"lines kept on line", true, {118, 119, 120}, 10},
        {"both kinds", false, {117}, 1},
    };
    using Sent = std::pair<uint32_t, uint32_t>;  // key word, size
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before Connected(), which copies it into the document's services.
        keepLinesOnline = c.keepOnLine;
        auto doc = Connected();
        ReadAll(*doc);
        CTableGroups& groups = doc->Groups();
        groups.DeletedMailboxes() = c.deletions;
        // The mark alone is enough to send a record; its contents are not changed here.
        for (int i = 0; i < c.changed; ++i) groups.Mailboxes().GetParamsAt(i)->changed = 1;
        doc->MarkGroupDirty(group::kMailboxes);

        // Cleared after the read, so the transcript holds nothing but the traffic of the write.
        sim.clearTranscript();
        ASSERT_EQ(doc->WriteChangedGroup(group::kMailboxes), 1) << (shown.empty() ? "" : shown.back());
        EXPECT_EQ(doc->GroupDirty(group::kMailboxes), 0u);
        EXPECT_TRUE(doc->Groups().DeletedMailboxes().empty());

        std::vector<Sent> sent;
        int offLine = 0, onLine = 0;
        // In a write command word 1 is the table, word 2 the key and word 3 the size. The fallback
        // 99 is no table used here, so a command without that word fails the comparison.
        for (const auto& e : sim.transcript()) {
            if (e.code() == unitsim::pa::Write) {
                EXPECT_EQ(e.word(1).value_or(99), 1u);
                sent.push_back({e.word(2).value_or(0), e.word(3).value_or(0)});
            }
            offLine += e.code() == unitsim::pa::OffLine;
            onLine += e.code() == unitsim::pa::OnLine;
        }
        // A deletion goes with key 0xFFFE and 3 bytes, a mailbox with key 0xFFFFFFFF and a whole
        // record. For the case with the lines kept on line that means three deletions followed by
        // ten mailboxes, in this order.
        std::vector<Sent> expected(c.deletions.size(), Sent{0xFFFE, 3});
        expected.insert(expected.end(), static_cast<size_t>(c.changed),
                        Sent{0xFFFFFFFF, imagefile::kMailboxRecordSize});
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(offLine > 0, !c.keepOnLine);
        EXPECT_EQ(onLine > 0, !c.keepOnLine);
        EXPECT_TRUE(AllLinesOnline());
        for (uint32_t number : c.deletions)
            EXPECT_FALSE(sim.table(1, unitsim::MailboxKey(std::to_string(number))).has_value()) << number;
        transport->Disconnect(1);
    }
}

// The security and hardware groups go as their two records each, in order.
TEST_F(console_document_Groups, SecurityAndHardwareGoAsTheirTwoRecords) {
    auto doc = Connected();
    ReadAll(*doc);
    using Sent = std::pair<uint32_t, uint32_t>;  // key, size
    // The sizes are those of the records in the administration table. The 672 bytes of key 25 are
    // the line parameters of 24 ports at 28 bytes each.
    const std::pair<int, std::vector<Sent>> cases[] = {
        {group::kSecurity, {{1, 36}, {2, 14}}},
        {group::kHardware, {{24, 22}, {25, 672}}},
    };
    for (const auto& [g, expected] : cases) {
        SCOPED_TRACE(g);
        // Marked without an edit: these two groups send both of their records whether or not
        // something in them differs, unlike the system keys, where unchanged records are left out.
        doc->MarkGroupDirty(g);
        sim.clearTranscript();
        ASSERT_EQ(doc->WriteChangedGroup(g), 1) << (shown.empty() ? "" : shown.back());
        EXPECT_EQ(doc->GroupDirty(g), 0u);
        std::vector<Sent> sent;
        for (const auto& e : sim.transcript())
            if (e.code() == unitsim::pa::Write) {
                EXPECT_EQ(e.word(1).value_or(99), 0u);
                sent.push_back({e.word(2).value_or(0), e.word(3).value_or(0)});
            }
        EXPECT_EQ(sent, expected);
    }
}

TEST_F(console_document_Groups, ARefusedGroupWriteLeavesTheUnwrittenPartsDirty) {
    struct Case {
        const char* name;
        int group;
        uint32_t mask;
        unsigned refuseAt;  // write command refused (1 = first)
        uint32_t dirtyAfter;
        const char* text;
        bool linesOffline;
        // How many system records to make different before the write, so that enough of them are
        // sent to reach the refused one.
        size_t changedSystemRecords = 0;  // records 10, 11, ... the unit holds otherwise
    };
    // The dirty bits afterwards follow from how far the write got. In the first case write 1
    // carries the caller names, whose bit goes; write 2 is refused, so the mailbox groups keep
    // theirs, and the system keys, which come later, keep theirs as well. In the group 3 case five
    // writes for the tree and the holidays pass before the DID routing is refused.
    const Case cases[] = {
        {"group 4: caller names written, mailbox groups refused", group::kSystemParameters,
         dirty4::kCallerNames | dirty4::kMailboxGroups | dirty4::kSystemKeys, 2,
         dirty4::kMailboxGroups | dirty4::kSystemKeys, "IDExceptRaduradDoc_cpp31", true},
        // Only records that differ from the unit's go: the first five do.
        {"group 4: a system key refused", group::kSystemParameters, dirty4::kSystemKeys, 5, dirty4::kSystemKeys,
         "IDS_RaduradDoc_cpp_Err_WSysP5", false, 5},
        {"group 3: tree and holidays written, DID refused", group::kServiceSettings,
         dirty3::kServiceTree | dirty3::kHolidays | dirty3::kDidRouting | dirty3::kCustomServices, 6,
         dirty3::kDidRouting | dirty3::kCustomServices, "IDExceptRaduradDoc_cpp20", false},
        {"group 7: the second security record refused", group::kSecurity, 1, 2, 1, "IDExceptRaduradDoc2_cpp26", false},
        {"group 2: port groups refused", group::kPortTrunkServices, 1, 2, 1, "IDS_RaduradDoc_cpp_Err_WPAss", false},
    };
    auto doc = Connected();
    ReadAll(*doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        doc->SetGroupDirty(c.group, c.mask);
        doc->SetSystemParametersNeedLinesOffline(c.linesOffline);
        // UnitAdminTable is the document's record of what the unit holds. Flipping the first byte
        // of a record there makes it differ from the document's own table, so the record is sent.
        // Five flipped records give five writes, and the fifth is the one refused.
        for (size_t i = 0; i < c.changedSystemRecords; ++i)
            doc->UnitAdminTable()[kSystemRecords[i].offset] ^= 0xFF;
        writes->refuseAtRecord(c.refuseAt);
        EXPECT_EQ(doc->WriteChangedGroup(c.group), 0);
        WaitShown();
        EXPECT_EQ(doc->GroupDirty(c.group), c.dirtyAfter);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], T(c.text));
        EXPECT_TRUE(AllLinesOnline());
        writes->refuseAtRecord(0);
        // With the refusal lifted, the parts still marked go through, and no bit is left. This
        // also gives the next case a document without pending changes.
        EXPECT_EQ(doc->WriteChangedGroup(c.group), 1);
        EXPECT_EQ(doc->GroupDirty(c.group), 0u);
    }
}

TEST_F(console_document_Groups, ATableShorterThanItsImageIsRefusedWithItsText) {
    struct Case {
        const char* name;
        uint32_t table;
        size_t size;
        int group;
        const char* text;
    };
    const Case cases[] = {
        {"classes of service", 2, 4095, group::kClassesOfService, "IDExceptRaduradDoc2_cpp3"},
        {"mailbox groups", 3, 100, group::kSystemParameters, "IDExceptRaduradDoc_cpp11"},
        {"trunk groups", 14, 1279, group::kSystemParameters, "IDExceptRaduradDoc_cpp13"},
        {"DID routing", 7, 13601, group::kServiceSettings, "IDExceptRaduradDoc_cpp3"},
        {"custom services", 5, 18000, group::kServiceSettings, "IDExceptRaduradDoc_cpp7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good table is kept and put back below, both for the second read of this case and for
        // the cases that follow.
        const Bytes kept = *sim.table(c.table);
        sim.setTable(c.table, Bytes(c.size, 0x5A));
        auto doc = Connected();
        shown.clear();
        EXPECT_FALSE(doc->EnsureGroupRead(c.group));
        WaitShown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), T(c.text));
        EXPECT_FALSE(doc->GroupRead(c.group));
        sim.setTable(c.table, kept);
        // A failed read leaves the group unread and is not remembered as an answer, so the next
        // request tries again and succeeds with the whole table.
        EXPECT_TRUE(doc->EnsureGroupRead(c.group)) << "read again on the next request";
        transport->Disconnect(1);
    }
}

TEST_F(console_document_Groups, GroupsWithoutTablesAndALinkThatCannotServeNeedNoTransfer) {
    auto doc = Connected();
    sim.clearTranscript();
    for (int g : {group::kPortTrunkServices, group::kHardware, group::kUnused, group::kSecurity})
        EXPECT_TRUE(doc->EnsureGroupRead(g)) << g;
    // An unknown group number is turned down by reading and writing alike, while a known group
    // without changes counts as written.
    EXPECT_FALSE(doc->EnsureGroupRead(8));
    EXPECT_EQ(doc->WriteChangedGroup(8), 0);
    EXPECT_EQ(doc->WriteChangedGroup(group::kClassesOfService), 1) << "nothing to write";
    EXPECT_TRUE(sim.transcript().empty() || !sim.waitForCommand(unitsim::pa::Read, std::chrono::milliseconds(10)));

    DocumentServices s = Services();
    // A document that has not connected, with a link state of 2. The read is refused before a
    // command goes out, and the reason comes in a box of the document, so it is found in boxes and
    // not in shown.
    s.connectionState = [] { return 2; };
    CRaduradDoc third(s);
    EXPECT_FALSE(third.EnsureGroupRead(group::kMailboxes));
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), T("IDMsgRaduradDoc_cpp2"));
    EXPECT_FALSE(sim.waitForCommand(unitsim::pa::Read, std::chrono::milliseconds(10)));
}

// Line commands (on line, off line) the unit received: {first, last}.
std::vector<std::pair<uint32_t, uint32_t>> LineCommands(unitsim::Unit& unit, uint32_t code, size_t firstWord = 1) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& e : unit.transcript())
        if (e.code() == code) out.push_back({e.word(firstWord).value_or(99), e.word(firstWord + 1).value_or(99)});
    return out;
}

TEST_F(console_document_Groups, MarkedLinesGoOffLineTheHighestAloneOrAllAtOnce) {
    auto doc = Connected();
    constexpr uint32_t kAll = 0xFFFFFFFF;
    struct Case {
        const char* name;
        std::vector<int> marks;
        std::optional<uint32_t> refusal;
        intptr_t retry;  // the window's answer to a refusal
        std::vector<std::pair<uint32_t, uint32_t>> commands;
        std::vector<uint32_t> modes;
        std::vector<int> offline;  // result words set
    };
    std::vector<int> all(24);
    for (int n = 0; n < 24; ++n) all[n] = n;
    // With 2 and 6 marked a single command for 6 goes out, and only its result is set. All 24
    // lines are asked for with 0xFFFFFFFF as first and last. The refusal stays in force in the
    // third case, so the second try with mode 1 fails as well and no result is set.
    const Case cases[] = {
        {"lines 3 and 7: only 7", {2, 6}, std::nullopt, -1, {{6, 6}}, {0}, {6}},
        {"all 24: one command", all, std::nullopt, -1, {{kAll, kAll}}, {0}, all},
        {"refused, retried once with mode 1", {6}, 3u, 1, {{6, 6}, {6, 6}}, {0, 1}, {}},
        {"refused, the user cancels", {6}, 3u, -1, {{6, 6}}, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines taken off by an earlier case would otherwise still be off, and an earlier refusal
        // would still apply.
        maintenance->with([&](unitsim::MaintenanceState& st) {
            st.lineRefusal = c.refusal;
            st.offline.fill(false);
        });
        retryAnswer = c.retry;
        retryAsked = 0;
        lineWindow.clear();
        sim.clearTranscript();
        LinesOfflineRequest request;
        request.window = &ui.Frame();
        for (int n : c.marks) request.marks[n] = 1;
        doc->SetLinesOffline(request);
        EXPECT_EQ(LineCommands(sim, unitsim::pa::OffLine, 2), c.commands);
        std::vector<uint32_t> modes;
        for (const auto& e : sim.transcript())
            if (e.code() == unitsim::pa::OffLine) modes.push_back(e.word(1).value_or(99));
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(retryAsked, c.refusal ? 1 : 0);
        for (int n = 0; n < 24; ++n)
            EXPECT_EQ(request.results[n], std::count(c.offline.begin(), c.offline.end(), n) ? 1u : 0u) << n;
        // The window is told once in each case, after a refusal and a cancel too, so it does not
        // wait for an end that never comes.
        ASSERT_EQ(lineWindow.size(), 1u);
        EXPECT_EQ(lineWindow[0].first, line_msg::kLinesOfflineDone);
    }
}

TEST_F(console_document_Groups, LinesGoBackOnLineAllAtOnceOrOneByOne) {
    auto doc = Connected();
    struct Case {
        std::vector<int> lines;
        std::vector<std::pair<uint32_t, uint32_t>> commands;
    };
    // A list of 23 lines, all but index 5. It still has to go out as 23 single commands, since the
    // single command for all ports is right only when each line is chosen.
    std::vector<std::pair<uint32_t, uint32_t>> singles;
    std::vector<int> most;
    for (int n = 0; n < 24; ++n)
        if (n != 5) {
            most.push_back(n);
            singles.push_back({uint32_t(n), uint32_t(n)});
        }
    std::vector<int> all(24);
    for (int n = 0; n < 24; ++n) all[n] = n;
    // All 24 lines go as one command for every port.
    const Case cases[] = {{all, {{0xFFFFFFFFu, 0xFFFFFFFFu}}}, {most, singles}, {{2, 7}, {{2, 2}, {7, 7}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.size());
        sim.clearTranscript();
        lineWindow.clear();
        LinesOnlineRequest request;
        request.window = &ui.Frame();
        for (int n : c.lines) request.selection[n] = 1;
        doc->SetLinesOnline(request);
        EXPECT_EQ(LineCommands(sim, unitsim::pa::OnLine), c.commands);
        // Here each chosen line is accepted, so the results have to mirror the selection, with 0
        // for the lines left out.
        for (int n = 0; n < 24; ++n) EXPECT_EQ(request.result[n], request.selection[n] ? 1u : 0u) << n;
        ASSERT_EQ(lineWindow.size(), 1u);
        EXPECT_EQ(lineWindow[0].first, line_msg::kLinesOnlineDone);
    }

    // A refused line stops the run there; the lines before it stay on line.
    maintenance->with([](unitsim::MaintenanceState& st) { st.lineRefusal = 3; });
    LinesOnlineRequest refused;
    refused.window = &ui.Frame();
    refused.selection[1] = refused.selection[4] = 1;
    shown.clear();
    doc->SetLinesOnline(refused);
    WaitShown();
    EXPECT_EQ(refused.result[1], 0u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("2"), std::string::npos) << shown[0];
}

TEST_F(console_document_Groups, TheLineStatusReachesItsWindow) {
    auto doc = Connected();
    maintenance->with([](unitsim::MaintenanceState& st) { st.lineStatus[4] = 7; });
    LineStatusRequest request;
    request.window = &ui.Frame();
    // The call returns before the status is there. The request has to stay alive until kStatusRead
    // arrives, because the answer is written into it; pumping delivers that message.
    ASSERT_TRUE(doc->RequestLineStatus(&request));
    ASSERT_TRUE(ui.PumpUntil([&] { return !lineWindow.empty(); }, 5000));
    EXPECT_EQ(lineWindow[0], (std::pair<uint32_t, uintptr_t>{line_msg::kStatusRead, 0}));
    EXPECT_EQ(request.status[4].status, 7);
}

TEST_F(console_document_Groups, RebootAndInitialiseEndAsTheUserAndTheUnitSay) {
    auto doc = Connected();
    ReadAll(*doc);
    // The user says no: nothing is sent and the end is "cancelled".
    boxes.answer = 2;
    sim.clearTranscript();
    EXPECT_EQ(doc->RebootSystem(0), UnitOperationEnd::Cancelled);
    EXPECT_EQ(doc->InitializeSystem(sysrstclr{}), UnitOperationEnd::Cancelled);
    // A short wait for commands that must not come. It follows both calls, so either of them
    // sending something would be noticed.
    EXPECT_FALSE(sim.waitForCommand(unitsim::pa::Reboot, std::chrono::milliseconds(10)));
    EXPECT_FALSE(sim.waitForCommand(unitsim::pa::Reset, std::chrono::milliseconds(10)));

    // From here on the user's answer is 1, which confirms; the texts of the cancelled calls are
    // dropped.
    boxes.answer = 1;
    boxes.shown.clear();
    EXPECT_EQ(doc->InitializeSystem(sysrstclr{}), UnitOperationEnd::Done);
    EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.resets; }), 1u);
    EXPECT_TRUE(AllLinesOnline());
    EXPECT_FALSE(doc->GroupRead(group::kMailboxes)) << "every group is read again";
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), T("IDMsgRaduradDoc_cpp66"));

    // A unit that cannot take its lines off line is not initialised.
    maintenance->with([](unitsim::MaintenanceState& st) { st.lineRefusal = 3; });
    shown.clear();
    EXPECT_EQ(doc->InitializeSystem(sysrstclr{}), UnitOperationEnd::Failed);
    WaitShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], T("IDS_RaduradDoc_cpp_Err_LineInit"));
    // Still the one reset from before: the failure to take the lines off line stopped the
    // operation before the unit was told to reset.
    EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.resets; }), 1u);
    // Lifted again so that the reboot below does not meet the refusal.
    maintenance->with([](unitsim::MaintenanceState& st) { st.lineRefusal.reset(); });

    boxes.shown.clear();
    EXPECT_EQ(doc->RebootSystem(0), UnitOperationEnd::Done);
    EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.reboots; }), 1u);
    EXPECT_FALSE(doc->IsRebooting());
    ASSERT_FALSE(boxes.shown.empty());
    // The box shows the text followed by 18 spaces, and the comparison is exact, so the padding
    // belongs to what is checked.
    EXPECT_EQ(boxes.shown.back(), T("IDMsgRaduradDoc_cpp67") + std::string(18, ' '));
}

TEST_F(console_document_Groups, ASingleRecordIsWrittenOrTheUnknownRecordIsReported) {
    auto doc = Connected();
    ReadAll(*doc);
    struct Case {
        int32_t kind, key;
        bool written;
        uint32_t size;
    };
    // The last two cases have a kind that exists but a key that is not written on its own. They
    // must report the unknown record and send nothing at all.
    const Case cases[] = {
        {4, 12, true, 296}, {4, 15, true, 24}, {4, 16, true, 36}, {4, 17, true, 28},
        {4, 18, true, 300}, {3, 6, true, 263}, {4, 13, false, 0}, {3, 7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "," + std::to_string(c.key));
        sim.clearTranscript();
        shown.clear();
        EXPECT_EQ(doc->WriteSystemParameterRecords(c.kind, c.key), c.written);
        std::vector<std::pair<uint32_t, uint32_t>> sent;
        for (const auto& e : sim.transcript())
            if (e.code() == unitsim::pa::Write) sent.push_back({e.word(2).value_or(0), e.word(3).value_or(0)});
        if (c.written) {
            // The whole list is compared, so one more write next to the wanted record would fail
            // as well.
            EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, uint32_t>>{{uint32_t(c.key), c.size}}));
        } else {
            EXPECT_TRUE(sent.empty());
            WaitShown();
            ASSERT_EQ(shown.size(), 1u) << "nothing written is said";
            EXPECT_EQ(shown[0], T("IDS_RaduradDoc_cpp_Err_NoRecord"));
        }
    }
}

TEST_F(console_document_Groups, AParameterFileHoldsTheGroupModelsAndTheirEdits) {
    const std::string folder = TestFolder();
    const std::string path = folder + "/unit.bkp";
    DocumentServices s = Services();
    // The default image has to be written and its template loaded before the save, which fills the
    // free mailbox slots from it. This document connects by hand and not through Connected(),
    // because that helper would make one without this path.
    s.defaultImagePath = folder + "/default.adm";
    WriteFile(s.defaultImagePath, MakeImage(2));
    {
        // Saved while connected: the free mailbox slots take the default image's template.
        auto doc = std::make_unique<CRaduradDoc>(s);
        ASSERT_TRUE(doc->LoadTemplateRecord());
        codes.clear();
        ConnectParamsPtr p(new _VMConnectParams(params));
        p->block = new _VMTCPIPConnectParams(tcp);
        doc->Connect(std::move(p), &ui.Frame());
        ASSERT_TRUE(ui.PumpUntil([&] { return !codes.empty() && codes.back() == 1; }, 10000));
        ReadAll(*doc);
        // The four groups were read just before, so the save has the models to put into the file.
        ASSERT_TRUE(doc->OnSaveDocument(path)) << (shown.empty() ? "" : shown.back());
        transport->Disconnect(1);
    }
    // The documents from here on work from the file. With this state they have to serve their
    // groups without the unit, which the empty transcript below confirms.
    s.connectionState = [] { return 1; };
    {
        CRaduradDoc file(s);
        ASSERT_TRUE(file.OnOpenDocument(path));
        sim.clearTranscript();
        for (int g : {group::kMailboxes, group::kClassesOfService, group::kServiceSettings, group::kSystemParameters})
            ASSERT_TRUE(file.EnsureGroupRead(g)) << g;
        EXPECT_TRUE(sim.transcript().empty()) << "nothing is read from a unit";
        EXPECT_EQ(file.Groups().Mailboxes().GetCount(), unitsim::kRealisticMailboxCount);
        EXPECT_EQ(file.Groups().ServiceSettings().GetCallRouting().GetEntryCount(0), 2);
        ASSERT_TRUE(file.Groups()
                        .ClassesOfService()
                        .GetTree(9)
                        ->GetParameterDescriptorByID("IDCOS|IDCOSName")
                        ->SetValue("Desk"));
        {
            CMailboxRef box = file.Groups().Mailboxes().GetAt(1);
            // Neither the mailbox nor its group is marked as changed here. The modified flag and
            // the apply that follows are what bring both edits into the file.
            ASSERT_TRUE(box.GetParams()->tree[0].GetParameterDescriptorByID(kCovering)->SetValue("177"));
        }
        file.SetModifiedFlag(true);
        EXPECT_TRUE(file.ApplyActivePage(group::kClassesOfService, true)) << "saves the file";
    }
    // A new document that opens the same path, so the values can only come from the file and not
    // from models still in memory.
    CRaduradDoc reopened(s);
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    ASSERT_TRUE(reopened.EnsureGroupRead(group::kClassesOfService));
    ASSERT_TRUE(reopened.EnsureGroupRead(group::kMailboxes));
    EXPECT_EQ(Value(*reopened.Groups().ClassesOfService().GetTree(9), "IDCOS|IDCOSName"), "Desk");
    CMailboxRef box = reopened.Groups().Mailboxes().GetAt(1);
    ASSERT_FALSE(box.IsNull());
    EXPECT_EQ(Value(box.GetParams()->tree[0], kCovering), "177");
}

// A push stores the current state and sets a new one; the token says which change is to be undone.
// A pop goes back to the stored state as long as the pushed state is still in force, and otherwise
// returns false and leaves the newer state standing.
TEST_F(console_document_Groups, PoppingAStateChangedMeanwhileLeavesItAlone) {
    CRaduradDoc doc(Services());
    doc.SetOperationState(opstate::kIdle);
    OperationStateToken* token = doc.PushOperationState(6);
    EXPECT_EQ(doc.GetOperationState(), 6);
    EXPECT_TRUE(doc.PopOperationState(token, true));
    EXPECT_EQ(doc.GetOperationState(), opstate::kIdle);

    // State 7 is pushed over idle, then something else sets not connected. Going back to idle now
    // would hide that, so the pop is refused.
    token = doc.PushOperationState(7);
    doc.SetOperationState(opstate::kNotConnected);
    EXPECT_FALSE(doc.PopOperationState(token, true));
    EXPECT_EQ(doc.GetOperationState(), opstate::kNotConnected);
    // No token means nothing to undo, and that counts as success.
    EXPECT_TRUE(doc.PopOperationState(nullptr, true));
    token = doc.PushOperationState(6);
    EXPECT_TRUE(doc.PopOperationState(token, false));
    EXPECT_EQ(doc.GetOperationState(), opstate::kNotConnected);
}

// The mailbox table read: while its records are decoded the progress window
// counts them in percent (a record count is no byte count).
TEST_F(console_document_Groups, TheMailboxReadCountsItsRecordsInPercent) {
    // Keeps the progress texts in passing and hands them on to the base view, so the window works
    // as in the other tests. A null list turns the recording off.
    struct RecordingView : HeadlessProgressView {
        RecordingView(UiQueue& ui, std::vector<std::string>* texts) : HeadlessProgressView(ui), texts(texts) {}
        void ShowText(const std::string& text) override {
            if (texts) texts->push_back(text);
            HeadlessProgressView::ShowText(text);
        }
        std::vector<std::string>* texts;
    };
    // Declared ahead of the document, as are the services that refer to it, so both are still
    // there while the document is being destroyed.
    std::vector<std::string> texts;  // shown on this thread, which pumps the window
    DocumentServices services = Services();
    services.makeProgressView = [&](bool full) {
        return std::make_unique<RecordingView>(ui, full ? &texts : nullptr);
    };
    CRaduradDoc doc(services);
    codes.clear();
    ConnectParamsPtr p(new _VMConnectParams(params));
    p->block = new _VMTCPIPConnectParams(tcp);
    doc.Connect(std::move(p), &ui.Frame());
    ASSERT_TRUE(ui.PumpUntil([&] { return !codes.empty() && (codes.back() == 1 || codes.back() == 2); }, 10000));
    ASSERT_EQ(codes.back(), 1);
    // Drops the texts shown while connecting; only those of the mailbox read are looked at.
    texts.clear();
    ASSERT_TRUE(doc.EnsureGroupRead(group::kMailboxes)) << (shown.empty() ? "" : shown.back());
    const std::string decoding = T("IDMessagemailboxparametersCpp03");
    std::vector<std::string> counted;
    for (const std::string& t : texts)
        if (t.rfind(decoding, 0) == 0) counted.push_back(t);
    ASSERT_FALSE(counted.empty()) << ::testing::PrintToString(texts);
    // The last five characters are the percent sign, the bracket and three dots. A count of bytes
    // or records would end differently.
    for (const std::string& t : counted) EXPECT_EQ(t.substr(t.size() - 5), "%)...") << t;
    EXPECT_EQ(counted.back(), decoding + " (100%)...");
    transport->Disconnect(1);
}

// A unit that goes silent during a table read: the user's Cancel in the
// progress window ends the read at once, not when the long receive time-out
// runs out; the item ends as cancelled with no failure shown.
TEST_F(console_document_Groups, CancelEndsATableReadTheUnitLeftHanging) {
    // Long enough that an end within the 15 seconds allowed below cannot come from the time-out
    // and has to come from the cancel.
    coretest::setSetting("ReceiveTimeout", 60000);
    struct Case {
        const char* name;
        void (*fault)(unitsim::Faults&);
        bool linkServesAgain;  // the unit itself still answers afterwards
    };
    // The first fault keeps the unit silent from the read command on, so the link is not used
    // again in that case. In the second the unit stalls at the first data packet but still
    // answers, so another read can follow.
    const Case cases[] = {
        {"no answer to the read", [](unitsim::Faults& f) { f.silentFrom = unitsim::pa::Read; }, false},
        {"no data after the answer", [](unitsim::Faults& f) { f.stallAtDataPacket = 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentServices services = Services();
        std::thread canceller;
        std::chrono::steady_clock::time_point cancelledAt;
        // The place in the transcript from which the canceller looks for the read command. It is
        // set after connecting, so reads made by the connection do not count.
        size_t from = 0;
        bool armed = true;  // only the first read is cancelled
        services.makeProgressView = [&](bool full) {
            auto v = std::make_unique<HeadlessProgressView>(ui);
            v->onShown = [&, full] {
                // The full view uses up the flag the first time it is shown, and exchange does the
                // test and the change in one step. A view that is not full returns before the
                // exchange and leaves the flag set.
                if (!full || !std::exchange(armed, false)) return;
                // The cancel needs a thread of its own, because the test's thread is inside
                // EnsureGroupRead and pumps the window; waiting here would hold up the very read
                // that is to be cancelled.
                canceller = std::thread([&] {
                    // While the unit holds back, the user presses Cancel.
                    sim.waitForCommand(unitsim::pa::Read, std::chrono::seconds(5), from);
                    // Gives the document time to settle into waiting for the unit, so that the
                    // cancel meets a read that hangs and not one just starting.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    cancelledAt = std::chrono::steady_clock::now();
                    // The cancel is passed through the window queue, as a click would be, and not
                    // run on this thread.
                    ui.Call([] { g_FullProgressDlg.OnCancelCommand(); });
                });
            };
            return v;
        };
        CRaduradDoc doc(services);
        codes.clear();
        ConnectParamsPtr p(new _VMConnectParams(params));
        p->block = new _VMTCPIPConnectParams(tcp);
        doc.Connect(std::move(p), &ui.Frame());
        ASSERT_TRUE(ui.PumpUntil([&] { return !codes.empty() && (codes.back() == 1 || codes.back() == 2); }, 10000));
        ASSERT_EQ(codes.back(), 1);

        // The fault is set after the connection stands, so it strikes the table read alone.
        unitsim::Faults f;
        c.fault(f);
        sim.setFaults(f);
        from = sim.transcriptSize();
        shown.clear();
        EXPECT_FALSE(doc.EnsureGroupRead(group::kClassesOfService));
        const auto ended = std::chrono::steady_clock::now();
        // If the progress window was never shown, no thread was started, and join on it would
        // throw.
        ASSERT_TRUE(canceller.joinable());
        // Joining also makes it right to read cancelledAt below, which the other thread wrote.
        canceller.join();
        EXPECT_LT(ended - cancelledAt, std::chrono::seconds(15)) << "the read waited for its time-out";
        EXPECT_FALSE(doc.GroupRead(group::kClassesOfService));
        // Waits the full 300 milliseconds when all is well, so that a text arriving late would
        // still be caught.
        ui.PumpUntil([&] { return !shown.empty(); }, 300);
        EXPECT_TRUE(shown.empty()) << "a cancel is no failure to report: " << (shown.empty() ? "" : shown.back());
        EXPECT_TRUE(transport->IsConnected());

        // Cleared in both cases before the connection is closed, so the next case starts with a
        // unit that answers.
        sim.setFaults({});
        if (c.linkServesAgain) {
            // The next read is not cancelled by the one before.
            EXPECT_TRUE(doc.EnsureGroupRead(group::kClassesOfService)) << (shown.empty() ? "" : shown.back());
        }
        transport->Disconnect(1);
    }
}

}  // namespace
// Records holding values their trees cannot show (a time format of 2, a
// paging announcement mode of 2, port 7 without a compression mode, a class of
// service's envelope code 9, trunk group 6's EFA transfer byte 2) reach the unit as they were read when every group
// is applied; an edited record next to them goes with the edit.
TEST_F(console_document_Groups, WhatTheUserLeftAloneReachesTheUnitAsItWasRead) {
    // Ports and classes are counted from 0 in these offsets: port 7 is 6896 + 6 * 28 = 7064, and
    // the envelope code of class 10 is byte 43 of the record at 576, so 619.
    constexpr size_t kTimeFormat = 3324, kPagingAnnouncement = 4628 + 35, kPort7Compression = 6896 + 6 * 28;
    constexpr size_t kClass10Envelope = 9 * 64 + 43;
    Bytes admin = *sim.table(0);
    admin[kTimeFormat] = 2;
    admin[kPagingAnnouncement] = 2;
    admin[kPort7Compression] = 0;
    sim.setTable(0, admin);
    Bytes classes = *sim.table(2);
    classes[kClass10Envelope] = 9;
    sim.setTable(2, classes);
    // Trunk group 6 has the sixth record of 20 bytes, which starts at 100; its transfer byte is
    // the first.
    constexpr size_t kGroup6Efa = 5 * 20;
    Bytes trunks = *sim.table(unit_table::kTrunkGroups);
    trunks[kGroup6Efa] = 2;
    sim.setTable(unit_table::kTrunkGroups, trunks);
    // Taken from the unit with the odd values planted and without a first pass that writes
    // everything. The comparison therefore also fails when the console merely stores a record in
    // another form.
    const std::map<uint32_t, Bytes> before = UnitTables();

    auto doc = Connected();
    ReadAll(*doc);
    // Port 24 shares the record of line parameters with port 7. The record has to be sent for this
    // edit, and port 7's zero must survive the trip.
    ASSERT_TRUE(doc->Sets().Hardware()->GetParameterDescriptorByID(kPortGain)->SetValue(2));
    WriteEverything(*doc);

    const std::map<uint32_t, Bytes> after = UnitTables();
    for (uint32_t id : kTables)
        if (id != 0) EXPECT_EQ(after.at(id), before.at(id)) << "table " << id;
    // Port 24's line parameters alone changed in the administration table.
    const std::vector<Range> changes = Differences(before.at(0), after.at(0));
    // Without a change here, a document that wrote nothing would pass all the checks around this
    // one.
    EXPECT_FALSE(changes.empty());
    for (const Range& r : changes) EXPECT_TRUE(Within(r, {{6896 + 23 * 28, 6896 + 24 * 28}})) << r.first;
    EXPECT_EQ(after.at(0)[kTimeFormat], 2);
    EXPECT_EQ(after.at(0)[kPagingAnnouncement], 2);
    EXPECT_EQ(after.at(0)[kPort7Compression], 0);
    EXPECT_EQ(after.at(2)[kClass10Envelope], 9);
    EXPECT_EQ(after.at(unit_table::kTrunkGroups)[kGroup6Efa], 2);
}

// Another console or program changes a table (or record) on the unit after
// this document read it; the document then changes another setting of it
// and applies: the unit holds both changes, and nothing is asked. Where both
// changed the same setting the document asks first, naming the table, and
// the answer says whose value the unit keeps.
TEST_F(console_document_Groups, AnApplyKeepsWhatAnotherConsoleChangedMeanwhile) {
    // Trunk group 1: its EFA byte (0) and its table number (byte 18, the
    // number less one).
    constexpr size_t kEfa = 0, kTableNumber = 18;
    // Port 24's line parameters: the gain the document sets, and the last
    // byte of the record, which another console changes.
    constexpr size_t kPort24 = 6896 + 23 * 28, kPort24Last = kPort24 + 27;
    // The holidays: the first record, which the document deletes, and a byte
    // of the last, which another console changes.
    constexpr size_t kHoliday1 = holidays::kRecordsOffset1x,
                     kHoliday20 = kHoliday1 + (holidays::kSlots - 1) * holidays::kRecordSize;
    // One meeting of two consoles: where the other one writes, what the user answers if asked, and
    // whose value is expected at that byte in the end.
    struct Case {
        const char* what;
        int group;
        uint32_t table;
        size_t otherByte;
        int otherValue;  // the other console's value there (relative: XOR)
        intptr_t answer;
        bool asked;
        bool oursThere;  // the document's value is at otherByte afterwards
    };
    // The second and third case put both changes on the table number. The document raises the byte
    // by one and the other console flips the bit of value 4, so the two results differ whatever
    // the unit held: a byte of 0 becomes 1 here and 4 there.
    const Case cases[] = {
        {"trunk groups, other settings", group::kSystemParameters, unit_table::kTrunkGroups, kEfa, 1, 1, false, false},
        {"trunk groups, the same setting, Yes", group::kSystemParameters, unit_table::kTrunkGroups, kTableNumber, 4,
         mb::kIdYes, true, true},
        {"trunk groups, the same setting, No", group::kSystemParameters, unit_table::kTrunkGroups, kTableNumber, 4,
         mb::kIdNo, true, false},
        {"a port's line parameters, other settings", group::kHardware, 0, kPort24Last, 0x5A, 1, false, false},
        {"holidays, another holiday", group::kServiceSettings, 0, kHoliday20, 0x21, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = Connected();
        ReadAll(*doc);
        // Serves three purposes: the base for the other console's change, the reference for the
        // checks, and the table put back for the next case.
        const Bytes read = *sim.table(c.table);
        // The document's change, as a page makes it.
        if (c.group == group::kSystemParameters) {
            CParametersTree& tree = doc->Sets().System()->GetTrunkGroupTree(0);
            // The first child of the root and three steps on: the fourth child holds the table
            // number.
            CParametersNode* node = tree.GetChildItem(tree.GetRootItem());
            for (int i = 0; i < 3 && node; ++i) node = tree.GetNextSiblingItem(node);
            ASSERT_TRUE(node && node->GetParameterDescriptor());
            // The node shows the stored byte plus one. A byte of 0 reads as 1, so setting 2 stores
            // 1, which is the read value plus one that the check below expects.
            ASSERT_TRUE(node->GetParameterDescriptor()->SetValue(std::to_string(read[kTableNumber] + 2)));
            doc->SetGroupDirty(group::kSystemParameters, dirty4::kSystemKeys);
        } else if (c.group == group::kHardware) {
            ASSERT_TRUE(doc->Sets().Hardware()->GetParameterDescriptorByID(kPortGain)->SetValue(2));
            doc->SetGroupDirty(group::kHardware, 1);
        } else {
            CHolidaySettings& holidays = doc->Groups().ServiceSettings().GetHolidays();
            ASSERT_GT(holidays.GetCount(), 0);
            // The checks below look at the bytes of the first holiday record, so the entry deleted
            // has to be the one in slot 0.
            ASSERT_EQ(holidays.GetEntry(0)->slot, 0);
            holidays.DeleteHoliday(0);
            doc->SetGroupDirty(group::kServiceSettings, dirty3::kHolidays);
        }
        // Kept because a successful write clears the bits; the second Apply below sets the same
        // ones again.
        const uint32_t dirty = doc->GroupDirty(c.group);
        // The other console's write.
        Bytes other = read;
        // XOR with a value other than 0 changes the byte whatever it was, and the rest of the
        // table stays as the document read it.
        other[c.otherByte] = static_cast<uint8_t>(other[c.otherByte] ^ c.otherValue);
        sim.setTable(c.table, other);
        shown.clear();
        // Applies to this one write; afterwards the usual answer is put back.
        messageAnswer = c.answer;
        ASSERT_EQ(doc->WriteChangedGroup(c.group), 1) << (shown.empty() ? "" : shown.back());
        messageAnswer = 1;
        const Bytes after = *sim.table(c.table);
        ASSERT_EQ(after.size(), read.size());
        // The document's change is on the unit.
        if (c.group == group::kSystemParameters) {
            // After the answer No the document's number is given up, so it is checked only where
            // nothing was asked or the document's value won.
            if (!c.asked || c.oursThere) EXPECT_EQ(after[kTableNumber], read[kTableNumber] + 1);
        } else if (c.group == group::kHardware) {
            // The comparison stops short of the record's last byte, which belongs to the other
            // console. If all the bytes before it equal the other console's table, the gain was
            // lost.
            EXPECT_FALSE(std::equal(after.begin() + kPort24, after.begin() + kPort24Last, other.begin() + kPort24))
                << "the gain did not reach the unit";
        } else {
            EXPECT_FALSE(std::equal(after.begin() + kHoliday1, after.begin() + kHoliday1 + holidays::kRecordSize,
                                    other.begin() + kHoliday1))
                << "the deleted holiday is still on the unit";
        }
        // The other console's, unless the administrator chose this one's.
        if (!c.oursThere) EXPECT_EQ(after[c.otherByte], other[c.otherByte]);
        // Other texts may be among those shown, so the question is known by its wording, and then
        // it has to name the table concerned.
        bool asked = false;
        for (const std::string& text : shown)
            if (text.find("Another console or program changed") != std::string::npos) {
                asked = true;
                EXPECT_NE(text.find("the trunk groups"), std::string::npos) << text;
            }
        EXPECT_EQ(asked, c.asked);
        // A second Apply of the same finds nothing of its own to ask about.
        shown.clear();
        // After the first Apply the document has to take the unit's merged table as its new
        // starting point. Otherwise the other console's byte would look like a fresh conflict, or
        // be overwritten with the value read at the start.
        doc->SetGroupDirty(c.group, dirty);
        ASSERT_EQ(doc->WriteChangedGroup(c.group), 1);
        for (const std::string& text : shown) EXPECT_EQ(text.find("Another console"), std::string::npos) << text;
        EXPECT_EQ(*sim.table(c.table), after) << "the second Apply changed the unit";
        // Puts the table back as it was before both changes, so the next case begins from the same
        // unit.
        sim.setTable(c.table, read);
        transport->Disconnect(1);
    }
}

}  // namespace doctest
