// The administration table services against the unit simulator: sending the
// default configuration's data as table 52, the refusals before the
// transfer, cancelling it, reading table 0 again after a restore; and the
// voice-system type, the quick set-up snapshot and the disconnect request.
#include "console/document/main_loop.h"
#include "tests/console/document/support.h"
#include "tests/core/transport/fixture.h"

#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/validation_host.h"
#include "console/document/table_groups.h"
#include "console/document/admin_sets.h"
#include "console/document/imagefile.h"
#include "console/shell/headless_progress.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/orvtables.h"

#include <filesystem>
#include <mutex>

namespace doctest {
namespace {

using namespace radurad;
using namespace std::chrono_literals;

// The first country value must equal the country word in an image that is to be accepted; the
// tests use 3 for a match and 1 for a mismatch.
unitsim::Config SimConfig() {
    unitsim::Config c;
    c.layout = 10;                     // an administration table of 8192 bytes
    c.maxTableSize = 4 * 1024 * 1024;  // the whole default image fits
    c.countryValues = {3, 0, 0, 0};
    return c;
}

// Message boxes: records each text and type, answers from a script (OK when
// the script is empty).
class ScriptedBoxes : public MessageBoxService {
public:
    // Each scripted answer is used up by one box, so a script holding a single Cancel refuses the
    // first question and any later box gets OK.
    int Show(const std::string& text, uint32_t type) override {
        std::lock_guard lk(lock);
        shown.push_back({text, type});
        if (answers.empty()) return mb::kIdOk;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<std::string> Texts() {
        std::lock_guard lk(lock);
        std::vector<std::string> out;
        for (auto& s : shown) out.push_back(s.first);
        return out;
    }
    std::mutex lock;
    std::vector<std::pair<std::string, uint32_t>> shown;
    std::vector<int> answers;
};

// Connects a document to the simulated unit and records what the user would see: message boxes in
// boxes, texts and disconnect requests sent to the main frame in frameTexts and disconnects. SetUp
// does not connect; each test calls connect() itself, so it can change settings beforehand.
class console_document_AdminServices : public transport_test::TransportTest {
protected:
    console_document_AdminServices() : TransportTest(SimConfig()) {}

    void SetUp() override {
        TransportTest::SetUp();
        ASSERT_TRUE(StartTextEngine());
        // The text arrives as a pointer in the first message parameter and is copied into a string
        // at once, so the record does not depend on the sender's buffer. The posted-text flag is
        // masked out of the type, which lets a test compare it directly with the message box
        // constants.
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            std::lock_guard lk(lock);
            if (msg == frame_msg::kShowMessage)
                frameTexts.push_back({reinterpret_cast<const char*>(w), static_cast<uint32_t>(l) & ~radurad::kPostedTextFlag});
            else if (msg == frame_msg::kDisconnectRequest)
                disconnects.push_back(w);
            return 1;
        });
        folder = TestFolder();
        image = folder + "/defaultadmi200.adm";
    }

    DocumentServices Services() {
        DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.messageBox = &boxes;
        // The engine is looked up at each call, so the document sees the fixture's current engine
        // rather than the one present when the services were built.
        s.transport = [this] { return engine; };
        s.defaultImagePath = image;
        // The document receives ownership of the view and lastView is a plain pointer to it, valid
        // only while that view lives. It also serves as evidence: if it is still null, no progress
        // window was made. The onShown hook is copied here, so a test has to set it before the
        // window is created.
        s.makeProgressView = [this](bool) {
            auto v = std::make_unique<HeadlessProgressView>(ui);
            lastView = v.get();
            if (onShown) v->onShown = onShown;
            return v;
        };
        return s;
    }

    // A default image whose administration table holds this country word.
    Bytes DefaultImage(uint16_t country) {
        Bytes bytes = MakeImage(2);
        const uint32_t admin = imagefile::SectionOffset(imagefile::kAdministration);
        // The country word is stored low byte first, the same order in which the system type is
        // read from the table.
        bytes[admin] = static_cast<uint8_t>(country);
        bytes[admin + 1] = static_cast<uint8_t>(country >> 8);
        for (size_t i = imagefile::kHeaderSize; i < bytes.size(); i += 4093)
            bytes[i] ^= static_cast<uint8_t>(i * 7);  // no two packets alike
        return bytes;
    }

    // Collects the data packets that belong to writes of table 52, starting at a given transcript
    // position. A Write command for table 52 opens the collection. The unit's ReturnOk leaves it
    // as it is, because acknowledgements come between the packets; any other command closes it, so
    // data of other transfers are not counted.
    std::vector<transport_test::Bytes> Table52Packets(size_t from = 0) {
        std::vector<Bytes> packets;
        bool inWrite = false;
        auto all = sim.transcript();
        for (size_t i = from; i < all.size(); ++i) {
            const auto& e = all[i];
            if (e.type == unitsim::kData && inWrite)
                packets.push_back(e.payload);
            else if (e.type != unitsim::kData)
                inWrite = e.code() == unitsim::pa::Write && e.word(1) == 52u ? true
                          : e.code() == unitsim::pa::ReturnOk                ? inWrite
                                                                             : false;
        }
        return packets;
    }
    // Returns the first Write command for table 52, or nothing if there was none. Word 1 of the
    // command is the table number and word 3 the number of bytes announced.
    std::optional<unitsim::TranscriptEntry> Table52Write() {
        for (auto& e : sim.transcript())
            if (e.code() == unitsim::pa::Write && e.word(1) == 52u) return e;
        return std::nullopt;
    }

    UiQueue ui;
    ScriptedBoxes boxes;
    // Guards frameTexts and disconnects, which the frame handler fills. A test that waits for a
    // message must take it inside the PumpUntil condition, not around the call, or the handler
    // could never record the message.
    std::mutex lock;
    std::vector<std::pair<std::string, uint32_t>> frameTexts;
    std::vector<uintptr_t> disconnects;
    std::string folder;
    std::string image;
    HeadlessProgressView* lastView = nullptr;
    std::function<void()> onShown;
};

TEST_F(console_document_AdminServices, DefaultDataGoToTheUnitAsTable52) {
    const Bytes bytes = DefaultImage(3);
    WriteFile(image, bytes);
    connect();
    CRaduradDoc doc(Services());
    doc.SendDefaultParameters();

    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{T("IDMsgRaduradDoc_cpp60"), T("IDMsgRaduradDoc_cpp61")}));
    // The first box is the question and has Cancel as its default button, so pressing Enter by
    // habit does not overwrite the unit's data. The second reports success after the transfer and
    // has no choice to offer.
    EXPECT_EQ(boxes.shown[0].second, mb::kOkCancel | mb::kIconInformation | mb::kDefButton2);
    EXPECT_EQ(boxes.shown[1].second, mb::kIconInformation);
    const auto write = Table52Write();
    ASSERT_TRUE(write);
    EXPECT_EQ(write->word(2), 0xFFFFFFFFu);
    // The 24-byte file header stays behind: the announced length and the stored table both start
    // after it.
    EXPECT_EQ(write->word(3), bytes.size() - 24);
    const Bytes data(bytes.begin() + 24, bytes.end());
    EXPECT_EQ(sim.table(52), data) << "the unit holds the file's bytes after the header";
    EXPECT_TRUE(frameTexts.empty());
    EXPECT_EQ(doc.GetOperationState(), opstate::kIdle);
}

TEST_F(console_document_AdminServices, RefusalsBeforeTheTransferTouchNothing) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> makeFile;
        std::vector<int> answers;
        std::vector<std::string> keys;
    };
    // Each file fails for one reason. The truncated one has the right country but lacks its last
    // byte, and the one for another country is complete. In the last case the file is good and the
    // unit's country matches, so the question is reached and the scripted Cancel is what stops the
    // transfer.
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, {}, {"IDMsgRaduradDoc_cpp57"}},
        {"a folder",
         [](const std::string& p) { std::filesystem::create_directories(p); },
         {},
         {"IDMsgRaduradDoc_cpp57"}},
        {"foreign", [](const std::string& p) { WriteFile(p, Bytes(4096, 'x')); }, {}, {"IDMsgRaduradDoc_cpp58"}},
        {"truncated",
         [this](const std::string& p) {
             Bytes b = DefaultImage(3);
             b.resize(b.size() - 1);
             WriteFile(p, b);
         },
         {},
         {"IDMsgRaduradDoc_cpp58"}},
        {"other country",
         [this](const std::string& p) { WriteFile(p, DefaultImage(1)); },
         {},
         {"IDMsgRaduradDoc_cpp59"}},
        {"user cancels",
         [this](const std::string& p) { WriteFile(p, DefaultImage(3)); },
         {mb::kIdCancel},
         {"IDMsgRaduradDoc_cpp60"}},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder case leaves a directory at this path, where the next case has to write a
        // file, so the path is cleared completely. The boxes, the view pointer and the transcript
        // are reset too; otherwise an earlier case could satisfy or spoil the checks.
        std::filesystem::remove_all(image);
        c.makeFile(image);
        boxes.shown.clear();
        boxes.answers = c.answers;
        lastView = nullptr;
        sim.clearTranscript();
        CRaduradDoc doc(Services());
        doc.SendDefaultParameters();
        std::vector<std::string> expected;
        for (const auto& k : c.keys) expected.push_back(T(k.c_str()));
        EXPECT_EQ(boxes.Texts(), expected);
        EXPECT_EQ(lastView, nullptr) << "no progress window";
        EXPECT_FALSE(Table52Write());
    }
}

TEST_F(console_document_AdminServices, DataAreSentInAcknowledgedPacketsOf508Bytes) {
    Bytes small = transport_test::pattern(24 + 1000, 3);
    WriteFile(image, small);
    connect();
    CRaduradDoc doc(Services());
    // Posting the worker directly skips the checks made by SendDefaultParameters, so a plain byte
    // pattern can stand for an image here. The worker still leaves out the first 24 bytes.
    ASSERT_TRUE(doc.PostWork([this](CRaduradDoc& d) { d.SendDefaultDataWorker(image); }));
    EXPECT_EQ(doc.RunFullProgress(""), kIdOk);
    ASSERT_TRUE(Table52Write());
    EXPECT_EQ(Table52Write()->word(3), 1000u);
    const auto packets = Table52Packets();
    // 1000 bytes split into one full packet of 508 and a rest of 492. The progress total counts
    // bytes, not packets.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].size(), 508u);
    EXPECT_EQ(packets[1].size(), 492u);
    EXPECT_EQ(sim.table(52), Bytes(small.begin() + 24, small.end()));
    EXPECT_EQ(g_FullProgressDlg.Text(), T("IDS_RaduradDoc_cpp_Def1"));
    EXPECT_EQ(g_FullProgressDlg.GetTotal(), 1000u);
}

TEST_F(console_document_AdminServices, CancelStopsTheTransferWithAWriteCancel) {
    // 1500 packets, or 762000 bytes, fit the unit's table limit but take long enough for the
    // Cancel to arrive before the last one. The packet count checked below would reach 1500 if the
    // cancel came too late.
    const uint32_t count = 508 * 1500;
    WriteFile(image, transport_test::pattern(24 + count, 5));
    connect();
    CRaduradDoc doc(Services());
    // The user presses Cancel as soon as the button shows.
    onShown = [this] {
        ui.PumpUntil([this] { return lastView->CancelShown(); }, 5000);
        g_FullProgressDlg.OnCancelCommand();
    };
    ASSERT_TRUE(doc.PostWork([this](CRaduradDoc& d) { d.SendDefaultDataWorker(image); }));
    EXPECT_EQ(doc.RunFullProgress(""), kIdCancel);
    EXPECT_TRUE(sim.waitForCommand(unitsim::pa::WriteCancel, 2000ms));
    EXPECT_LT(Table52Packets().size(), count / 508);
    EXPECT_FALSE(sim.table(52)) << "the unit kept nothing";
    // The condition is never true, so this handles messages for the full 50 ms. A failure text
    // posted late would be recorded before the check that there is none.
    ui.PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(frameTexts.empty()) << "a cancel is no failure to report";
    EXPECT_TRUE(engine->IsConnected());
}

TEST_F(console_document_AdminServices, TransferFailuresEndTheWindowWithTheirText) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The file holds 3000 data bytes, which make six packets, so a refusal at packet 2 falls in
    // the middle of the transfer. A table limit of 100 makes the unit refuse the write itself. The
    // missing file fails before there is anything to send.
    const std::vector<Case> cases = {
        {"file gone", [this] { std::filesystem::remove(image); }},
        {"unit refuses a packet",
         [this] {
             unitsim::Faults f;
             f.ngAtDataPacket = 2;
             sim.setFaults(f);
         }},
        {"unit refuses the write",
         [this] {
             unitsim::Config c = SimConfig();
             c.maxTableSize = 100;
             sim.setConfig(c);
         }},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(image, transport_test::pattern(24 + 3000, 1));
        // Faults and configuration are put back to normal before arrange, because each case sets
        // only its own. The other order would wipe out the fault just arranged.
        sim.setFaults({});
        sim.setConfig(SimConfig());
        c.arrange();
        {
            std::lock_guard lk(lock);
            frameTexts.clear();
        }
        CRaduradDoc doc(Services());
        ASSERT_TRUE(doc.PostWork([this](CRaduradDoc& d) { d.SendDefaultDataWorker(image); }));
        // A failure ends the window with the same code as the user's Cancel. What tells them apart
        // is the text sent to the main frame, which may arrive after the window has closed, so the
        // test waits for it.
        EXPECT_EQ(doc.RunFullProgress(""), kIdCancel);
        ASSERT_TRUE(ui.PumpUntil(
            [&] {
                std::lock_guard lk(lock);
                return !frameTexts.empty();
            },
            5000));
        EXPECT_EQ(frameTexts[0].first, T("IDExceptRaduradDoc_cpp79"));
        // Let the unit settle before the next case.
        engine->EmptyAllQueues();
    }
}

TEST_F(console_document_AdminServices, ReloadAfterARestoreReadsTableZeroAgain) {
    struct Case {
        const char* name;
        size_t size;  // 0: the unit holds no table 0
        int decodeResult;
        const char* key;  // null: success
        bool staysConnected;
    };
    // A table of the wrong size or one that cannot be decoded breaks the connection at once. When
    // the unit refuses the read, the connection is still up at the end and the main frame is asked
    // to disconnect instead.
    const Case cases[] = {
        {"read", 8192, 0, nullptr, true},
        {"wrong size", 100, 0, "IDS_RaduradDoc_cpp_AdmiRel1", false},
        {"undecodable", 8192, 3, "IDS_RaduradDoc_cpp_Err_RAdmi3", false},
        {"read refused", 0, 0, "IDS_RaduradDoc_cpp_AdmiRel1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.size)
            sim.setTable(0, transport_test::pattern(c.size, 11));
        else
            sim.eraseTable(0);
        // The two middle cases end without a connection, so the next one has to connect again.
        if (!engine->IsConnected()) connect();
        {
            std::lock_guard lk(lock);
            frameTexts.clear();
            disconnects.clear();
        }
        DocumentServices s = Services();
        // The decoder's result is scripted, so the table can hold a plain pattern and the failure
        // with code 3 needs no specially damaged data.
        s.decodeAdministration = [&c](CRaduradDoc&) { return c.decodeResult; };
        CRaduradDoc doc(s);
        // Setting the flags first makes the outcome visible: a successful reload clears them,
        // because the groups decoded earlier no longer match the new table, and a failed one
        // leaves them set.
        doc.SetAllGroupFlags(true);
        ASSERT_TRUE(doc.PostWork([](CRaduradDoc& d) { d.ReloadAdministrationWorker(); }));
        const int code = doc.RunInfoProgressWindow("Reading");
        // A success has no text to wait for, so the condition holds at once; a failure waits up to
        // 5 seconds for its message.
        ui.PumpUntil(
            [&] {
                std::lock_guard lk(lock);
                return !c.key || !frameTexts.empty();
            },
            5000);
        std::lock_guard lk(lock);
        if (!c.key) {
            EXPECT_EQ(code, kIdOk);
            EXPECT_EQ(Bytes(doc.AdminTable().begin(), doc.AdminTable().end()), transport_test::pattern(8192, 11));
            EXPECT_FALSE(doc.GroupRead(0));
            EXPECT_EQ(doc.GroupDirty(3), 0u);
            EXPECT_TRUE(frameTexts.empty());
        } else {
            EXPECT_EQ(code, kIdCancel);
            ASSERT_EQ(frameTexts.size(), 1u);
            EXPECT_EQ(frameTexts[0].first, T(c.key));
            EXPECT_TRUE(doc.GroupRead(0)) << "the flags stay";
        }
        if (c.size == 0) {
            EXPECT_EQ(frameTexts[0].second, mb::kIconError);
            EXPECT_EQ(disconnects, std::vector<uintptr_t>{0}) << "the main frame is asked to disconnect";
        }
        EXPECT_EQ(engine->IsConnected(), c.staysConnected);
        EXPECT_EQ(doc.GetOperationState(), c.staysConnected ? opstate::kIdle : opstate::kNotConnected);
    }
}

// The unit keeps silent when the table is read again after a restore: the
// window shows its Cancel, and the user's Cancel ends the read at once, not
// at the receive time-out. The document no longer matches the unit, so the
// link goes as when the read fails, but no failure is shown.
TEST_F(console_document_AdminServices, CancelEndsAReloadTheUnitNeverAnswers) {
    // Set before connecting and far longer than the test allows, so that a read which ended by its
    // time-out could not pass the 15-second limit below.
    coretest::setSetting("ReceiveTimeout", 60000);
    connect();
    unitsim::Faults f;
    f.silentFrom = unitsim::pa::Read;
    sim.setFaults(f);
    // Connecting may already have put read commands in the transcript. Searching from this
    // position makes the hook wait for the read that belongs to the reload.
    const size_t from = sim.transcriptSize();
    std::chrono::steady_clock::time_point cancelledAt;
    // Cancel is pressed only when the button shows and the unit has received the read, so the
    // cancel meets a read that is truly waiting. The clock starts just before it.
    onShown = [&] {
        ASSERT_TRUE(ui.PumpUntil([this] { return lastView->CancelShown(); }, 30000));
        ASSERT_TRUE(sim.waitForCommand(unitsim::pa::Read, 30000ms, from));
        cancelledAt = std::chrono::steady_clock::now();
        g_InfoProgressDlg.OnCancelCommand();
    };
    CRaduradDoc doc(Services());
    doc.SetAllGroupFlags(true);
    ASSERT_TRUE(doc.PostWork([](CRaduradDoc& d) { d.ReloadAdministrationWorker(); }));
    EXPECT_EQ(doc.RunInfoProgressWindow("Reading"), kIdCancel);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 15s) << "the read waited for its time-out";
    ui.PumpUntil([] { return false; }, 300);
    std::lock_guard lk(lock);
    EXPECT_TRUE(frameTexts.empty()) << "a cancel is no failure to report";
    EXPECT_EQ(disconnects, std::vector<uintptr_t>{0}) << "the main frame is asked to disconnect";
    // The hook refers to local variables of this test, so it is dropped before they go out of
    // scope.
    onShown = nullptr;
}

TEST(console_document_AdminQueries, SystemTypeFollowsTheCountryWord) {
    CEncoderDecoder::SetOrvType(ORV_TYPE_R11);
    struct Case {
        uint16_t word;
        int type;
    };
    // Product codes no unit sends select no type, though the codec takes them for model 5.
    for (const Case c : {Case{3, 0}, Case{7, 1}, Case{13, 12}, Case{10, 10}, Case{9, 5}, Case{8, 100}, Case{0, 100},
                         Case{2, 100}, Case{14, 100}, Case{0x0203, 100}}) {
        std::array<uint8_t, 8192> admin{};
        admin[0] = static_cast<uint8_t>(c.word);
        admin[1] = static_cast<uint8_t>(c.word >> 8);
        EXPECT_EQ(CRaduradDoc::GetSystemTypeFromAdmin(admin.data()), c.type) << c.word;
    }
    EXPECT_EQ(CRaduradDoc::GetDefaultIntegrationMode(17), 0);
}

// Needs no unit: the services have a default image and a main window but no transport.
// OnNewDocument loads its data from the image written here, which has two mailboxes.
class console_document_Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTextEngine());
        const std::string folder = TestFolder();
        // A data folder of this test's own: the snapshot's names are fixed.
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        std::filesystem::create_directories(std::filesystem::path(CRaduradDoc::QuickSetupSnapshotPath()).parent_path());
        const std::string image = folder + "/default.adm";
        WriteFile(image, MakeImage(2));
        services.defaultImagePath = image;
        services.mainWindow = &ui.Frame();
    }
    UiQueue ui;
    DocumentServices services;
};

TEST_F(console_document_Snapshot, RestoreBringsTheDocumentBackAndRemovesTheFiles) {
    CRaduradDoc doc(services);
    ASSERT_TRUE(doc.OnNewDocument());
    // A marker value in the saved table. It is overwritten after the snapshot is taken, so finding
    // it again shows that it came from the file.
    doc.AdminTable()[100] = 0x5A;
    ASSERT_TRUE(doc.SaveQuickSetupSnapshot());
    const std::string path = CRaduradDoc::QuickSetupSnapshotPath();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds passwords";
    EXPECT_EQ(st.st_size, static_cast<off_t>(imagefile::kFileSize));
    // Two more temporary files with fixed names. Their content does not matter here; the restore
    // has to delete them together with the snapshot.
    for (const char* other : {"quicksetup_se.tmp", "quicksetup_mbx.tmp"})
        WriteFile(GetDataFilePath(other), Bytes(3, 1));

    // What the wizard's run left behind goes with the restore: the marks of
    // the decoded mailboxes, the deletions and the renumbering.
    ASSERT_TRUE(CGroupOperations(doc).DecodeGroupFromImages(group::kMailboxes));
    ASSERT_GT(doc.Groups().Mailboxes().GetCount(), 0);
    // From here the document is spoiled on purpose, in the decoded mailboxes as well as in the raw
    // tables. Restoring the tables alone would leave the marks, the deletion of 110 and the
    // renumbering, and a later save could act on them.
    doc.Groups().Mailboxes().SetAllFlags(1, 1);
    doc.Groups().DeletedMailboxes() = {110};
    doc.Groups().RenumberedMailboxes()[1110] = 110;
    doc.AdminTable()[100] = 0;
    doc.MailboxRecords().clear();
    ASSERT_TRUE(doc.RestoreQuickSetupSnapshot());
    EXPECT_EQ(doc.AdminTable()[100], 0x5A);
    EXPECT_EQ(doc.MailboxRecords().size(), 2u);
    // The mailbox list is filled again from the restored records, with neither mark set on its two
    // entries.
    ASSERT_EQ(doc.Groups().Mailboxes().GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const _MailboxParams* p = doc.Groups().Mailboxes().GetParamsAt(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->isNew | p->changed, 0) << i;
    }
    EXPECT_TRUE(doc.Groups().DeletedMailboxes().empty());
    EXPECT_TRUE(doc.Groups().RenumberedMailboxes().empty());
    for (const char* name : {"quicksetup.tmp", "quicksetup_se.tmp", "quicksetup_mbx.tmp"})
        EXPECT_FALSE(std::filesystem::exists(GetDataFilePath(name))) << name;
}

TEST_F(console_document_Snapshot, MissingOrDamagedSnapshotGivesFalse) {
    CRaduradDoc doc(services);
    ASSERT_TRUE(doc.OnNewDocument());
    std::filesystem::remove(CRaduradDoc::QuickSetupSnapshotPath());
    EXPECT_FALSE(doc.RestoreQuickSetupSnapshot());
    // 100 bytes are too few for a snapshot. The damaged file is removed although the restore
    // fails, so it cannot be picked up again later.
    WriteFile(CRaduradDoc::QuickSetupSnapshotPath(), Bytes(100, 'x'));
    EXPECT_FALSE(doc.RestoreQuickSetupSnapshot());
    EXPECT_FALSE(std::filesystem::exists(CRaduradDoc::QuickSetupSnapshotPath()));
}

TEST_F(console_document_Snapshot, DisconnectRequestGoesToTheMainWindow) {
    std::vector<uintptr_t> seen;
    ui.SetFrameHandler([&](uint32_t msg, uintptr_t w, intptr_t) -> intptr_t {
        if (msg == frame_msg::kDisconnectRequest) seen.push_back(w);
        // An answer that differs from the argument 1, so the test can tell that RequestDisconnect
        // returns what the window's handler returned.
        return 3;
    });
    ui.PumpOne(1);  // this thread is the user-interface thread
    CRaduradDoc doc(services);
    EXPECT_EQ(doc.RequestDisconnect(1), 3);  // sent on the window's own thread: a direct call
    EXPECT_EQ(seen, std::vector<uintptr_t>{1});
}

// The validator reads the active document's numbering plan, type and groups;
// without a document the mailbox-number length counts as not set.
TEST(console_document_AdminQueries, ValidationHostReadsTheActiveDocument) {
    struct Boxes : MessageBoxService {
        std::vector<std::string> shown;
        int Show(const std::string& text, uint32_t) override {
            shown.push_back(text);
            return mb::kIdOk;
        }
    } boxes;
    DocumentServices s;
    s.messageBox = &boxes;
    CRaduradDoc doc(s);
    CRaduradDoc* active = nullptr;
    CDocumentValidationHost host([&] { return active; });

    EXPECT_EQ(host.GetMailboxNumberLength(), 255);
    EXPECT_EQ(host.GetSystemType(), CRaduradDoc::kNoSystemType);
    EXPECT_EQ(host.GetRemoteCallFwdNumberLength(), 24);
    EXPECT_EQ(host.GetSystemParameters(), nullptr);
    EXPECT_EQ(host.GetMasterMailboxList(), nullptr);
    EXPECT_EQ(host.GetServiceSettingsTree(), nullptr);
    host.ShowMessage("nobody sees this");
    EXPECT_TRUE(boxes.shown.empty());

    active = &doc;
    doc.AdminTable()[0] = 7;
    doc.AdminTable()[6770] = 4;
    doc.AdminTable()[3760] = static_cast<uint8_t>(g_PBXTypeTable[1].family);
    EXPECT_EQ(host.GetMailboxNumberLength(), 4);
    EXPECT_EQ(host.GetSystemType(), 1);
    EXPECT_EQ(host.GetRemoteCallFwdNumberLength(), 16);
    EXPECT_EQ(host.GetSystemParameters(), doc.Sets().System());
    // The checks that look up mailboxes and the automated attendant's
    // alternate extensions read the document's own lists.
    EXPECT_EQ(host.GetMasterMailboxList(), &doc.Groups().Mailboxes());
    // The service settings not read yet: those the administration table holds.
    EXPECT_EQ(host.GetServiceSettingsTree(), &doc.Groups().ServiceSettingsForChecks());
    host.ShowMessage("shown");
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"shown"});

    // Through the validator: four-digit mailbox numbers.
    CValidateParams v;
    v.SetHost(&host);
    EXPECT_FALSE(v.CheckMailboxNumber("1234", nullptr, false, false));
    EXPECT_TRUE(v.CheckMailboxNumber("123", nullptr, false, false));
}

}  // namespace
}  // namespace doctest
