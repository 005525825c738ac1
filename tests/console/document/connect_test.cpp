// Connecting a document to the unit simulator over loopback: the progress
// codes, the administration table, the country-code mend and the refusals.
#include "tests/console/document/support.h"
#include "tests/core/transport/fixture.h"

#include "console/document/raduraddoc.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "core/codec/orvtables.h"
#include "console/schema/system_parameters.h"
#include "console/text/id_registration.h"
#include "console/text/multilanguage.h"

#include "console/shell/qt/progress_dialog.h"

#include <QApplication>
#include <QKeyEvent>

#include <filesystem>
#include <thread>

namespace doctest {
namespace {

using namespace radurad;
using namespace std::chrono_literals;

// Cases connect a document to the simulated unit and compare what the console heard and kept with
// what the unit holds. The unit's table 0 and its faults have to be set before the connect.
// Progress codes and message texts then arrive at the frame handler, which records them while the
// test thread pumps the queue. The recordings grow from one connect to the next, and documents in
// one test share the fixture's engine, so a test with several connects clears the codes and drops
// a link that still stands. The last test needs no unit: it asks a bare document about bytes
// written straight into its table.
unitsim::Config Layout10() {
    unitsim::Config c;
    c.layout = 10;  // an administration table of 8192 bytes
    // The connection start passes whatever the cases put into table 0: they
    // are about the table the console reads afterwards.
    c.countryValues[0] = 3;
    return c;
}

class console_document_Connect : public transport_test::TransportTest {
protected:
    console_document_Connect() : TransportTest(Layout10()) {}

    void SetUp() override {
        TransportTest::SetUp();
        ASSERT_TRUE(StartTextEngine());
        // The handler copies the text of a message at once, so the record does not depend on how
        // long the sender keeps it. It also notes how many codes had come by then, which lets a
        // test check the order of codes and messages.
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t) -> intptr_t {
            if (msg == frame_msg::kConnectProgress)
                codes.push_back(static_cast<int>(w));
            else if (msg == frame_msg::kShowMessage)
                shown.push_back({reinterpret_cast<const char*>(w), codes.size()});
            return 1;
        });
    }

    // The transport is a callable that hands out the fixture's engine, so the documents of a test
    // share one link. No decoder is set here; a case that wants the table decoded puts one into
    // its copy.
    DocumentServices Services() {
        DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.transport = [this] { return engine; };
        return s;
    }

    // A new record and a new TCP block are made per call from the fixture's values. The block must
    // be replaced after the copy, so that the record carries its own and not whatever the copied
    // record pointed to.
    ConnectParamsPtr Params() {
        ConnectParamsPtr p(new _VMConnectParams(params));
        p->block = new _VMTCPIPConnectParams(tcp);
        return p;
    }

    // Connects and waits for the final code (1, 2 or 5) and a message that
    // may follow it.
    void ConnectAndWait(CRaduradDoc& doc, bool expectMessage = false) {
        // The codes are delivered through the queue, so the wait below has to pump it. A failed
        // ASSERT leaves only this helper and the calling test goes on, which is why callers check
        // the codes themselves.
        doc.Connect(Params(), &ui.Frame());
        ASSERT_TRUE(ui.PumpUntil(
            [&] {
                // Only the newest code is looked at. A final code left from an earlier connect
                // would end the wait at once, so `codes` must be cleared before connecting again;
                // the same holds for `shown` when a message is expected.
                const bool ended = !codes.empty() && (codes.back() == 1 || codes.back() == 2 || codes.back() == 5);
                return ended && (!expectMessage || !shown.empty());
            },
            10000));
        // The condition is never true, so this pumps for the full 50 ms. A late code or message is
        // then recorded and breaks the exact comparisons in the tests.
        ui.PumpUntil([] { return false; }, 50);  // nothing else may follow
    }

    // Lists the keys in the order the unit received the writes. The test on word 2 asks whether it
    // is present, not whether it is nonzero, so key 0 is listed too.
    std::vector<uint32_t> WrittenKeys() {
        std::vector<uint32_t> keys;
        for (auto& e : sim.transcript())
            if (e.code() == unitsim::pa::Write && e.word(1) == 0u && e.word(2)) keys.push_back(*e.word(2));
        return keys;
    }

    UiQueue ui;
    std::vector<int> codes;
    // A text with the number of codes recorded before it: after 0, 3, 4, 1 the count is 4, so a
    // message with 4 came later than the final code.
    struct Shown {
        std::string text;
        size_t afterCodes;
    };
    std::vector<Shown> shown;
};

TEST_F(console_document_Connect, ReadsTheAdministrationTable) {
    Bytes table = transport_test::pattern(8192, 5);
    // Bytes 0 and 1 form the country word, low byte first, so this is 4. The pattern's own bytes
    // there have to be overwritten, or the model check could refuse the table.
    table[0] = 4;  // a unit model the console serves
    table[1] = 0;
    table[3761] = 0x4A;
    sim.setTable(0, table);
    {
        CRaduradDoc doc(Services());
        ConnectAndWait(doc);
        EXPECT_EQ(codes, (std::vector<int>{0, 3, 4, 1}));
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(Bytes(doc.AdminTable().begin(), doc.AdminTable().end()), table);
        EXPECT_EQ(doc.GetOperationState(), opstate::kIdle);
        // The text is two bytes in lower-case hex: the 4 at byte 0 gives "04" and the 0x4A at byte
        // 3761 gives "4a".
        EXPECT_EQ(doc.GetAdminCodeText(), "044a");
        EXPECT_TRUE(engine->IsConnected());
        EXPECT_TRUE(WrittenKeys().empty()) << "country code 4 is left alone";
        EXPECT_TRUE(doc.modified());
    }
}

TEST_F(console_document_Connect, CountryCodeOneIsMendedOnTheUnitAndReported) {
    Bytes table = transport_test::pattern(8192, 9);
    table[0] = 1;
    table[1] = 0;
    sim.setTable(0, table);
    CRaduradDoc doc(Services());
    ConnectAndWait(doc, true);
    // The mend adds no progress code: the sequence is the same as for a table that needs none.
    EXPECT_EQ(codes, (std::vector<int>{0, 3, 4, 1}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, T("IDS_RaduradDoc_cpp_CountryFixed"));
    EXPECT_EQ(shown[0].afterCodes, 4u) << "reported once the connection stands";
    EXPECT_TRUE(doc.CountryCodeFixed());
    // The order counts as well as the set: the country word under key 0 is written first, the
    // larger block under key 25 last.
    EXPECT_EQ(WrittenKeys(), (std::vector<uint32_t>{0, 12, 10, 11, 24, 25}));
    EXPECT_EQ(sim.table(0, 0), (Bytes{3, 0}));
    const auto& admin = doc.AdminTable();
    // The document's own copy must carry the mended values too, otherwise it would differ from the
    // unit until the next read.
    EXPECT_EQ(admin[0], 3);
    EXPECT_EQ(admin[3990], 2);
    EXPECT_EQ(admin[3991], 0xFF);
    EXPECT_EQ(admin[6130], 35);
    // The block at 6896 is 672 bytes long, which is 24 records of 28 bytes. Index 23 is the last
    // one, starting at 6896 + 644 = 7540, and 6910 + 644 = 7554 is byte 14 within it.
    EXPECT_EQ(admin[6910 + 28 * 23], 1);
    const auto key25 = sim.table(0, 25);
    ASSERT_TRUE(key25);
    // Compares the whole block on the unit with the same range of the local copy, so a byte
    // changed on one side alone is found.
    EXPECT_EQ(*key25, Bytes(admin.begin() + 6896, admin.begin() + 6896 + 672));
    // The connection's record follows the mended country (the connect worker forces it).
    const _VMConnectParams* record = engine->GetConnectParams();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->countryCode[0], 3);
}

TEST_F(console_document_Connect, RefusalsEndInTheirCodesAndTexts) {
    struct Case {
        const char* name;
        std::function<void()> set;
        // Stands in for the decoder and returns the number of the failing step, 0 meaning success.
        // Null leaves the service empty, for cases that end before decoding or do not depend on
        // it.
        std::function<int(CRaduradDoc&)> decode;
        std::vector<int> codes;
        std::string text;  // empty: no message
        bool linkOpened;
    };
    // The expected texts are looked up while this list is built, so the text engine must already
    // be running; SetUp sees to that. The two sizes lie one byte on either side of the accepted
    // 8192.
    std::vector<Case> cases = {
        {"8191 bytes",
         [&] { sim.setTable(0, Bytes(8191, 2)); },
         nullptr,
         {0, 3, 2},
         T("IDS_RaduradDoc_cpp_Err_RAdmi"),
         true},
        {"8193 bytes",
         [&] { sim.setTable(0, Bytes(8193, 2)); },
         nullptr,
         {0, 3, 2},
         T("IDS_RaduradDoc_cpp_Err_RAdmi"),
         true},
        {"unknown unit model", [&] { sim.setTable(0, Bytes(8192, 2)); }, nullptr, {0, 3, 2}, "Invalid ORV type.", true},
        {"unit model 8",
         [&] {
             Bytes table(8192, 0);
             table[0] = 8;  // the codec takes it for model 5, but no unit sends it
             sim.setTable(0, table);
         },
         nullptr,
         {0, 3, 2},
         "Invalid ORV type.",
         true},
        {"decode step 3",
         [&] {
             // The country word is set to 3 so that the table passes the model check and gets as
             // far as the decoder. The other bytes stay 2, which the check on byte 100 below
             // relies on.
             Bytes table(8192, 2);
             table[0] = 3;
             table[1] = 0;
             sim.setTable(0, table);
         },
         [](CRaduradDoc&) { return 3; },
         {0, 3, 2},
         T("IDS_RaduradDoc_cpp_Err_RAdmi3"),
         true},
        {"table missing", [&] { sim.eraseTable(0); }, nullptr, {0, 3, 5}, "", true},
        {"link refused",
         [&] {
             // With the link refused the sequence goes from 0 straight to 2: code 3, which comes
             // before a table read, is never sent.
             unitsim::Faults f;
             f.connect = unitsim::ConnectMode::Refuse;
             sim.setFaults(f);
         },
         nullptr,
         {0, 2},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codes.clear();
        shown.clear();
        // Faults are reset before the case sets its own. A table is not restored, so a case has to
        // set what it needs; the one after the erased table ends before any read.
        sim.setFaults({});
        c.set();
        DocumentServices s = Services();
        s.decodeAdministration = c.decode;
        CRaduradDoc doc(s);
        // Waiting for a message only where a text is expected keeps the silent cases from running
        // into the 10 s limit.
        ConnectAndWait(doc, !c.text.empty());
        EXPECT_EQ(codes, c.codes);
        if (c.text.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.text);
        }
        EXPECT_EQ(doc.GetOperationState(), opstate::kNotConnected);
        EXPECT_FALSE(engine->IsConnected()) << "the connection is closed";
        if (c.decode) {
            // The refusal does not wipe what was read: byte 100 still has the fill value 2 of the
            // decode case.
            EXPECT_EQ(doc.AdminTable()[100], 2) << "the table copy is kept after a decode failure";
        }
    }
}

TEST_F(console_document_Connect, TablesTheSchemaAcceptsAreDecodedAndShown) {
    Bytes table(8192, 0);
    table[0] = 3;
    sim.setTable(0, table);
    DocumentServices s = Services();
    s.decodeAdministration = DecodeWithSystemSchema;
    CRaduradDoc doc(s);
    ConnectAndWait(doc);
    EXPECT_EQ(codes, (std::vector<int>{0, 3, 4, 1}));
    EXPECT_TRUE(doc.Sets().Decoded());
    // This local hides the fixture's `shown`, so the checks below look at the description and not
    // at the recorded messages.
    const std::string shown = doc.DescribeAdministration();
    // Finding the heading at position 0 means the text starts with it. "0300" is the country word
    // as its two bytes, 3 and 0.
    EXPECT_EQ(shown.rfind("Administration table 0300, 8192 bytes\n", 0), 0u) << shown.substr(0, 80);
    EXPECT_GT(shown.size(), 1000u) << "the decoded trees are listed";
}

// The codec works for the remembered unit model and the trees take the
// ranges of the voice-system type the table selects: country word 10 is
// type 10 (busy delay 2 to 120 s) only for a remembered model of that
// family, else type 8 (1 to 60 s).
TEST_F(console_document_Connect, TreesFollowTheVoiceSystemTypeOfTheTable) {
    Bytes table(8192, 0);
    table[0] = 10;
    sim.setTable(0, table);
    // The remembered unit model lives in this file. It is written before the document is made and
    // removed after the loop, so that other tests do not find a model left from here.
    const std::string values = GetDataFilePath("PBXDefaults/ORVValues.esq");
    std::filesystem::create_directories(std::filesystem::path(values).parent_path());
    struct Case {
        int remembered;
        int type;
        bool longDelay;  // 2 to 120 s
    };
    // The trees find their nodes by name, as in the program.
    text::RegisterTextIds();
    CParametersTree::SetMultilanguageEngine(text::MultilanguageEngine());
    // Both runs read the same table with country word 10. Only the remembered model differs: 10
    // leads to type 10, 0 to type 8.
    for (const Case c : {Case{10, 10, true}, Case{0, 8, false}}) {
        Bytes slots(28, 0);
        // Byte 24 of the 28 holds the remembered model; the rest stay zero.
        slots[24] = static_cast<uint8_t>(c.remembered);
        WriteFile(values, slots);
        DocumentServices s = Services();
        s.decodeAdministration = DecodeWithSystemSchema;
        CRaduradDoc doc(s);
        codes.clear();
        ConnectAndWait(doc);
        ASSERT_EQ(codes.back(), 1) << c.remembered;
        EXPECT_EQ(doc.GetSystemType(), c.type);
        CParametersNode* busy =
            doc.Sets().System()->GetMainTree().GetParameterNodeByID("IDExtMsgDelivery|IDEmdBusyDelay");
        ASSERT_NE(busy, nullptr);
        // The range is checked through the node's name, which contains the upper limit: "120"
        // appears for type 10 and must be missing for type 8.
        EXPECT_EQ(busy->GetName().str().find("120") != std::string::npos, c.longDelay) << busy->GetName().str();
        // The engine outlives the document, so the link is dropped before the next round connects
        // through it.
        engine->Disconnect(1);
    }
    std::filesystem::remove(values);
}

// Once the table is read the program hears of it (the mailbox model takes the
// unit's remote call-forwarding number length then); a refused table is not told.
TEST_F(console_document_Connect, AdministrationReadIsToldOnceTheTableStands) {
    int heard = 0;
    int length = 0;
    DocumentServices s = Services();
    // The callback asks the document for a value taken from the table, so it can give 16 only if
    // the table is already in place when it runs. It refers to locals, which have to outlive the
    // documents using these services.
    s.administrationRead = [&](CRaduradDoc& d) {
        ++heard;
        length = d.GetRemoteCallFwdNumberLength();
    };
    Bytes table(8192, 0);
    table[0] = 3;
    // Byte 3760 holds the family code; that of entry 1 gives a number length of 16, against 24 for
    // entries 0 and 3.
    table[3760] = static_cast<uint8_t>(g_PBXTypeTable[1].family);
    sim.setTable(0, table);
    {
        CRaduradDoc doc(s);
        ConnectAndWait(doc);
        ASSERT_EQ(codes.back(), 1);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(length, 16);
        engine->Disconnect(1);
    }
    table[0] = 0;  // no unit model the console serves
    sim.setTable(0, table);
    codes.clear();
    CRaduradDoc refused(s);
    ConnectAndWait(refused, true);
    EXPECT_EQ(codes.back(), 2);
    // The count stays at 1: the refused table ended in code 2 without calling the callback.
    EXPECT_EQ(heard, 1);

    // The program's choice reaches every document it makes.
    SetDefaultAdministrationRead([&](CRaduradDoc&) { ++heard; });
    EXPECT_TRUE(DefaultDocumentServices(nullptr, nullptr).administrationRead);
    // The default set above refers to this test's `heard`. It must be cleared before the test
    // returns, or a document made later from the default services could call into a variable that
    // is gone.
    SetDefaultAdministrationRead({});
    EXPECT_FALSE(DefaultDocumentServices(nullptr, nullptr).administrationRead);
}

TEST_F(console_document_Connect, ConnectedDocumentSavesAParameterFile) {
    Bytes unit = transport_test::pattern(8192, 1);
    unit[0] = 3;  // a unit model the console serves
    unit[1] = 0;
    sim.setTable(0, unit);
    const std::string folder = TestFolder();
    const std::string defaults = folder + "/defaultadmi200.adm";
    WriteFile(defaults, MakeImage(0));
    DocumentServices s = Services();
    s.defaultImagePath = defaults;
    s.makeProgressView = [this](bool) { return std::make_unique<HeadlessProgressView>(ui); };
    CRaduradDoc doc(s);
    // The template record is loaded from the default image before connecting, so the document has
    // it when it comes to save.
    ASSERT_TRUE(doc.LoadTemplateRecord());
    ConnectAndWait(doc);
    ASSERT_EQ(codes.back(), 1);
    const std::string path = folder + "/unit.bkp";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const Bytes saved = ReadFile(path);
    ASSERT_EQ(saved.size(), radurad::imagefile::kFileSize);
    EXPECT_EQ(saved[4], 101) << "a document without a stored header writes version 101";
    // In the file the administration table follows the first 30 bytes and takes bytes 30 to 8221.
    const Bytes admin(saved.begin() + 30, saved.begin() + 30 + 8192);
    EXPECT_EQ(admin, *sim.table(0));

    // A second document gets the table from the file by opening it, so saving and opening are
    // checked against each other as well as against the unit.
    CRaduradDoc reopened(s);
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(Bytes(reopened.AdminTable().begin(), reopened.AdminTable().end()), *sim.table(0));
}

// Escape in the program's progress window ends a table read the unit never
// answers, long before the read's time-out: the window closes once the work
// has stopped, the read ends as cancelled with nothing shown, the link stays.
class console_document_ConnectQt : public console_document_Connect {
protected:
    void SetUp() override {
        // Made before the fixture counts its threads: Qt's own stay.
        if (!QCoreApplication::instance()) {
            // QApplication keeps using argc and argv for as long as it lives, so they are static.
            // The application itself is never deleted and serves later tests in the same process.
            static int argc = 1;
            static char arg0[] = "console_document_tests";
            static char* argv[] = {arg0, nullptr};
            new QApplication(argc, argv);
        }
        {
            auto warm = MakeQtProgressView(true, nullptr);
            static_cast<QtProgressView*>(warm.get())->widget()->show();
            QCoreApplication::processEvents();
        }
        console_document_Connect::SetUp();
    }
};

TEST_F(console_document_ConnectQt, EscapeInTheProgressWindowEndsATableReadTheUnitNeverAnswers) {
    Bytes table = transport_test::pattern(8192, 5);
    table[0] = 4;  // a unit model the console serves
    table[1] = 0;
    sim.setTable(0, table);
    // Far above the 15 s bound checked below, so a read that ends within that bound cannot have
    // ended by its time-out.
    coretest::setSetting("ReceiveTimeout", 60000);
    std::thread user;
    std::chrono::steady_clock::time_point escapedAt;
    size_t from = 0;
    bool closedByEscapeItself = false;
    DocumentServices s = Services();
    s.makeProgressView = [&](bool full) -> std::unique_ptr<ProgressView> {
        if (!full) return std::make_unique<HeadlessProgressView>(ui);
        auto view = MakeQtProgressView(true, nullptr);
        auto* qt = static_cast<QtProgressView*>(view.get());
        // The widget pointer is captured by value because `qt` is gone when the window is shown.
        // The locals taken by reference last until the end of the test, after the thread is
        // joined.
        qt->onShown = [&, w = qt->widget()] {
            // A second thread plays the user, since the test thread is held inside EnsureGroupRead
            // while the window is open.
            user = std::thread([&, w] {
                // While the unit keeps silent, the user presses Escape.
                sim.waitForCommand(unitsim::pa::Read, std::chrono::seconds(5), from);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                escapedAt = std::chrono::steady_clock::now();
                // Widgets may be touched only from their own thread, so the key press is queued to
                // the window and runs when that thread handles its events.
                QMetaObject::invokeMethod(
                    w,
                    [&, w] {
                        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(w, &escape);
                        // Read directly after the key press, before the work has had time to stop:
                        // the window has to be still visible here.
                        closedByEscapeItself = !w->isVisible();
                    },
                    Qt::QueuedConnection);
            });
        };
        return view;
    };
    CRaduradDoc doc(s);
    ConnectAndWait(doc);
    ASSERT_EQ(codes.back(), 1);
    // Set only now, because connecting itself needs answers to its reads.
    unitsim::Faults f;
    f.silentFrom = unitsim::pa::Read;
    sim.setFaults(f);
    // Marks the end of the connect's commands, so that the thread waits for the group's read and
    // not for an earlier one.
    from = sim.transcriptSize();
    shown.clear();
    EXPECT_FALSE(doc.EnsureGroupRead(group::kMailboxes));
    // Taken before the join, so the user thread's own running time does not count. `escapedAt` is
    // read only after the join, when the thread can no longer write it.
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(user.joinable());
    user.join();
    EXPECT_FALSE(closedByEscapeItself) << "Escape alone does not close the window";
    EXPECT_LT(ended - escapedAt, std::chrono::seconds(15)) << "the read waited for its time-out";
    EXPECT_FALSE(doc.GroupRead(group::kMailboxes));
    // Gives a late message 300 ms to arrive before its absence is checked.
    ui.PumpUntil([&] { return !shown.empty(); }, 300);
    EXPECT_TRUE(shown.empty()) << "a cancel is no failure to report: " << (shown.empty() ? "" : shown.back().text);
    EXPECT_TRUE(engine->IsConnected());
    engine->Disconnect(0);
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

TEST(console_document_AdminQueries, RemoteForwardLengthAndDefaultFileByType) {
    radurad::DocumentServices none;
    radurad::CRaduradDoc doc(none);
    struct Case {
        uint8_t family;
        int length;
    } cases[] = {{static_cast<uint8_t>(g_PBXTypeTable[0].family), 24},
                 {static_cast<uint8_t>(g_PBXTypeTable[3].family), 24},
                 {static_cast<uint8_t>(g_PBXTypeTable[1].family), 16}};
    for (const Case& c : cases) {
        // The family is written straight into the document's table; no unit or decoder is needed,
        // since the length is worked out from this byte when asked.
        doc.AdminTable()[3760] = c.family;
        EXPECT_EQ(doc.GetRemoteCallFwdNumberLength(), c.length) << int(c.family);
    }
    const std::string type9 = radurad::CRaduradDoc::GetDefaultParametersFileName(9);
    EXPECT_NE(type9.find("/AdmiDB200/ORV200XE Default Parameters Data.bkp"), std::string::npos) << type9;
    const std::string type13 = radurad::CRaduradDoc::GetDefaultParametersFileName(13);
    // "AdmiDB200/" has 10 characters. Type 13 has no file name of its own, so the path ends with
    // the folder.
    EXPECT_EQ(type13.substr(type13.size() - 10), "AdmiDB200/");
}

}  // namespace
}  // namespace doctest
