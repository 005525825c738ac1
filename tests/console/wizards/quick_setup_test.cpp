// The quick setup against the unit simulator over loopback: the automatic
// configuration, the finish sequence and their refusals, through the
// wizard's pages without windows.
#include "tests/console/document/support.h"
#include "tests/support/qt_wait.h"
#include "tests/console/program/quicksetup_classes.h"
#include "tests/core/transport/fixture.h"

#include "console/controls/qt/check_list_ctrl.h"
#include "console/controls/qt/status_indicator.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/ports/port_trees.h"
#include "console/tables/call_routing.h"
#include "console/tables/service_settings.h"
#include "console/schema/system_parameters.h"
#include "console/shell/headless_progress.h"
#include "console/document/imagefile.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/shell/quick_setup.h"
#include "console/shell/quick_setup_wizard.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "outside/templates/templates.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_quicksetup.h"
#include "console/shell/qt/quick_setup_dialog.h"
#include "core/codec/mailbox.h"
#include "core/foundation/bcd.h"
#include "core/foundation/coretext.h"
#include "tests/support/qt_language.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using namespace radurad;
using doctest::Bytes;
using doctest::T;

// The realistic unit and the manager mailboxes are loaded for layout 10 too, so the three places
// in this fixture that give the layout must change together.
unitsim::Config SetupLayout10() {
    unitsim::Config c;
    c.layout = 10;
    return c;
}

// Answers each question by its text; every other box with OK.
class AnsweringBoxes : public MessageBoxService {
public:
    // The text is recorded before the answer is looked up, so the last entry of shown is the box
    // raised last. A text without an entry gets OK, which means a test lists just the questions
    // where another button matters. Tests write answers directly, without the lock, so an entry
    // has to be in place before the step that can raise its box.
    int Show(const std::string& text, uint32_t) override {
        std::lock_guard lk(lock);
        shown.push_back(text);
        const auto it = answers.find(text);
        return it == answers.end() ? mb::kIdOk : it->second;
    }
    // Returns a copy made under the lock, so a test can go through it while further boxes are
    // raised.
    std::vector<std::string> Shown() {
        std::lock_guard lk(lock);
        return shown;
    }
    std::mutex lock;
    std::vector<std::string> shown;
    std::map<std::string, int> answers;
};

// Copies the bytes from offset up to, but not including, offset + size. The range is not checked
// and must lie within kAdminSize. Being a copy, the result keeps its value when the table changes
// later, and the restore checks rely on that.
Bytes Block(const std::array<uint8_t, CRaduradDoc::kAdminSize>& admin, uint32_t offset, uint32_t size) {
    return Bytes(admin.begin() + offset, admin.begin() + offset + size);
}

// Joins the simulated unit, a connected document and a wizard without windows. Jobs report back as
// frame messages that are delivered while ui is pumped, and onJobEnded and onJobProgress pass them
// to whichever page or dialog is running. A test that starts a job therefore sets the callback
// first, pumps until the job has ended and then clears it.
class console_wizards_QuickSetup : public transport_test::TransportTest {
protected:
    console_wizards_QuickSetup() : TransportTest(SetupLayout10()) {}

    void SetUp() override {
        TransportTest::SetUp();
        // An ASSERT that fails in the base SetUp leaves just that function, so the failure has to
        // be asked for here. Without the check the lines below would go on with a transport that
        // was not set up.
        if (HasFatalFailure()) return;
        // The core's own transport engine, as the program has it: the
        // utility engine's exchanges (the unit's clock) go over it.
        engine = core->GetTransportEngine();
        ASSERT_TRUE(engine);
        ASSERT_TRUE(doctest::StartTextEngine());
        // A data folder of the test's own (the snapshots go there), made as
        // the program's start makes it.
        static const std::string dataBase =
            std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "/tmp/console_wizards_tests_data";
        // dataBase is static because the setenv below overwrites the variable it was read from.
        // Read again for each test, it would put the second test's folder inside the first one's.
        // Suite and test name keep the folders apart, and clearing the folder first stops a
        // snapshot of an earlier run from being found.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string dataDir = dataBase + "/" + info->test_suite_name() + "." + info->name();
        std::filesystem::remove_all(dataDir);
        ::setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
        CreateUserFolders();
        ASSERT_TRUE(unitsim::LoadRealisticUnit(sim, 10));
        GiveUnitManagerMailboxes();
        maintenance = unitsim::installMaintenanceHandlers(sim);
        unit = unitsim::installQuickSetupHandlers(sim);
        // The extension answer is one record after another, here 201 and then 222. The port answer
        // holds 24 numbers counted up from 301, so the last is 301 + 23 = 324. The whole-run test
        // expects exactly these values.
        unit->with([](unitsim::QuickSetupState& st) {
            st.extensions = unitsim::autoConfigRecord("201", "Smith");
            const Bytes jones = unitsim::autoConfigRecord("222", "Jones");
            st.extensions.insert(st.extensions.end(), jones.begin(), jones.end());
            std::vector<std::string> ports;
            for (int p = 0; p < 24; ++p) ports.push_back(std::to_string(301 + p));
            st.vpsPorts = unitsim::vpsPortBlock(ports);
        });
        // OK accepts the automatic configuration, and tests that go round it change this entry to
        // Cancel. The finish question needs an entry of its own because the fallback answer is OK,
        // not Yes.
        boxes.answers[T("IDMsgWizPBXEnvironement_cpp1")] = mb::kIdOk;
        boxes.answers[T("IDMsgWizFinishPage_cpp1")] = mb::kIdYes;
        // Connection codes are collected for the wait further down. The two job messages are
        // passed on while a callback is set and dropped otherwise, so a late message cannot reach
        // a dialog that is already gone.
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            if (msg == frame_msg::kConnectProgress) codes.push_back(static_cast<int>(w));
            if (msg == qsetup::kJobEnded && onJobEnded) onJobEnded(w);
            if (msg == qsetup::kJobProgress && onJobProgress) onJobProgress(w, l);
            return 0;
        });

        DocumentServices ds;
        ds.mainWindow = &ui.Frame();
        // Looks engine up at each call instead of keeping the pointer it had here.
        ds.transport = [this] { return engine; };
        ds.messageBox = &boxes;
        ds.decodeAdministration = DecodeWithSystemSchema;
        // The extension selection reads the mailbox and service groups.
        ds.makeProgressView = [this](bool) { return std::make_unique<HeadlessProgressView>(ui); };
        // A document as the program has it: every section at its size and
        // the template record of the default image, then connected.
        ds.defaultImagePath = doctest::TestFolder() + "/defaultadmi200.adm";
        // The image has to be on disk before LoadTemplateRecord runs, since the document was given
        // nothing but its path.
        doctest::WriteFile(ds.defaultImagePath, doctest::MakeImage(0));
        doc = std::make_unique<CRaduradDoc>(ds);
        ASSERT_TRUE(doc->LoadTemplateRecord());
        // The two sections left out get their content elsewhere: the administration table comes
        // with the connection, and the mailbox records are copied from the unit's table below.
        for (int id = 1; id < imagefile::kSectionCount; ++id)
            if (id != imagefile::kAdministration && id != imagefile::kMailboxes)
                doc->Section(id).assign(imagefile::SectionSize(id), 0);
        ConnectParamsPtr p(new _VMConnectParams(params));
        p->block = new _VMTCPIPConnectParams(tcp);
        doc->Connect(std::move(p), &ui.Frame());
        // Codes 0, 3 and 4 keep the wait going, and any other latest code ends it. A failed
        // connection thus stops at once and shows its code in the next check, instead of using up
        // the 15 seconds.
        ASSERT_TRUE(ui.PumpUntil(
            [&] { return !codes.empty() && codes.back() != 0 && codes.back() != 3 && codes.back() != 4; }, 15000));
        ASSERT_EQ(codes.back(), 1);
        ASSERT_TRUE(doc->Sets().Decoded());
        // Taken after the connection and before a test changes anything, so it is the block that
        // each Cancel has to bring back.
        original = Block(doc->AdminTable(), qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize);
        // The document holds the unit's first two mailboxes.
        const Bytes mailboxes = sim.table(1).value_or(Bytes());
        // A mailbox record is 1536 bytes, so two need 3072. A table the unit does not have becomes
        // an empty one and is caught here, before the iterators below are formed.
        ASSERT_GE(mailboxes.size(), 2 * 1536u);
        doc->MailboxRecords().push_back(Bytes(mailboxes.begin(), mailboxes.begin() + 1536));
        doc->MailboxRecords().push_back(Bytes(mailboxes.begin() + 1536, mailboxes.begin() + 2 * 1536));

        // The mailboxes are read before the quick setup starts, as the
        // console's quick-setup command does.
        ASSERT_TRUE(doc->EnsureGroupRead(group::kMailboxes));

        services.doc = doc.get();
        services.writer = &writer;
        services.messageBox = &boxes;
        // Stands in for the modal finish dialog. It runs the dialog's logic on the stack, feeds it
        // the frame messages and pumps until it has ended or 20 seconds are over. The lights,
        // counters and skipped steps are copied into the fixture because dlg is gone when the
        // function returns.
        services.runFinishDialog = [this](QuickSetupFinishData& data) {
            // As the extension selection page leaves a length change.
            if (lengthChanged) data.lengthChanged = true;
            CQuickSetupFinishDlgLogic dlg(services, data);
            dlg.SetWindow(&ui.Frame());
            onJobEnded = [&dlg](uintptr_t w) { dlg.OnResult(w); };
            finishProgress.clear();
            onJobProgress = [&dlg, this](uintptr_t w, intptr_t l) {
                // The way through uint32_t keeps the low 32 bits and reads them as signed, so a
                // posted 0xFFFFFFFF arrives as the -1 that means unchanged.
                finishProgress.emplace_back(static_cast<int32_t>(static_cast<uint32_t>(w)), static_cast<int32_t>(l));
                dlg.OnProgress(w, l);
            };
            dlg.Start();
            ui.PumpUntil([&] { return dlg.Ended(); }, 20000);
            // Both callbacks hold a reference to dlg, so they must be cleared before it goes out
            // of scope.
            onJobEnded = nullptr;
            onJobProgress = nullptr;
            finishCounter = {dlg.Progress().GetTotal(), dlg.Progress().GetDone()};
            finishLights = dlg.Sender().Lights().All();
            finishSkipped = dlg.Sender().Skipped();
            return dlg.Result();
        };
        // The page posts its job messages to the window given here. A test that builds a new
        // wizard and runs the automatic configuration has to repeat both lines, or
        // RunAutoConfiguration would wait for an end that does not arrive.
        wizard = std::make_unique<QuickSetupWizard>(services);
        wizard->AutoConfiguration().SetWindow(&ui.Frame());
    }

    // The wizard goes first because its services hold a plain pointer to the document. The
    // document goes before the base class takes the transport down. ClearRouteTemplates is the
    // counterpart of BuildRouteTemplates in ReadGroupsFromUnit and runs for tests that did not
    // build them as well.
    void TearDown() override {
        wizard.reset();
        doc.reset();
        ClearRouteTemplates();
        TransportTest::TearDown();
    }

    // Mailboxes 119 and 120 are the unit's manager mailboxes (classes of
    // service 63 and 64), as its system record names them.
    void GiveUnitManagerMailboxes() { ASSERT_TRUE(unitsim::GiveManagerMailboxes(sim, 10)); }

    // The wizard started and on its second page, the PBX environment.
    void StartAtEnvironment() {
        // A failed ASSERT in this helper ends the helper and not the test. A caller that must not
        // go on after a failure wraps the call in ASSERT_NO_FATAL_FAILURE, as some tests do with
        // GoToFinishPage.
        ASSERT_TRUE(wizard->Sheet().Start());
        ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Security());
        EXPECT_EQ(wizard->Sheet().Buttons(), wizard::kNext) << "the first page offers Next only";
        ASSERT_TRUE(wizard->Sheet().Next());
        ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Environment());
    }

    // Next on the PBX environment page with the automatic configuration
    // accepted, and the job run to its end.
    void RunAutoConfiguration() {
        // Next starts the job, so the callback is set before it: the page learns of the job's end
        // through this call alone. The loop both delivers that message and watches for Running to
        // turn false.
        onJobEnded = [this](uintptr_t w) { wizard->AutoConfiguration().OnJobEnded(w); };
        ASSERT_TRUE(wizard->Sheet().Next());
        ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->AutoConfiguration());
        ASSERT_TRUE(ui.PumpUntil([&] { return !wizard->AutoConfiguration().Running(); }, 20000));
        onJobEnded = nullptr;
    }

    // Gives an empty block when the unit has no such record, so a comparison with a real block
    // fails instead of the read throwing.
    Bytes UnitBlock(uint32_t key) { return sim.table(0, key).value_or(Bytes()); }

    // The groups the quick setup's start reads: the classes of service, the
    // service settings and the system parameters with their groups.
    void ReadGroupsFromUnit() {
        // The routing-entry trees the program builds at its start.
        ports::BuildRouteTemplates();
        for (int g : {group::kMailboxes, group::kClassesOfService, group::kServiceSettings, group::kSystemParameters})
            ASSERT_TRUE(doc->EnsureGroupRead(g)) << "group " << g << ": " << ::testing::PrintToString(boxes.Shown());
    }

    // The wizard from its start to the finish page, the automatic
    // configuration declined.
    void GoToFinishPage() {
        // Set the answer to the environment page's question to Cancel before calling this, since
        // the fixture's OK would lead to the automatic configuration instead. Declining skips both
        // that page and the extension selection. The two plain Next calls then pass the mailbox
        // page and the port and trunk page.
        StartAtEnvironment();
        ASSERT_TRUE(wizard->Sheet().Next()) << "the automatic configuration declined";
        ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Mailboxes());
        ASSERT_TRUE(wizard->Sheet().Next());
        ASSERT_TRUE(wizard->Sheet().Next());
        ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Finish());
    }

    // The writes the unit received since `from`, as (table, key).
    std::vector<std::pair<uint32_t, uint32_t>> WritesSince(size_t from) {
        // `from` is an index into the transcript, taken earlier with transcriptSize, and clearing
        // the transcript in between would make it meaningless. A write without a table or key word
        // is listed with 0 in that place.
        std::vector<std::pair<uint32_t, uint32_t>> out;
        const auto entries = sim.transcript();
        for (size_t i = from; i < entries.size(); ++i)
            if (entries[i].code() == unitsim::pa::Write)
                out.emplace_back(entries[i].word(1).value_or(0), entries[i].word(2).value_or(0));
        return out;
    }

    // The unit's administration table as a READ gives it now.
    Bytes ReadAdmin() {
        // ReadTable returns 0 on success, and any other result gives an empty block. Callers
        // therefore check the size before they compare ranges inside it.
        CVMCmdRead read(0);
        CDataBuffer buffer;
        if (engine->ReadTable(&read, buffer, 5000)) return {};
        const uint8_t* bytes = buffer.GetBytes();
        return Bytes(bytes, bytes + buffer.GetSize());
    }

    // The document keeps pointers to ui and boxes, which are declared before it and so are
    // destroyed after it.
    UiQueue ui;
    AnsweringBoxes boxes;
    std::vector<int> codes;
    std::function<void(uintptr_t)> onJobEnded;
    std::function<void(uintptr_t, intptr_t)> onJobProgress;
    // The finish's byte counter as the worker posted it (total, done; -1
    // unchanged), and its values at the end.
    std::vector<std::pair<int32_t, int32_t>> finishProgress;
    // Total first, then done, as in finishProgress, but with the dialog's final values instead of
    // the posted ones.
    std::pair<uint32_t, uint32_t> finishCounter;
    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::QuickSetup> unit;
    std::unique_ptr<CRaduradDoc> doc;
    // This initialiser runs before SetUp has chosen the engine. The lambda reads the member at
    // each call, so the writer still gets the engine set later.
    CTransportQuickSetupWriter writer{[this] { return engine; }};
    QuickSetupServices services;
    std::unique_ptr<QuickSetupWizard> wizard;
    // Indexed by the finish_light values and empty until a finish has run.
    std::vector<int> finishLights;
    // Steps that had nothing to send. Their lights still end as done, so the lights alone do not
    // tell a skipped step from one that was sent.
    std::vector<size_t> finishSkipped;
    // Can only switch the length change on: false leaves the value the wizard itself put into the
    // finish data.
    bool lengthChanged = false;
    Bytes original;
};

// Accepts every page in turn, then compares what the unit holds with the document. The other tests
// leave this path at one point each.
TEST_F(console_wizards_QuickSetup, WholeQuickSetupReachesTheUnit) {
    StartAtEnvironment();
    EXPECT_FALSE(wizard->Environment().Rows().empty()) << "the PBX environment is shown";
    RunAutoConfiguration();
    EXPECT_EQ(wizard->Sheet().Buttons(), wizard::kBack | wizard::kNext);
    CQuickSetupAutoConfig& job = wizard->AutoConfiguration().Job();
    EXPECT_EQ(job.Lights().All(), std::vector<int>(5, qsetup::kLightDone));
    EXPECT_EQ(job.Extensions(), (std::vector<ExtensionEntry>{{"201", "Smith"}, {"222", "Jones"}}));
    ASSERT_EQ(job.VpsPorts().size(), 24u);
    EXPECT_EQ(job.VpsPorts()[23], "324");
    // The port answer must reach the document's system parameters as well as the job's own list,
    // so the first entry of the tree is read back as 301.
    CParametersTree& ports = doc->Sets().System()->GetVpsPortExtensionTree();
    CParametersNode* first = ports.GetChildItem(ports.GetRootItem());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->GetParameterDescriptor()->GetValueAsString().c_str()), "301");
    // The run writes the environment block to the unit, and the document's table must hold the
    // same bytes afterwards.
    EXPECT_EQ(UnitBlock(qsetup::kPbxEnvKey), Block(doc->AdminTable(), qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize));

    ASSERT_TRUE(wizard->Sheet().Next()) << ::testing::PrintToString(boxes.Shown());
    ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Extensions()) << ::testing::PrintToString(boxes.Shown());
    EXPECT_FALSE(wizard->Extensions().LengthChanged()) << "the extensions are as long as the mailbox numbers";
    ASSERT_TRUE(wizard->Sheet().Next());
    ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Mailboxes());
    // A mailbox deleted earlier goes at the finish.
    CMailboxList& list = doc->Groups().Mailboxes();
    // Taking the row out is also why the count of mailbox writes expected below is one less than
    // the unit's mailbox count.
    list.RemoveAt(list.FindByNumber("110"));
    doc->Groups().DeletedMailboxes() = {110};
    ASSERT_TRUE(wizard->Sheet().Next());
    EXPECT_TRUE(wizard->Mailboxes().SnapshotTaken());
    ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->PortTrunk());
    ASSERT_TRUE(wizard->Sheet().Next());
    ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Finish());
    EXPECT_EQ(wizard->Finish().Shown().year, 2008) << "the unit's date";
    EXPECT_EQ(wizard->Finish().Shown().minute, 30);
    // The unit stores this as 24, 5, 6, 7, 8 and a zero for the seconds, with the year counted
    // from 2000. The refused date on the next line must leave it in place, which the read from the
    // unit confirms later.
    ASSERT_TRUE(wizard->Finish().SetDateTime({2024, 5, 6, 7, 8}));
    EXPECT_FALSE(wizard->Finish().SetDateTime({2037, 1, 1, 0, 0})) << "the pickers end in 2036";
    ASSERT_TRUE(wizard->Sheet().Finish()) << ::testing::PrintToString(boxes.Shown());
    EXPECT_EQ(wizard->Sheet().Result(), wizard::kResultFinish);
    // Without a window the test has to report the end itself. The snapshot file is removed through
    // this call, as the check for it further down expects.
    wizard->Ended(wizard->Sheet().Result());
    for (size_t light = 0; light < finish_light::kCount; ++light)
        EXPECT_EQ(finishLights[light], qsetup::kLightDone) << light;
    // The byte counter followed each record: the date and time, the PBX
    // environment, the classes of service when they went, the service groups
    // with the port and trunk groups as one transfer, the two security
    // records.
    std::vector<std::pair<int32_t, int32_t>> counted{{6, 0}, {296, 0}};
    // The 4096 bytes of the classes of service are expected only when that step was not skipped,
    // so the list of skipped steps decides what the sequence must look like.
    if (std::find(finishSkipped.begin(), finishSkipped.end(), finish_light::kClassOfService) == finishSkipped.end())
        counted.emplace_back(4096, 0);
    // In each pair the first number is the total and the second the bytes done. The 1624 bytes are
    // announced once. The count then stands at 1536 after the first record and at 1560 after the
    // next 24 bytes, while the last 64 bring no post of their own. These are the bytes 52 to 1676
    // compared below.
    for (const auto& step : {std::pair{1624, 0}, {-1, 1536}, {-1, 1560}, {36, 0}, {14, 0}}) counted.push_back(step);
    EXPECT_EQ(finishProgress, counted);
    // The last record announces 14 bytes and nothing is posted after it, so the counter ends at a
    // total of 14 with 0 done.
    EXPECT_EQ(finishCounter, std::make_pair(14u, 0u));

    // Reading the unit back shows what the wizard set.
    EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.dateTime; }), (Bytes{24, 5, 6, 7, 8, 0}));
    const Bytes admin = ReadAdmin();
    // The comparisons below form iterators at fixed offsets, so a failed or short read has to stop
    // the test here.
    ASSERT_EQ(admin.size(), CRaduradDoc::kAdminSize);
    EXPECT_TRUE(std::equal(admin.begin() + qsetup::kPbxEnvOffset,
                           admin.begin() + qsetup::kPbxEnvOffset + qsetup::kPbxEnvSize,
                           doc->AdminTable().begin() + qsetup::kPbxEnvOffset));
    EXPECT_TRUE(std::equal(admin.begin() + 52, admin.begin() + 1676, doc->AdminTable().begin() + 52))
        << "service groups, port and trunk groups";
    EXPECT_TRUE(maintenance->with([](unitsim::MaintenanceState& st) {
        for (bool off : st.offline)
            if (off) return false;
        return true;
    })) << "every line on line";
    EXPECT_TRUE(doc->Groups().DeletedMailboxes().empty());
    size_t deletes = 0, mailboxWrites = 0;
    // Mailbox writes and deletions both go to table 1, and the key 0xFFFE marks a deletion. The
    // conditional picks the counter to raise, so each write to that table is counted exactly once.
    for (const auto& e : sim.transcript())
        if (e.code() == unitsim::pa::Write && e.word(1) == 1u) ++(e.word(2) == 0xFFFEu ? deletes : mailboxWrites);
    EXPECT_EQ(deletes, 1u) << "mailbox 110 deleted";
    EXPECT_EQ(mailboxWrites, static_cast<size_t>(unitsim::kRealisticMailboxCount - 1))
        << "the document's mailboxes (read for the extension selection) are written";
    EXPECT_FALSE(std::filesystem::exists(GetDataFilePath(qswiz::kMailboxSnapshot)));
    EXPECT_TRUE(sim.waitForCommand(unitsim::pa::OnLine, std::chrono::milliseconds(100)).has_value());
    // Without a length change the data of a system initialisation stay in
    // the document.
    for (size_t light = finish_light::kCallerIdRouting; light <= finish_light::kInitializeSystem; ++light)
        EXPECT_NE(std::find(finishSkipped.begin(), finishSkipped.end(), light), finishSkipped.end()) << light;
    // Goes through the whole transcript, not just the finish. The tables and keys ruled out here
    // are the ones the next test expects after a length change, apart from the custom service
    // tables 5 and 15.
    for (const auto& [table, key] : WritesSince(0)) {
        EXPECT_TRUE(table != 3 && table != 6 && table != 7 && table != 8) << "table " << table;
        if (table == 0) EXPECT_TRUE(key != 6 && key != 7 && key != 9 && key != 19 && key != 26) << "key " << key;
    }
}

// The counterpart of the test before it: with lengthChanged set, the parts that stayed in the
// document there must go out. The extension page is not visited, so the fixture sets the flag when
// the finish dialog starts.
TEST_F(console_wizards_QuickSetup, ALongerMailboxNumberSendsTheInitialisationDataAndClassesFromTheSet) {
    ASSERT_NO_FATAL_FAILURE(ReadGroupsFromUnit());
    boxes.answers[T("IDMsgWizPBXEnvironement_cpp1")] = mb::kIdCancel;
    // A class renamed in the document's set; the initialisation record as a
    // length change leaves it (its last byte is the unit's own).
    ASSERT_TRUE(programtest::RenameClassOfService(*doc, 9, "Sales"));
    constexpr size_t kInitRecord = 6770;
    // XOR with a value other than zero changes the byte whatever it held. Finding the same byte on
    // the unit afterwards shows that the record was really sent, up to its last byte at 6770 + 7 =
    // 6777.
    doc->AdminTable()[kInitRecord + 7] ^= 0x5A;
    const uint8_t lastByte = doc->AdminTable()[kInitRecord + 7];
    doc->MarkGroupDirty(group::kServiceSettings, dirty3::kCallerIdRouting | dirty3::kHolidays);
    doc->MarkGroupDirty(group::kSystemParameters, dirty4::kMailboxGroups);
    // The call-flow editor works on the service settings' own tables, not
    // on the document's images.
    unsigned char* outside = nullptr;
    // Returns the custom service table and hands out the outside numbers through the second
    // argument. Both point into the service settings themselves, so the edits below need no
    // further call, and the same pointers are read again after the finish.
    unsigned char* custom = GetCustomServiceTableBuffers(doc->Groups().ServiceSettings(), &outside);
    // Changing the very last byte makes the later comparison fail if the table is sent short.
    const size_t lastCustom = customservice::kTableSize - 1;
    custom[lastCustom] ^= 0x33;
    outside[0] ^= 0x33;
    ASSERT_NO_FATAL_FAILURE(GoToFinishPage());
    lengthChanged = true;
    // Taken after the walk through the pages, so that the list holds the writes of the finish
    // alone.
    const size_t from = sim.transcriptSize();
    ASSERT_TRUE(wizard->Sheet().Finish()) << ::testing::PrintToString(boxes.Shown());
    for (size_t light = 0; light < finish_light::kCount; ++light)
        EXPECT_EQ(finishLights[light], qsetup::kLightDone) << light;
    EXPECT_EQ(finishSkipped, (std::vector<size_t>{finish_light::kDateTime, finish_light::kDeleteMailboxes}))
        << "the clock was not changed and nothing was deleted";

    // The custom services, then the nine parts in their order.
    using Write = std::pair<uint32_t, uint32_t>;
    const uint32_t whole = unitsim::kNoKey;
    // A table sent as a whole has no key and is listed with kNoKey. The last five are single
    // records of table 0.
    const std::vector<Write> expected = {{5, whole}, {15, whole}, {6, whole}, {7, whole}, {8, whole}, {3, whole},
                                         {0, 6},     {0, 7},      {0, 19},    {0, 9},     {0, 26}};
    const std::vector<Write> writes = WritesSince(from);
    // std::search looks for the expected writes as one unbroken run in this order. Other writes
    // may come before or after it, but not in between.
    EXPECT_NE(std::search(writes.begin(), writes.end(), expected.begin(), expected.end()), writes.end())
        << ::testing::PrintToString(writes);

    // Reading the unit back.
    const Bytes admin = ReadAdmin();
    ASSERT_EQ(admin.size(), CRaduradDoc::kAdminSize);
    EXPECT_EQ(admin[kInitRecord + 7], lastByte);
    // Pairs of offset and size in the administration table. The first record's 263 bytes from 1676
    // end at 1939, where the second begins; the others have gaps before them.
    for (const auto& [offset, size] :
         std::vector<std::pair<size_t, size_t>>{{1676, 263}, {1939, 20}, {1964, 1360}, {4928, 18}, {kInitRecord, 8}})
        EXPECT_TRUE(
            std::equal(admin.begin() + offset, admin.begin() + offset + size, doc->AdminTable().begin() + offset))
            << "record at " << offset;
    for (const auto& [table, section] : std::vector<std::pair<uint32_t, int>>{{3, imagefile::kMailboxGroups},
                                                                              {6, imagefile::kCallerIdRouting},
                                                                              {7, imagefile::kDidRouting},
                                                                              {8, imagefile::kPinRouting}}) {
        Bytes unit = sim.table(table).value_or(Bytes());
        // The unit's table and the document's section may differ in length. Cutting or padding
        // with zeros to the section's size limits the comparison to what the document holds.
        unit.resize(doc->Section(section).size());
        EXPECT_EQ(unit, doc->Section(section)) << "table " << table;
    }
    EXPECT_EQ(programtest::ClassOfServiceName(*doc, sim.table(2).value_or(Bytes()), admin, 9), "Sales");
    const Bytes customOnUnit = sim.table(5).value_or(Bytes());
    const Bytes outsideOnUnit = sim.table(15).value_or(Bytes());
    // Checked with ASSERT because the lines below index into both tables.
    ASSERT_GT(customOnUnit.size(), lastCustom);
    ASSERT_FALSE(outsideOnUnit.empty());
    EXPECT_EQ(customOnUnit[lastCustom], custom[lastCustom]) << "the edited custom services";
    EXPECT_EQ(outsideOnUnit[0], outside[0]) << "the edited outside numbers";

    // What went out is no longer marked as changed.
    EXPECT_EQ(doc->GroupDirty(group::kServiceSettings) &
                  (dirty3::kCallerIdRouting | dirty3::kHolidays | dirty3::kCustomServices),
              0u);
    EXPECT_EQ(doc->GroupDirty(group::kSystemParameters) & dirty4::kMailboxGroups, 0u);
    EXPECT_EQ(doc->GroupDirty(group::kClassesOfService), 0u);
}

// Each case makes the unit refuse or spoil one step of the job. The page must then offer Back and
// Cancel only, and Cancel must leave the unit and the document with the block from before the run.
TEST_F(console_wizards_QuickSetup, AutoConfigurationRefusalsKeepThePageAndTheUnit) {
    struct Case {
        const char* what;
        std::function<void(unitsim::QuickSetupState&)> refuse;
        const char* text;
        bool written;  // the new PBX environment reached the unit
    };
    // The environment is written before the lists are asked for. Refusing that write therefore
    // leaves the unit as it was, while the four later failures happen with the new environment
    // already on the unit.
    const Case cases[] = {
        {"PBX environment write",
         [](auto& st) {
             st.refusedWrites.insert({0u, qsetup::kPbxEnvKey});
         },
         "IDMsgWizAutoConfigurationPage_cpp2", false},
        {"extension list", [](auto& st) { st.refusedKinds.insert(4u); }, "IDMsgWizAutoConfigurationPage_cpp3", true},
        {"extension record not BCD", [](auto& st) { st.extensions[0] = 0xAB; }, "IDMsgWizAutoConfigurationPage_cpp8",
         true},
        {"VPS ports", [](auto& st) { st.refusedKinds.insert(5u); }, "IDMsgWizAutoConfigurationPage_cpp9", true},
        {"VPS port answer too short", [](auto& st) { st.vpsPorts.resize(50); }, "IDMsgWizAutoConfigurationPage_cpp9",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setTable(0, qsetup::kPbxEnvKey, original);
        unit->with([&](unitsim::QuickSetupState& st) {
            st.refusedKinds.clear();
            st.refusedWrites.clear();
            st.vpsPorts = unitsim::vpsPortBlock({"301"});
            st.extensions = unitsim::autoConfigRecord("201", "Smith");
            // Comes last because some cases damage the good answers set just above, for example by
            // overwriting the first byte of the extension record or cutting the port answer to 50
            // bytes.
            c.refuse(st);
        });
        wizard = std::make_unique<QuickSetupWizard>(services);
        wizard->AutoConfiguration().SetWindow(&ui.Frame());
        // Empties the list so that the last box read below belongs to this case and not to the one
        // before.
        boxes.shown.clear();
        StartAtEnvironment();
        RunAutoConfiguration();
        EXPECT_EQ(wizard->Sheet().ActivePage(), &wizard->AutoConfiguration()) << "the user stays on the page";
        EXPECT_EQ(boxes.Shown().back(), T(c.text));
        EXPECT_EQ(wizard->Sheet().Buttons(), wizard::kBack) << "only Back";
        EXPECT_TRUE(wizard->Sheet().CancelEnabled());
        EXPECT_EQ(wizard->AutoConfiguration().Job().PbxEnvironmentWritten(), c.written);
        for (int light : wizard->AutoConfiguration().Job().Lights().All()) EXPECT_NE(light, qsetup::kLightRunning);

        // Cancel puts the unit's PBX environment back when it was changed.
        unit->with([](unitsim::QuickSetupState& st) { st.refusedWrites.clear(); });
        // Marks where the Cancel begins. Only writes from here on are counted: one when the run
        // had changed the unit, none otherwise.
        const size_t before = sim.transcriptSize();
        ASSERT_TRUE(wizard->Sheet().Cancel());
        wizard->Ended(wizard->Sheet().Result());
        EXPECT_EQ(UnitBlock(qsetup::kPbxEnvKey), original);
        EXPECT_EQ(Block(doc->AdminTable(), qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize), original);
        size_t writes = 0;
        const auto entries = sim.transcript();
        for (size_t i = before; i < entries.size(); ++i)
            if (entries[i].code() == unitsim::pa::Write) ++writes;
        EXPECT_EQ(writes, c.written ? 1u : 0u) << "a restore only after a write";
    }
}

// The automatic configuration's lists of 0 bytes: each is one empty data
// packet after READY, taken and acknowledged, and the exchange after it gets
// its own answer.
TEST_F(console_wizards_QuickSetup, ListsOfNoBytesAreTakenAndTheNextExchangeSucceeds) {
    unit->with([](unitsim::QuickSetupState& st) {
        st.extensions.clear();
        st.vpsPorts.clear();
    });
    for (uint32_t kind : {4u, 5u}) {
        SCOPED_TRACE(kind);
        // READY and the acknowledgement are looked for in the transcript, so those of the previous
        // exchange must not be found.
        sim.clearTranscript();
        // Starts with three bytes in it, so finding it empty shows that the answer replaced the
        // old content.
        std::vector<uint8_t> list{1, 2, 3};
        ASSERT_EQ(writer.QueryBlock(kind, 1500, qsetup::kMaxExtensionListBytes, list), 0);
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(ui.PumpUntil(
            [&] {
                // The acknowledgement may reach the simulator after QueryBlock has returned, so
                // the transcript is fetched anew at each poll. A ReturnOk counts only after a
                // Ready, because an earlier one would belong to another step.
                const auto t = sim.transcript();
                bool ready = false;
                for (const auto& e : t) {
                    if (e.type != unitsim::kCommand) continue;
                    if (e.code() == unitsim::pa::Ready) ready = true;
                    if (ready && e.code() == unitsim::pa::ReturnOk) return true;
                }
                return false;
            },
            5000))
            << "the empty packet was not acknowledged";
        uint8_t dateTime[6] = {};
        // If the empty packet were still waiting on the link, this exchange would take it for its
        // own answer. Getting the unit's real date and time shows that both sides are in step.
        ASSERT_EQ(writer.ReadDateTime(dateTime), 0);
        EXPECT_EQ(Bytes(dateTime, dateTime + 6),
                  maintenance->with([](unitsim::MaintenanceState& st) { return st.dateTime; }));
        EXPECT_TRUE(engine->IsConnected());
    }
    // The job takes both and stops at the port answer, which holds no port:
    // the link stays up and in step for the Cancel that puts the unit back.
    StartAtEnvironment();
    RunAutoConfiguration();
    // An empty extension list is accepted, and the run gets as far as the ports, whose failure
    // text is the last box.
    EXPECT_EQ(boxes.Shown().back(), T("IDMsgWizAutoConfigurationPage_cpp9"));
    EXPECT_TRUE(wizard->AutoConfiguration().Job().Extensions().empty());
    EXPECT_TRUE(engine->IsConnected());
    ASSERT_TRUE(wizard->Sheet().Cancel());
    wizard->Ended(wizard->Sheet().Result());
    EXPECT_EQ(UnitBlock(qsetup::kPbxEnvKey), original);

    // A unit that does not answer may still answer later: the link is out
    // of step and ends as a lost link rather than staying up and wrong.
    unitsim::Faults silent;
    silent.silent = true;
    sim.setFaults(silent);
    std::vector<uint8_t> list;
    EXPECT_EQ(writer.QueryBlock(4, 300, qsetup::kMaxExtensionListBytes, list), vmresult::kTimeout);
    EXPECT_TRUE(ui.PumpUntil([&] { return !engine->IsConnected(); }, 5000)) << "the link is let go";
    // The unit answers again from here on, so the failure expected next comes from the lost link
    // and not from the silence.
    sim.setFaults({});
    // The quick setup ended then cannot put the lines back, and says so.
    EXPECT_TRUE(doc->AbandonQuickSetup());
    EXPECT_EQ(boxes.Shown().back(), T("IDMsgQuickSetupLinesLeftOffLine"));
}

// A Cancel whose restore the unit refuses says so, and the document keeps
// the environment the unit still holds, so the two agree.
TEST_F(console_wizards_QuickSetup, ARefusedRestoreOfTheEnvironmentIsShownAndTheDocumentFollowsTheUnit) {
    unit->with([](unitsim::QuickSetupState& st) {
        st.refusedKinds.insert(4u);  // the run stops after its environment write
    });
    StartAtEnvironment();
    RunAutoConfiguration();
    ASSERT_TRUE(wizard->AutoConfiguration().Job().PbxEnvironmentWritten());
    const Bytes written = UnitBlock(qsetup::kPbxEnvKey);
    // Added only after the run, because the same refusal set earlier would have stopped the run's
    // own write and left nothing to restore.
    unit->with([](unitsim::QuickSetupState& st) { st.refusedWrites.insert({0u, qsetup::kPbxEnvKey}); });
    boxes.shown.clear();
    ASSERT_TRUE(wizard->Sheet().Cancel());
    wizard->Ended(wizard->Sheet().Result());
    // One copy serves both iterators below: begin and end of two Shown calls would belong to
    // different vectors.
    const std::vector<std::string> shown = boxes.Shown();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), T(CQuickSetupAutoConfig::RestoreFailureKey())), 1)
        << testing::PrintToString(shown);
    EXPECT_EQ(UnitBlock(qsetup::kPbxEnvKey), written);
    EXPECT_EQ(Block(doc->AdminTable(), qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize), written);
}

// Two runs, then Cancel: the unit gets back what it had before the quick
// setup, not what the first run wrote, also when the unit refused the first
// run's environment (the document then still holds the unit's block for the
// second run to keep).
TEST_F(console_wizards_QuickSetup, CancelAfterTwoRunsRestoresTheEnvironmentOfBeforeTheFirst) {
    // Changes one PBX environment value so that the encoded block differs
    // from `from`; false when no value does.
    auto change = [this](const Bytes& from) {
        for (const auto& row : wizard->Environment().Rows()) {
            for (const char* other : {"1", "2", "3"}) {
                // The condition also makes the change: SetValue runs only when the value differs
                // from the current one, and a value the page refuses moves on to the next
                // candidate.
                if (row.value == other || !wizard->Environment().SetValue(row.id, other)) continue;
                // Encodes into a copy of the table, so trying out values does not alter the
                // document's own bytes.
                std::array<uint8_t, CRaduradDoc::kAdminSize> encoded = doc->AdminTable();
                if (doc->Sets().EncodeSystem(encoded.data(), CRaduradDoc::kAdminSize) &&
                    Block(encoded, qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize) != from)
                    return true;
                wizard->Environment().SetValue(row.id, row.value);
            }
        }
        return false;
    };
    for (const bool firstRefused : {false, true}) {
        SCOPED_TRACE(firstRefused ? "the first write refused" : "both runs written");
        // The second round must start like the first. The unit's record and the document's bytes
        // are set back, and Decode then brings the decoded parameters into line with those bytes.
        // Without it the environment page would still work on values of the round before.
        sim.setTable(0, qsetup::kPbxEnvKey, original);
        std::memcpy(doc->AdminTable().data() + qsetup::kPbxEnvOffset, original.data(), qsetup::kPbxEnvSize);
        doc->Sets().Decode(doc->AdminTable().data(), CRaduradDoc::kAdminSize, doc->GetSystemType());
        wizard = std::make_unique<QuickSetupWizard>(services);
        wizard->AutoConfiguration().SetWindow(&ui.Frame());
        unit->with([&](unitsim::QuickSetupState& st) {
            if (firstRefused) st.refusedWrites.insert({0u, qsetup::kPbxEnvKey});
        });
        StartAtEnvironment();
        ASSERT_TRUE(change(original)) << "no PBX environment value changes the block";
        RunAutoConfiguration();
        // Equals the original when the write was refused and differs from it otherwise. Both are
        // checked below, so the second run is known to start from the intended state.
        const Bytes firstRun = UnitBlock(qsetup::kPbxEnvKey);
        if (firstRefused) {
            ASSERT_EQ(wizard->Sheet().Buttons(), wizard::kBack);
            ASSERT_EQ(firstRun, original);
            EXPECT_EQ(Block(doc->AdminTable(), qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize), original)
                << "the document holds what the unit holds";
            unit->with([](unitsim::QuickSetupState& st) { st.refusedWrites.clear(); });
        } else {
            ASSERT_EQ(wizard->Sheet().Buttons(), wizard::kBack | wizard::kNext);
            ASSERT_NE(firstRun, original);
        }
        ASSERT_TRUE(wizard->Sheet().Back());
        // The second block must differ from the first run's, otherwise a Cancel could not be seen
        // to undo the later run.
        ASSERT_TRUE(change(firstRun));
        RunAutoConfiguration();
        ASSERT_EQ(wizard->Sheet().Buttons(), wizard::kBack | wizard::kNext);
        ASSERT_NE(UnitBlock(qsetup::kPbxEnvKey), firstRun);
        ASSERT_TRUE(wizard->Sheet().Cancel());
        EXPECT_EQ(UnitBlock(qsetup::kPbxEnvKey), original) << "what the unit had before the first run";
        EXPECT_EQ(Block(doc->AdminTable(), qsetup::kPbxEnvOffset, qsetup::kPbxEnvSize), original);
    }
}

// The list check reports its progress to the page at each new percentage
// (posted by the job); the page's text says the percentage.
TEST_F(console_wizards_QuickSetup, TheListCheckReportsEachNewPercentageToThePage) {
    struct Case {
        int records;
        size_t reports;
    };
    // With 3 records each one moves the percentage by about a third, so there are 3 reports. With
    // 250 records several share a percentage, so there are only 100 reports.
    for (const Case c : {Case{3, 3}, Case{250, 100}}) {
        SCOPED_TRACE(c.records);
        unit->with([&](unitsim::QuickSetupState& st) {
            st.extensions.clear();
            for (int i = 0; i < c.records; ++i) {
                // Numbers run from 5000 upwards, for 250 records to 5249, so no extension occurs
                // twice in the list.
                const Bytes r = unitsim::autoConfigRecord(std::to_string(5000 + i), "Name");
                st.extensions.insert(st.extensions.end(), r.begin(), r.end());
            }
        });
        wizard = std::make_unique<QuickSetupWizard>(services);
        wizard->AutoConfiguration().SetWindow(&ui.Frame());
        std::vector<std::pair<uint32_t, uint32_t>> posted;
        std::vector<std::string> texts;
        // Replaces the fixture's handler, so the end of the job has to be passed on here as well:
        // RunAutoConfiguration waits for it. The text is read right after each report, while it
        // still shows that percentage.
        ui.SetFrameHandler([&](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            if (msg == qsetup::kJobProgress) {
                posted.emplace_back(static_cast<uint32_t>(w), static_cast<uint32_t>(l));
                wizard->AutoConfiguration().OnRecordProgress(static_cast<uint32_t>(w), static_cast<uint32_t>(l));
                texts.push_back(wizard->AutoConfiguration().ProgressText());
            }
            if (msg == qsetup::kJobEnded && onJobEnded) onJobEnded(w);
            return 0;
        });
        StartAtEnvironment();
        RunAutoConfiguration();
        // Reports may still be queued when the job has ended. The result of the wait is not looked
        // at, because the check of the count that follows fails if some did not come.
        ui.PumpUntil([&] { return posted.size() >= c.reports; }, 5000);
        ASSERT_EQ(posted.size(), c.reports);
        EXPECT_EQ(posted.back(), std::make_pair(uint32_t(c.records), uint32_t(c.records)));
        EXPECT_EQ(texts.back(), T("IDWizAutoConfigurationPage.Progress") + " (100%)...");
        // A set drops equal texts, so its size matches the list's only when no two reports gave
        // the page the same text.
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size()) << "a text per percentage";
        ASSERT_TRUE(wizard->Sheet().Cancel());
        wizard->Ended(wizard->Sheet().Result());
    }
}

// Runs the finish once for each part the unit can refuse. The dialog must stop at that part with
// its own text, and the wizard must stay open so that the user can go back or try again.
TEST_F(console_wizards_QuickSetup, FinishRefusalsStayOnTheFinishPageWithTheirText) {
    struct Case {
        const char* what;
        std::function<void(unitsim::QuickSetupState&)> refuse;
        // Holds the finished text, unlike the automatic configuration's cases, which hold a key.
        // Some entries look theirs up with T and others give the words themselves.
        std::string text;
        // The light of the step that stops the finish. It must end idle, neither done nor still
        // running.
        size_t failedLight;
        // The extension selection page lengthened the mailbox numbers.
        bool lengthChanged = false;
    };
    const Case cases[] = {
        {"date and time", [](auto& st) { st.refusedKinds.insert(3u); }, T("IDExceptQuickSetupFinishDlg_cpp2"),
         finish_light::kDateTime},
        {"PBX environment",
         [](auto& st) {
             st.refusedWrites.insert({0u, 12u});
         },
         T("IDExceptQuickSetupFinishDlg_cpp7"), finish_light::kPbxEnvironment},
        {"mailboxes",
         [](auto& st) {
             st.refusedWrites.insert({1u, unitsim::kNoKey});
         },
         T("IDExceptQuickSetupFinishDlg_cpp10"), finish_light::kSendMailboxes},
        {"service groups",
         [](auto& st) {
             // Service, port and trunk groups share one light but are three records with three
             // texts, so each is refused in turn.
             st.refusedWrites.insert({0u, 3u});
         },
         T("IDNewMessageQuickSetupFinishDlg04"), finish_light::kPortTrunk},
        {"port groups",
         [](auto& st) {
             st.refusedWrites.insert({0u, 4u});
         },
         T("IDNewMessageQuickSetupFinishDlg05"), finish_light::kPortTrunk},
        {"trunk groups",
         [](auto& st) {
             st.refusedWrites.insert({0u, 5u});
         },
         T("IDNewMessageQuickSetupFinishDlg06"), finish_light::kPortTrunk},
        {"security",
         [](auto& st) {
             st.refusedWrites.insert({0u, 2u});
         },
         T("IDExceptQuickSetupFinishDlg_cpp14"), finish_light::kSecurity},
        {"deletions",
         [](auto& st) {
             st.refusedWrites.insert({1u, 0xFFFEu});
         },
         T("IDExceptQuickSetupFinishDlg_cpp8"), finish_light::kDeleteMailboxes},
        {"lines", [](auto& st) { st.refuseOnLine = true; }, T("IDExceptQuickSetupFinishDlg_cpp16"),
         finish_light::kOnLine},
        {"classes of service",
         [](auto& st) {
             st.refusedWrites.insert({2u, unitsim::kNoKey});
         },
         T("IDExceptQuickSetupFinishDlg_cpp12"), finish_light::kClassOfService},
        {"custom services",
         [](auto& st) {
             // The two custom service tables, 5 and 15, share a light as well, and only the text
             // tells which one failed. From here on the cases set lengthChanged, because these
             // parts are not sent without it.
             st.refusedWrites.insert({5u, unitsim::kNoKey});
         },
         "Cannot send Custom Service Parameters (CSI).", finish_light::kCustomServices, true},
        {"outside numbers",
         [](auto& st) {
             st.refusedWrites.insert({15u, unitsim::kNoKey});
         },
         "Cannot send Custom Service Parameters (CSO).", finish_light::kCustomServices, true},
        {"caller ID routing",
         [](auto& st) {
             st.refusedWrites.insert({6u, unitsim::kNoKey});
         },
         "Cannot write Caller ID Settings.", finish_light::kCallerIdRouting, true},
        {"DID routing",
         [](auto& st) {
             st.refusedWrites.insert({7u, unitsim::kNoKey});
         },
         "Cannot write DID Settings.", finish_light::kDidRouting, true},
        {"PIN routing",
         [](auto& st) {
             st.refusedWrites.insert({8u, unitsim::kNoKey});
         },
         "Cannot write PIN Settings.", finish_light::kPinRouting, true},
        {"mailbox groups",
         [](auto& st) {
             st.refusedWrites.insert({3u, unitsim::kNoKey});
         },
         "Cannot write Mailbox Group Parameters.", finish_light::kMailboxGroups, true},
        {"operator service",
         [](auto& st) {
             st.refusedWrites.insert({0u, 6u});
         },
         "Cannot write Service Settings Parameters", finish_light::kOperatorService, true},
        {"rotary telephone service",
         [](auto& st) {
             st.refusedWrites.insert({0u, 7u});
         },
         "Cannot write Service Settings Parameters", finish_light::kRotaryService, true},
        {"fax management",
         [](auto& st) {
             st.refusedWrites.insert({0u, 19u});
         },
         "Cannot send System Parameters Settings (FAX Management)", finish_light::kFaxManagement, true},
        {"holidays",
         [](auto& st) {
             st.refusedWrites.insert({0u, 9u});
         },
         "Cannot write Holliday Settings", finish_light::kHolidays, true},
        {"system initialisation",
         [](auto& st) {
             st.refusedWrites.insert({0u, 26u});
         },
         "Cannot Initialize System", finish_light::kInitializeSystem, true},
    };
    // The groups are read once for all cases, and what a case changes in them carries over to the
    // next. The loop therefore sets the deletions, the date and the change marks again each time.
    ASSERT_NO_FATAL_FAILURE(ReadGroupsFromUnit());
    // Mailbox 110 deleted in the document (a number the list still holds is
    // not deleted on the unit).
    CMailboxList& mailboxes = doc->Groups().Mailboxes();
    ASSERT_GE(mailboxes.FindByNumber("110"), 0);
    mailboxes.RemoveAt(mailboxes.FindByNumber("110"));
    // Changed parts of the service settings and the light of each.
    const std::pair<size_t, uint32_t> marks[] = {{finish_light::kCallerIdRouting, dirty3::kCallerIdRouting},
                                                 {finish_light::kDidRouting, dirty3::kDidRouting},
                                                 {finish_light::kPinRouting, dirty3::kPinRouting},
                                                 {finish_light::kHolidays, dirty3::kHolidays}};
    boxes.answers[T("IDMsgWizPBXEnvironement_cpp1")] = mb::kIdCancel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit->with([&](unitsim::QuickSetupState& st) {
            st.refusedKinds.clear();
            st.refusedWrites.clear();
            st.refuseOnLine = false;
            c.refuse(st);
        });
        // No window is set for the automatic configuration here, because every case declines it
        // and its job does not run.
        wizard = std::make_unique<QuickSetupWizard>(services);
        StartAtEnvironment();
        ASSERT_TRUE(wizard->Sheet().Next()) << "the automatic configuration declined";
        ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Mailboxes());
        // Mailbox 110 deleted earlier (a number still in the list is not deleted).
        if (const int i = doc->Groups().Mailboxes().FindByNumber("110"); i >= 0) doc->Groups().Mailboxes().RemoveAt(i);
        // Set again for each case, since a deletion the unit accepted in an earlier case has
        // emptied this list.
        doc->Groups().DeletedMailboxes() = {110};
        ASSERT_TRUE(wizard->Sheet().Next());
        ASSERT_TRUE(wizard->Sheet().Next());
        ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Finish());
        // An unchanged clock is skipped at the finish, and then the refusal of the date and time
        // could not show. Setting a date makes that step run.
        ASSERT_TRUE(wizard->Finish().SetDateTime({2020, 1, 2, 3, 4}));
        lengthChanged = c.lengthChanged;
        // Marks all four parts again, as an earlier case may have sent some. The round's last
        // check relies on the lights being numbered in sending order. With PIN routing refused,
        // caller ID and DID routing have lost their marks, while PIN routing and holidays keep
        // theirs. Without a length change none of them is sent, and all four stay marked.
        for (const auto& [light, bit] : marks) doc->MarkGroupDirty(group::kServiceSettings, bit);
        boxes.shown.clear();
        EXPECT_FALSE(wizard->Sheet().Finish());
        EXPECT_FALSE(wizard->Sheet().Ended());
        EXPECT_EQ(wizard->Sheet().ActivePage(), &wizard->Finish());
        EXPECT_EQ(wizard->Sheet().Buttons(), wizard::kBack | wizard::kFinish);
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_EQ(boxes.Shown().back(), c.text);
        EXPECT_EQ(finishLights[c.failedLight], qsetup::kLightIdle);
        for (int light : finishLights) EXPECT_NE(light, qsetup::kLightRunning);
        if (c.failedLight == finish_light::kDeleteMailboxes)
            EXPECT_EQ(doc->Groups().DeletedMailboxes(), std::vector<uint32_t>{110})
                << "a number stays on the list until the unit took it";
        // A part stays marked as changed until it went out.
        for (const auto& [light, bit] : marks)
            EXPECT_EQ((doc->GroupDirty(group::kServiceSettings) & bit) != 0, !c.lengthChanged || light >= c.failedLight)
                << "light " << light;
    }
}

// The wizard's window, offscreen: the PBX environment, the automatic
// configuration's lights, the unit's date and the finish dialog.
TEST_F(console_wizards_QuickSetup, WindowGoesThroughTheQuickSetup) {
    // Qt needs its application object before the first widget is made.
    testsupport::App();
    {
        // This window has a wizard of its own, reached through win.Wizard(), and the fixture's
        // wizard plays no part here. The enclosing block destroys the window before the threads
        // are counted below.
        QuickSetupWindow win(*doc, &boxes);
        WizardDialog& d = win.Dialog();
        ASSERT_TRUE(win.Wizard().Sheet().Start());
        d.show();
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Security());
        d.NextButton()->click();
        EXPECT_GT(d.PageWidget(1)->findChild<QTreeView*>("environment")->model()->rowCount(), 0);
        d.NextButton()->click();
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().AutoConfiguration());
        QElapsedTimer timer;
        timer.start();
        // Both conditions matter: the job must have ended and the button must have been enabled
        // after it. The time limit ends the loop if that does not happen, and the check that
        // follows then fails.
        while ((win.Wizard().AutoConfiguration().Running() || !d.NextButton()->isEnabled()) && timer.elapsed() < 20000)
            testsupport::PumpEvents();
        ASSERT_TRUE(d.NextButton()->isEnabled());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(d.PageWidget(2)->findChild<::controls::StatusIndicator*>(QString("light%1").arg(i))->GetState(),
                      qsetup::kLightDone)
                << i;
        d.NextButton()->click();
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Extensions());
        // Page widgets are numbered apart from the order in which they are shown: the extension
        // selection is number 6 but comes right after number 2, and the finish page is number 5.
        EXPECT_GT(d.PageWidget(6)->findChild<::controls::CCheckListCtrl*>("extensionList")->RowCount(), 2);
        d.NextButton()->click();
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Mailboxes());
        d.NextButton()->click();
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().PortTrunk());
        d.NextButton()->click();
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Finish());
        auto* date = d.PageWidget(5)->findChild<QDateEdit*>("date");
        EXPECT_EQ(date->date(), QDate(2008, 3, 15)) << "the unit's date";
        EXPECT_EQ(date->maximumDate(), QDate(2036, 12, 31));
        date->setDate(QDate(2030, 7, 1));
        // Saves a picture of the page only when the variable is set. The outcome of the test does
        // not depend on it.
        if (const char* out = std::getenv("VP_WIZARD_TEST_OUTPUT"))
            d.grab().save(QString(out) + "/quick_setup_finish_page.png");
        d.FinishButton()->click();  // the finish dialog runs and closes by itself
        EXPECT_EQ(win.Wizard().Sheet().Result(), wizard::kResultFinish) << ::testing::PrintToString(boxes.Shown());
        // The first byte is the year counted from 2000, so 2030 is stored as 30.
        EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.dateTime; })[0], 30);
    }
    // Qt may have started threads of its own: the count without the document
    // and the link is the one to come back to.
    wizard.reset();
    doc.reset();
    engine->Disconnect(0);
    // Gives threads that are still ending time to go, so that they are not counted into the
    // baseline.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    baseline = transport_test::threadCount();
}

// The page may be left only with a snapshot on disk. The first Next fails and stays, and once the
// obstacle is gone the same Next succeeds, so a failed save can be tried again.
TEST_F(console_wizards_QuickSetup, AFailedSnapshotKeepsTheMailboxPage) {
    // A folder in the snapshot's place: the save cannot rename onto it.
    const std::string snapshot = GetDataFilePath(qswiz::kMailboxSnapshot);
    std::filesystem::create_directories(snapshot);
    boxes.answers[T("IDMsgWizPBXEnvironement_cpp1")] = mb::kIdCancel;
    StartAtEnvironment();
    ASSERT_TRUE(wizard->Sheet().Next());
    ASSERT_EQ(wizard->Sheet().ActivePage(), &wizard->Mailboxes());
    EXPECT_FALSE(wizard->Sheet().Next());
    EXPECT_EQ(wizard->Sheet().ActivePage(), &wizard->Mailboxes());
    EXPECT_EQ(boxes.Shown().back(), T("IDNewMessageWizMailboxEditor02"));
    EXPECT_FALSE(wizard->Mailboxes().SnapshotTaken());

    // std::filesystem::remove takes a folder only when it is empty, which is enough for the one
    // made above.
    std::filesystem::remove(snapshot);
    ASSERT_TRUE(wizard->Sheet().Next());
    EXPECT_EQ(wizard->Sheet().ActivePage(), &wizard->PortTrunk());
    EXPECT_TRUE(wizard->Mailboxes().SnapshotTaken());
    // The mask covers read, write and execute for the group, and none of the three may be set.
    EXPECT_EQ(std::filesystem::status(snapshot).permissions() & std::filesystem::perms::group_all,
              std::filesystem::perms::none)
        << "the snapshot holds passwords";
    ASSERT_TRUE(wizard->Sheet().Back());
    EXPECT_EQ(wizard->Sheet().ActivePage(), &wizard->Mailboxes());
    ASSERT_TRUE(wizard->Sheet().Cancel());
    // The end after a Cancel has to remove the file too, not only the end after a finish.
    wizard->Ended(wizard->Sheet().Result());
    EXPECT_FALSE(std::filesystem::exists(snapshot)) << "the snapshot goes when the wizard ends";
}

// Operation state 6: the unit's transfer progress reaches the automatic
// configuration page while it is shown, and nowhere once it was left.
TEST_F(console_wizards_QuickSetup, TransferProgressReachesTheAutomaticConfigurationPage) {
    StartAtEnvironment();
    EXPECT_FALSE(doc->HasQuickSetupSheet());
    // Kept for comparison, because leaving the page must bring back this state and not some fixed
    // one.
    const int32_t before = doc->GetOperationState();
    RunAutoConfiguration();
    // The job is over, but the page is still shown, and it is the page that decides the state.
    EXPECT_EQ(doc->GetOperationState(), opstate::kQuickSetupAuto);
    EXPECT_TRUE(doc->HasQuickSetupSheet());
    // Code 5 sets the size once; 2 and 3 move the count.
    doc->OnPCNotification({5, 1000});
    // Must be ignored. Taken as a new size, 7 would replace the 1000, whereas 250 of 1000 gives
    // the 25 percent expected below.
    doc->OnPCNotification({5, 7});
    doc->OnPCNotification({3, 250});
    EXPECT_EQ(wizard->AutoConfiguration().Progress().GetTotal(), 1000u);
    EXPECT_EQ(wizard->AutoConfiguration().Progress().GetPercent(), 25u);
    EXPECT_NE(wizard->AutoConfiguration().ProgressText().find("25"), std::string::npos)
        << wizard->AutoConfiguration().ProgressText();
    doc->OnPCNotification({1, 0});
    doc->OnPCNotification({4, 0});
    EXPECT_EQ(wizard->AutoConfiguration().Progress().GetDone(), 250u) << "codes 1 and 4 are ignored";

    ASSERT_TRUE(wizard->Sheet().Next());
    EXPECT_EQ(doc->GetOperationState(), before) << "leaving the page restores the state";
    EXPECT_FALSE(doc->HasQuickSetupSheet());
    // The page is no longer shown, so the 900 must not reach it and its count stays at 250.
    doc->OnPCNotification({3, 900});
    EXPECT_EQ(wizard->AutoConfiguration().Progress().GetDone(), 250u);
}

TEST(console_wizards_AutoConfigRecord, DecodesTheExtensionAndTheName) {
    struct Case {
        Bytes record;
        bool ok;
        ExtensionEntry entry;
    };
    // A record is 14 bytes long. The second case fills both fields, with eight digits and a name
    // of ten letters, so neither has a filler byte to mark its end. The last two must be refused:
    // one has a half byte that is no decimal digit, the other holds nothing but filler.
    const Case cases[] = {
        {unitsim::autoConfigRecord("201", "Smith"), true, {"201", "Smith"}},
        {unitsim::autoConfigRecord("12345678", "ABCDEFGHIJ"), true, {"12345678", "ABCDEFGHIJ"}},
        {Bytes{0x2A, 0xFF, 0xFF, 0xFF, 'X', 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, false, {}},
        {Bytes(14, 0xFF), false, {}},
    };
    for (const Case& c : cases) {
        ExtensionEntry e;
        // The decoder gets a bare pointer without a length, so each record in the table has to be
        // complete.
        EXPECT_EQ(DecodeAutoConfigRecord(c.record.data(), e), c.ok);
        // The entry is compared only after a success, and what a refused record leaves in it is
        // not part of the test.
        if (c.ok) EXPECT_EQ(e, c.entry);
    }
}

}  // namespace
