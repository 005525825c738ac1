// The connection wizard: its stored settings, the connect record it builds,
// its pages' checks, and connecting the document to the unit simulator over
// loopback TCP and over the stand-in USB access library.
#include "tests/console/document/support.h"
#include "tests/support/qt_wait.h"
#include "tests/core/transport/fixture.h"
#include "tools/unitsim/wire.h"

#include "console/document/raduraddoc.h"
#include "console/shell/connect_settings.h"
#include "console/shell/connect_wizard.h"
#include "console/shell/headless_progress.h"
#include "console/common/messages.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "core/foundation/ostrellconfig.h"
#include "core/transport/tcpiplayer.h"
#include "core/transport/usblayer.h"
#include "platform/ras/ras.h"
#include "platform/dynlib.h"
#include "console/shell/qt/connect_wizard_dialog.h"
#include "tests/support/qt_language.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QDialogButtonBox>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace radurad;
using doctest::Bytes;
using doctest::T;

unitsim::Config Layout10() {
    unitsim::Config c;
    c.layout = 10;
    return c;
}

// Answers message boxes without a window: each text is kept in order and `answer` is returned at
// once, so a test sets the answer before the step that asks and reads the texts after it.
class RecordingBoxes : public MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    int answer = mb::kIdOk;
};

Bytes ProfileBinary(const char* entry) {
    std::vector<uint8_t> bytes;
    AppProfile().GetProfileBinary(kConnectSection, entry, bytes);
    return bytes;
}

// Appends one text as the connection settings store it: a length of four bytes, lowest first, then
// the characters without a closing zero. The length is passed apart from the text so that a broken
// record can be built: a claim of 20 gives 14 00 00 00 in hex, however few characters follow.
void PutString(Bytes& out, const std::string& s, uint32_t claimed) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(claimed >> (8 * i)));
    out.insert(out.end(), s.begin(), s.end());
}

// Joins the simulator and the `engine` of the transport fixture to a message queue with a frame
// window. Connecting reports through queued messages, so a test has to pump `ui` to see it go on;
// `codes` and `states` then hold what came, in order.
class console_wizards_Connect : public transport_test::TransportTest {
protected:
    console_wizards_Connect() : TransportTest(Layout10()) {}

    void SetUp() override {
        // Qt's own threads start with the first window: before the fixture
        // counts the threads it expects back.
        testsupport::App();
        {
            QWidget warm;
            warm.show();
            QApplication::processEvents();
        }
        TransportTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before the simulator is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(doctest::StartTextEngine());
        // Drops the settings an earlier test may have stored; some tests count on defaults, such
        // as the modem port 10000.
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser,
                                    std::string("Software\\") + kAppRegistryRoot + "\\" + kAppName + "\\Settings");
        // Table 0 is the administration table the document reads while connecting. Its 8192 bytes
        // are the whole that the progress percentage is taken of, and its first byte turns up
        // again as AdminTable()[0].
        Bytes table = transport_test::pattern(8192, 5);
        table[0] = 3;  // a unit model the console serves
        table[1] = 0;
        sim.setTable(0, table);
    }

    // The document and the wizard share `engine` and `boxes`, so the texts of both end up in one
    // list. The transport is looked up at each call through `this`, so neither may outlive the
    // fixture.
    DocumentServices DocServices() {
        DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.transport = [this] { return engine; };
        s.messageBox = &boxes;
        return s;
    }

    // `doc` may be null for tests that do not connect. It is held as a bare pointer, so the tests
    // declare the document before the wizard and it is destroyed after it.
    ConnectWizardServices WizardServices(CRaduradDoc* doc) {
        ConnectWizardServices s;
        s.transport = [this] { return engine; };
        s.messageBox = &boxes;
        s.activeDocument = [doc] { return doc; };
        s.setConnectionState = [this](int32_t st) { states.push_back(st); };
        return s;
    }

    // Routes message 6024 of the queue to the wizard's finish page.
    void Route(ConnectWizard& w) {
        // The handler keeps a reference to the wizard, so the queue must not be pumped for this
        // message once the wizard is gone. Each code is noted before the page sees it, which
        // records also those the page does nothing with.
        w.Finish().SetWindow(&ui.Frame());
        ui.SetFrameHandler([this, &w](uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (msg != frame_msg::kConnectProgress) return 0;
            codes.push_back(static_cast<int>(wp));
            return w.Finish().OnConnectProgress(wp, lp);
        });
    }

    // Pumps for at most 10 seconds until the newest code is an end: 1 is connected, 2 is not
    // reachable, and 5 ends the wait as well. Only the last code is looked at, so a test that
    // connects twice has to clear `codes` first, or the old end code ends the wait at once.
    bool WaitForEnd() {
        return ui.PumpUntil(
            [&] { return !codes.empty() && (codes.back() == 1 || codes.back() == 2 || codes.back() == 5); }, 10000);
    }

    UiQueue ui;
    RecordingBoxes boxes;
    std::vector<int> codes;
    std::vector<int32_t> states;
};

TEST_F(console_wizards_Connect, StoredKindOutsideTheRangeReadsAsLan) {
    // Valid kinds are 0 for LAN, 1 for USB and 2 for the modem; 3 is the first value above them
    // and -1 the one below.
    for (int32_t stored : {3, -1, 7}) {
        SetConnectProtocol(stored);
        EXPECT_EQ(GetConnectProtocol(), 0) << stored;
    }
    SetConnectProtocol(1);
    EXPECT_EQ(GetConnectProtocol(), 1);
    ConnectWizard w(WizardServices(nullptr));
    ASSERT_TRUE(w.Sheet().Start());
    EXPECT_EQ(w.Mode().Kind(), 1);
    EXPECT_EQ(w.Sheet().Buttons(), wizard::kNext);
}

// The full wizard offers first the kind of the saved connection, which
// every connection leaves however it was made (a USB session of the
// unattended backup, a reconnect), over the kind the wizard itself last
// stored; without a saved connection, the stored kind. Next leads to the
// page of that kind, and the window shows its choice.
TEST_F(console_wizards_Connect, WizardOffersTheSavedConnectionsKind) {
    struct Case {
        const char* name;
        int saved;  // the saved connection's kind; -1: none
        int32_t stored;
        int32_t offered;
    };
    // Wherever a connection is saved, the stored kind is a different one, so the offer shows which
    // of the two was used.
    const Case cases[] = {
        {"no saved connection", -1, 2, 2},
        {"a USB session after the LAN wizard", 1, 0, 1},
        {"a modem session after the USB wizard", 2, 1, 2},
        {"a LAN session after the modem wizard", 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved < 0) {
            ASSERT_TRUE(COstrellConfig::WriteProfileBinary(kOstrellSettingsSection, vmconnect::kReconnectValue, "", 0));
        } else {
            // The type of `block` has to match `kind`: each branch builds the one for its kind on
            // the heap, and FreeConnectBlock releases it after the engine has saved the record.
            _VMConnectParams record;
            record.kind = static_cast<uint32_t>(c.saved);
            if (c.saved == 0) {
                auto* lan = new _VMTCPIPConnectParams();
                lan->SetAddress("127.0.0.1");
                record.block = lan;
            } else if (c.saved == 1) {
                auto* usb = new _VMUSBConnectParams();
                usb->device = new VMUSBDevice{"QM-ORV200", "Quorvella", "SN001"};
                record.block = usb;
            } else {
                auto* modem = new _VMRS232ConnectParams();
                modem->telephoneNumber = "0123";
                modem->device = new VMRASDevice{"Modem", "modem", "ttyS0", ""};
                record.block = modem;
            }
            ASSERT_EQ(engine->SaveConnectParams(&record), 1);
            vmconnect::FreeConnectBlock(record);
        }
        SetConnectProtocol(c.stored);
        ConnectWizard w(WizardServices(nullptr));
        ASSERT_TRUE(w.Sheet().Start());
        EXPECT_EQ(w.Mode().Kind(), c.offered);
        ASSERT_TRUE(w.Sheet().Next());
        CWizardPage* pages[] = {&w.Lan(), &w.Usb(), &w.Modem()};
        EXPECT_EQ(w.Sheet().ActivePage(), pages[c.offered]);

        // The same choice seen through the window: -1 asks for the full wizard with its page of
        // kinds, and the radio buttons are named by number, so kind 2 is `kind2`.
        ConnectWizardWindow win(WizardServices(nullptr), -1);
        ASSERT_TRUE(win.Wizard().Sheet().Start());
        auto* radio = win.Dialog().PageWidget(0)->findChild<QRadioButton*>(QString("kind%1").arg(c.offered));
        ASSERT_NE(radio, nullptr);
        EXPECT_TRUE(radio->isChecked());
    }
}

TEST_F(console_wizards_Connect, LanRecordIsReadBackOnlyWhenWhole) {
    TCPIPProfileRecord r;
    r.first = "ignored";
    r.password = "secret";
    r.address = "10.1.2.3";
    ASSERT_TRUE(SaveTCPIPSettings(r));
    // The expected bytes: two empty texts of four zero bytes each, then 08 00 00 00 and the eight
    // characters of the address, 20 bytes in all. `first` and `password` were filled above and
    // still must not show up.
    Bytes expected;
    PutString(expected, "", 0);
    PutString(expected, "", 0);
    PutString(expected, "10.1.2.3", 8);
    EXPECT_EQ(ProfileBinary("TCP IP"), expected) << "two empty texts and the address: no password";

    TCPIPProfileRecord back;
    ASSERT_TRUE(LoadTCPIPSettings(back));
    EXPECT_EQ(back.address, "10.1.2.3");
    EXPECT_EQ(back.password, "");

    struct Case {
        const char* what;
        Bytes value;
    };
    Bytes cut;
    PutString(cut, "", 0);
    PutString(cut, "", 0);
    // Claims 20 characters where eight follow. The other two cases fall short earlier: neither has
    // even the four bytes of the first length.
    PutString(cut, "10.1.2.3", 20);
    const Case cases[] = {{"third length claims too much", cut}, {"empty value", {}}, {"two bytes", {1, 0}}};
    for (const Case& c : cases) {
        AppProfile().WriteProfileBinary(kConnectSection, "TCP IP", c.value);
        TCPIPProfileRecord kept;
        // A failed load has to leave the caller's record as it was, so an address set beforehand
        // must survive even though the first two texts of the cut record are well formed.
        kept.address = "kept";
        EXPECT_FALSE(LoadTCPIPSettings(kept)) << c.what;
        EXPECT_EQ(kept.address, "kept") << c.what;
    }
}

TEST_F(console_wizards_Connect, ModemPortDefaultsTo10000) {
    // SetUp has removed the settings, so this is the value for a profile that was not stored yet.
    EXPECT_EQ(LoadModemProfile().port, 10000u);
}

TEST_F(console_wizards_Connect, ConnectRecordOfEachKind) {
    VMUSBDevice usbDevice;
    usbDevice.model = "QM-ORV200";
    usbDevice.manufacturer = "Quorvella";
    usbDevice.identity = "QM-ORV200_1";
    VMRASDevice modemDevice;
    modemDevice.displayName = "Modem (ttyS0)";
    for (int kind = 0; kind < 3; ++kind) {
        ConnectWizard w(WizardServices(nullptr), kind);
        // All three pages are filled whatever the kind, so the record shows that it draws on the
        // page of its own kind alone.
        w.Lan().m_address = "192.168.1.10";
        w.Lan().m_port = 10001;
        w.Lan().m_password = "0123456789abcdef";  // 16 characters: no 0xFF
        w.Usb().m_chosen = &usbDevice;
        w.Usb().m_password = "";
        w.Modem().m_chosen = &modemDevice;
        w.Modem().m_phoneNumber = "5551234";
        w.Modem().m_port = 0x12345;  // the low 16 bits go into the record
        ConnectParamsPtr record(w.Finish().BuildConnectRecord());
        ASSERT_TRUE(record) << kind;
        EXPECT_EQ(record->kind, static_cast<uint32_t>(kind));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->loginCode), 8), "kbe_worn") << kind;
        if (kind == 0) {
            EXPECT_EQ(std::memcmp(record->password, "0123456789abcdef", 16), 0);
            auto* b = static_cast<_VMTCPIPConnectParams*>(record->block);
            EXPECT_STREQ(b->address, "192.168.1.10");
            EXPECT_EQ(b->port, 10001);
            EXPECT_EQ(b->mode, 0u);
        } else {
            // An empty password is stored as 16 bytes of 0xFF, not as zeros; 16 real characters
            // fill the field and leave no room for the filler.
            EXPECT_EQ(Bytes(record->password, record->password + 16), Bytes(16, 0xFF)) << "empty password";
        }
        if (kind == 1) {
            auto* b = static_cast<_VMUSBConnectParams*>(record->block);
            ASSERT_NE(b->device, &usbDevice) << "the record owns a copy of the entry";
            EXPECT_EQ(b->device->identity, "QM-ORV200_1");
        }
        if (kind == 2) {
            auto* b = static_cast<_VMRS232ConnectParams*>(record->block);
            EXPECT_EQ(b->telephoneNumber, "5551234");
            EXPECT_EQ(b->port, 0x2345);
            EXPECT_EQ(b->device->displayName, "Modem (ttyS0)");
        }
    }
}

TEST_F(console_wizards_Connect, LanPageChecksAddressPortAndPassword) {
    struct Case {
        std::string address;
        uint32_t port;
        std::string password;
        bool passes;
        std::string named;  // what the message names
    };
    // The rows sit on both sides of each limit: ports 0 and 65536 fail while 1 and 65535 pass, a
    // password of 16 characters passes and one of 17 fails. An address needs exactly four numbers
    // from 0 to 255, so `1.2.3.` and `1.2.3.4.5` are both refused.
    const Case cases[] = {
        {"127.0.0.1", 0, "", false, "Port"},
        {"127.0.0.1", 65536, "", false, "Port"},
        {"127.0.0.1", 65535, "", true, ""},
        {"127.0.0.1", 1, std::string(16, 'x'), true, ""},
        {"127.0.0.1", 1, std::string(17, 'x'), false, "16"},
        {"300.1.1.1", 1, "", false, "IP address: \"300.1.1.1\""},
        {"256.0.0.1", 1, "", false, "0 to 255"},
        {"12a.0.0.1", 1, "", false, "IP address"},
        {"1.2.3.4.5", 1, "", false, "IP address"},
        {"1.2.3.", 1, "", false, "IP address"},
        {"255.255.255.255", 1, "", true, ""},
    };
    for (const Case& c : cases) {
        ConnectWizard w(WizardServices(nullptr), 0);
        ASSERT_TRUE(w.Sheet().Start());
        w.Lan().m_address = c.address;
        w.Lan().m_port = c.port;
        w.Lan().m_password = c.password;
        boxes.shown.clear();
        // Called on the page directly instead of through the sheet: the result tells where Next
        // would lead, and the finish page, which connects when it is entered, is not opened.
        EXPECT_EQ(w.Lan().OnWizardNext(), c.passes ? conwiz::kFinishPage : wizard::kStay) << c.address << c.port;
        ASSERT_EQ(boxes.shown.size(), c.passes ? 0u : 1u) << c.address << c.port;
        if (!c.passes) {
            EXPECT_NE(boxes.shown[0].find(c.named), std::string::npos) << boxes.shown[0];
        }
    }
}

// The modem page takes dial characters only, and the initialisation string
// only what the dial script can quote; each refusal names its field.
TEST_F(console_wizards_Connect, ModemPageRefusesWhatTheDialScriptCannotCarry) {
    // The dialer is shared by the whole process. The test installs one that lists a single modem,
    // so the page has a row to choose and the number alone decides, and takes it out again at the
    // end.
    auto dialer = std::make_shared<platform::ras::LoopbackDialer>();
    dialer->SetDevices({{"ttyUSB0", "modem", "/dev/ttyUSB0"}});
    platform::ras::SetDialer(dialer);
    struct Case {
        std::string number;
        bool passes;
    };
    // A number with a quote, a line break, a backslash, a semicolon or an apostrophe is refused,
    // since it goes into a dial script; so is one of 65 digits.
    const Case numbers[] = {
        {"5551234", true},
        {"9,0041 22 555 12 12", true},
        {"*70,P555#", true},
        {"+T0123W456!@", true},
        {"555\"\nOK \"ATH", false},
        {"555\r\nABORT", false},
        {"555\\c", false},
        {"555;reboot", false},
        {"555'", false},
        {"555-1234x", false},
        {std::string(65, '5'), false},
    };
    const std::string field = FieldName(TS("DIALOGS.IDD_CONNECT_WIZARD23", "IDC_STATIC_PHONE"));
    for (const Case& c : numbers) {
        ConnectWizard w(WizardServices(nullptr), 2);
        ASSERT_TRUE(w.Sheet().Start());
        ASSERT_FALSE(w.Modem().Rows().empty());
        w.Modem().m_phoneNumber = c.number;
        boxes.shown.clear();
        EXPECT_EQ(w.Modem().OnWizardNext(), c.passes ? conwiz::kFinishPage : wizard::kStay) << c.number;
        ASSERT_EQ(boxes.shown.size(), c.passes ? 0u : 1u) << c.number;
        if (!c.passes) {
            EXPECT_EQ(boxes.shown[0].rfind(field + ":", 0), 0u) << boxes.shown[0];
            EXPECT_TRUE(w.Modem().m_focusPhone);
        }
    }

    // `number` holds the initialisation string here. An empty string passes, as do characters such
    // as & and =; a quote with a line break, a backslash, a caret, the control character 0x7F and
    // a length of 58 do not.
    const Case inits[] = {
        {"AT&F&C1 S7=60", true}, {"", true},          {"AT\"\nATH", false}, {"AT\\N0", false},
        {"AT^C", false},         {"AT\x7f", false},   {std::string(58, 'A'), false},
    };
    const std::string initField = FieldName(TS("DIALOGS.IDD_MODEM_INIT_STRING", "IDC_INIT_STRING"));
    for (const Case& c : inits) {
        EXPECT_EQ(CheckInitString(c.number).empty(), c.passes) << c.number;
        if (!c.passes) {
            EXPECT_EQ(CheckInitString(c.number).rfind(initField + ":", 0), 0u);
        }
        ConnectWizard w(WizardServices(nullptr), 2);
        ASSERT_TRUE(w.Sheet().Start());
        EXPECT_EQ(w.Modem().SetInitString(c.number), c.passes) << c.number;
    }
    platform::ras::SetDialer(nullptr);
}

TEST_F(console_wizards_Connect, LanWizardConnectsTheDocument) {
    CRaduradDoc doc(DocServices());
    ConnectWizard w(WizardServices(&doc));
    // Set up before the finish page is entered, because entering it starts the connection and its
    // messages need a receiver.
    Route(w);
    ASSERT_TRUE(w.Sheet().Start());
    w.Mode().SetKind(0);
    ASSERT_TRUE(w.Sheet().Next());
    ASSERT_EQ(w.Sheet().ActivePage(), &w.Lan());
    EXPECT_EQ(w.Sheet().Buttons(), wizard::kBack | wizard::kNext);
    w.Lan().m_address = "127.0.0.1";
    w.Lan().m_port = sim.port();
    // Starts the connection and returns before it is up: Finish is shown but disabled until code 1
    // arrives.
    ASSERT_TRUE(w.Sheet().Next());
    ASSERT_EQ(w.Sheet().ActivePage(), &w.Finish());
    EXPECT_EQ(w.Sheet().Buttons(), wizard::kBack | wizard::kDisabledFinish);
    ASSERT_TRUE(WaitForEnd());
    // The codes of a good connection, in order: 3 makes the page show its progress, 4 changes
    // nothing on the page, and 1 enables Finish.
    EXPECT_EQ(codes, (std::vector<int>{0, 3, 4, 1}));
    EXPECT_TRUE(engine->IsConnected());
    EXPECT_EQ(w.Finish().Status(), T("IDWizConFinishPage.Connected"));
    EXPECT_EQ(w.Sheet().Buttons(), wizard::kBack | wizard::kFinish);
    EXPECT_TRUE(w.Sheet().CancelEnabled());
    EXPECT_EQ(states, (std::vector<int32_t>{0}));
    EXPECT_EQ(doc.AdminTable()[0], 3);
    ASSERT_TRUE(w.Sheet().Finish());
    EXPECT_EQ(w.Sheet().Result(), wizard::kResultFinish);

    // What stays: the kind, the address without a password, the port per address.
    EXPECT_EQ(GetConnectProtocol(), 0);
    TCPIPProfileRecord saved;
    ASSERT_TRUE(LoadTCPIPSettings(saved));
    EXPECT_EQ(saved.address, "127.0.0.1");
    EXPECT_EQ(saved.password, "");
    unsigned short port = 0;
    // The port is not part of the LAN record, which has the address alone; it is looked up in the
    // pool by address.
    VMIPPool pool;
    pool.GetPort("127.0.0.1", &port);
    EXPECT_EQ(port, sim.port());
    EXPECT_TRUE(boxes.shown.empty());
}

// Finish compares the connected unit with the default administration file:
// only a file of the unit's country with other version bytes has the
// document offer the default data, and the offer taken sends the file's
// data to the unit (table 52); in every other case nothing is written.
TEST_F(console_wizards_Connect, FinishOffersTheDefaultsOnlyForTheUnitsCountryInAnotherVersion) {
    const std::string folder = doctest::TestFolder();
    const std::string defaults = folder + "/defaultadmi200.adm";
    constexpr size_t kAdmin = 30;  // the administration table in an image file
    unitsim::Config config = sim.config();
    config.maxTableSize = 4 * 1024 * 1024;  // the whole default image fits
    // The three zeros are the version bytes of the unit; the country it is compared by is 3, which
    // SetUp put into table 0.
    config.countryValues = {unitsim::kCountryOfTable, 0, 0, 0};  // a unit of version 0.0.0
    sim.setConfig(config);
    struct Case {
        const char* name;
        bool file;
        uint8_t country;
        std::array<uint8_t, 3> version;
        bool offered;
    };
    // Only the last row has both parts: country 3 as in the unit, and version 0.0.7 against 0.0.0.
    // The others each miss one of them or have no file at all.
    const Case cases[] = {
        {"no file", false, 3, {0, 0, 0}, false},
        {"other country", true, 4, {1, 2, 3}, false},
        {"same version", true, 3, {0, 0, 0}, false},
        {"other version", true, 3, {0, 0, 7}, true},
    };
    for (const Case& c : cases) {
        // Removed each time, so that no case finds an image left by an earlier run or by the case
        // before it.
        std::filesystem::remove(defaults);
        if (c.file) {
            Bytes image = doctest::MakeImage(0);
            image[kAdmin] = c.country;
            image[kAdmin + 1] = 0;
            // The version lies 3760 bytes into the administration table, so in the file it takes
            // the bytes 30 + 3760 = 3790 to 3792.
            for (size_t i = 0; i < 3; ++i) image[kAdmin + 3760 + i] = c.version[i];
            doctest::WriteFile(defaults, image);
        }
        DocumentServices ds = DocServices();
        ds.defaultImagePath = defaults;
        ds.makeProgressView = [this](bool) { return std::make_unique<HeadlessProgressView>(ui); };
        CRaduradDoc doc(ds);
        ConnectWizardServices ws = WizardServices(&doc);
        ws.defaultAdminPath = defaults;
        ConnectWizard w(ws, 0);
        Route(w);
        codes.clear();
        ASSERT_TRUE(w.Sheet().Start());
        w.Lan().m_address = "127.0.0.1";
        w.Lan().m_port = sim.port();
        ASSERT_TRUE(w.Sheet().Next());
        ASSERT_TRUE(WaitForEnd()) << c.name;
        ASSERT_EQ(codes.back(), 1) << c.name;
        boxes.shown.clear();
        boxes.answer = mb::kIdOk;
        sim.eraseTable(52);
        // The document's failure texts go to the main frame.
        std::vector<std::string> frameTexts;
        // Replaces the handler set by Route, which is no longer needed as the connection has
        // ended. `wp` carries a pointer to the text, copied here while the message is handled.
        ui.SetFrameHandler([&](uint32_t msg, uintptr_t wp, intptr_t) -> intptr_t {
            if (msg == frame_msg::kShowMessage) frameTexts.push_back(reinterpret_cast<const char*>(wp));
            return 1;
        });
        // Marks the end of the transcript before Finish, so requests made while connecting do not
        // count as writes.
        const size_t from = sim.transcriptSize();
        ASSERT_TRUE(w.Sheet().Finish());
        EXPECT_EQ(w.Sheet().Result(), wizard::kResultFinish) << c.name;
        const auto after = sim.transcript();
        const auto writes = std::count_if(after.begin() + static_cast<long>(from), after.end(),
                                          [](const unitsim::TranscriptEntry& e) {
                                              return e.code() == unitsim::pa::Write;
                                          });
        EXPECT_TRUE(frameTexts.empty()) << c.name << ": " << testing::PrintToString(frameTexts);
        if (c.offered) {
            ASSERT_EQ(boxes.shown.size(), 2u) << c.name;
            EXPECT_EQ(boxes.shown[0], T("IDMsgRaduradDoc_cpp60"));
            EXPECT_EQ(boxes.shown[1], T("IDMsgRaduradDoc_cpp61"));
            // One write carries the whole image, which is why the table limit was raised to 4 MB
            // above.
            EXPECT_EQ(writes, 1);
            const Bytes image = doctest::ReadFile(defaults);
            // The first 24 bytes of the file are not sent: table 52 starts with file byte 24,
            // which puts the administration table at 30 - 24 = 6 in it.
            EXPECT_EQ(sim.table(52), Bytes(image.begin() + 24, image.end())) << "the unit holds the file's data";
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << c.name << ": " << (boxes.shown.empty() ? "" : boxes.shown[0]);
            EXPECT_EQ(writes, 0) << c.name << ": nothing is written";
        }
        // The cases share the engine, so each leaves it off line for the next wizard to connect
        // anew.
        engine->Disconnect(0);
    }
}

TEST_F(console_wizards_Connect, BackFromTheFinishPageDisconnectsAfterTheQuestion) {
    CRaduradDoc doc(DocServices());
    ConnectWizard w(WizardServices(&doc), 0);
    Route(w);
    ASSERT_TRUE(w.Sheet().Start());
    EXPECT_EQ(w.Sheet().Buttons(), wizard::kNext) << "single-kind wizard: Next alone";
    w.Lan().m_address = "127.0.0.1";
    w.Lan().m_port = sim.port();
    ASSERT_TRUE(w.Sheet().Next());
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(engine->IsConnected());

    // Each Back asks again: No keeps the page and the link, Yes closes the link and goes to the
    // LAN page, and so the same question is found twice in `shown`.
    boxes.answer = mb::kIdNo;
    EXPECT_FALSE(w.Sheet().Back());
    EXPECT_TRUE(engine->IsConnected());
    boxes.answer = mb::kIdYes;
    ASSERT_TRUE(w.Sheet().Back());
    EXPECT_EQ(w.Sheet().ActivePage(), &w.Lan());
    EXPECT_FALSE(engine->IsConnected());
    EXPECT_EQ(boxes.shown, (std::vector<std::string>(2, T("IDMsgWizConFinishPage_cpp5"))));

    // Entering the finish page again connects again with a new record.
    codes.clear();
    w.Lan().m_port = sim.port();
    ASSERT_TRUE(w.Sheet().Next());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(codes.back(), 1);
    ASSERT_TRUE(w.Sheet().Cancel());
    EXPECT_FALSE(engine->IsConnected()) << "a cancelled wizard leaves the console off line";
}

TEST_F(console_wizards_Connect, UnreachableUnitIsReportedOnThePage) {
    CRaduradDoc doc(DocServices());
    ConnectWizard w(WizardServices(&doc), 0);
    Route(w);
    ASSERT_TRUE(w.Sheet().Start());
    w.Lan().m_address = "127.0.0.1";
    unitsim::Faults refuse;
    refuse.connect = unitsim::ConnectMode::Refuse;
    sim.setFaults(refuse);
    w.Lan().m_port = sim.port();
    ASSERT_TRUE(w.Sheet().Next());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(codes.back(), 2);
    // Only the first six characters of the text are looked for, so the rest of the status may
    // differ from the stored wording.
    EXPECT_NE(w.Finish().Status().find(T("IDWizConFinishPage.CannotConnect1").substr(0, 6)), std::string::npos);
    EXPECT_EQ(w.Sheet().Buttons(), wizard::kBack | wizard::kDisabledFinish);
    EXPECT_EQ(states.back(), 1);
    EXPECT_FALSE(w.Finish().Animating());
}

TEST_F(console_wizards_Connect, ProgressFollowsTheAdministrationTable) {
    // Works without a document: the notices are passed to the page by hand, so the percentages
    // depend on the numbers given here and not on a link.
    ConnectWizard w(WizardServices(nullptr), 0);
    ASSERT_TRUE(w.Sheet().Start());
    w.Sheet().SetActivePage(1);
    w.Finish().OnTransferNotification(3, 4096);
    EXPECT_EQ(w.Finish().ProgressPercent(), 0u) << "nothing before code 3";
    w.Finish().OnConnectProgress(3, 0);
    EXPECT_TRUE(w.Finish().ProgressShown());
    // The document hands each notification on packed into message 6024 code 6;
    // only the transfer's own code (3) counts.
    w.Finish().OnConnectProgress(connect_code::kTransferProgress, connect_code::PackProgress(5, 8000));
    EXPECT_EQ(w.Finish().ProgressPercent(), 0u);
    w.Finish().OnConnectProgress(connect_code::kTransferProgress, connect_code::PackProgress(3, 4096));
    EXPECT_EQ(w.Finish().ProgressPercent(), 50u);
    const std::string status = w.Finish().Status();
    w.Finish().OnConnectProgress(4, 0);
    w.Finish().OnConnectProgress(9, 0);
    EXPECT_EQ(w.Finish().Status(), status) << "code 4 and unknown codes change nothing";
    // A transfer notice that arrives after "Connected" is stale: the page
    // keeps saying "Connected" with the whole table read.
    w.Finish().OnConnectProgress(connect_code::kConnected, 0);
    const std::string connected = w.Finish().Status();
    EXPECT_EQ(connected, T("IDWizConFinishPage.Connected"));
    // 7600 of 8192 bytes would be between 92 and 93 percent; taking it would pull the progress
    // back from 100.
    w.Finish().OnConnectProgress(connect_code::kTransferProgress, connect_code::PackProgress(3, 7600));
    EXPECT_EQ(w.Finish().Status(), connected);
    EXPECT_EQ(w.Finish().ProgressPercent(), 100u);
}

// The wizard's window, offscreen: through the pages to a connected console.
TEST_F(console_wizards_Connect, WindowGoesThroughToAConnectedConsole) {
    {
        CRaduradDoc doc(DocServices());
        ConnectWizardWindow win(WizardServices(&doc), -1);
        WizardDialog& d = win.Dialog();
        ASSERT_TRUE(win.Wizard().Sheet().Start());
        d.show();
        EXPECT_FALSE(d.BackButton()->isEnabled());
        d.PageWidget(0)->findChild<QRadioButton*>("kind0")->setChecked(true);
        // Return presses Next.
        EXPECT_TRUE(d.NextButton()->isDefault());
        QTest::keyClick(d.PageWidget(0)->findChild<QRadioButton*>("kind0"), Qt::Key_Return);
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Lan());
        QWidget* lan = d.PageWidget(1);
        EXPECT_TRUE(lan->findChild<QLineEdit*>("password")->text().isEmpty());
        EXPECT_EQ(lan->findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
        lan->findChild<QLineEdit*>("address")->setText("127.0.0.1");
        lan->findChild<QLineEdit*>("port")->setText("0");
        d.NextButton()->click();
        EXPECT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Lan()) << "port 0 keeps the page";
        ASSERT_EQ(boxes.shown.size(), 1u);
        lan->findChild<QLineEdit*>("port")->setText(QString::number(sim.port()));
        QTest::keyClick(lan->findChild<QLineEdit*>("port"), Qt::Key_Return);
        ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Finish());
        QElapsedTimer timer;
        timer.start();
        // No Route here: the window receives the connection's messages itself, so it is enough to
        // run the Qt events until the page reports the link or 10 seconds are over.
        while (!win.Wizard().Finish().Connected() && timer.elapsed() < 10000)
            testsupport::PumpEvents();
        ASSERT_TRUE(win.Wizard().Finish().Connected());
        EXPECT_EQ(d.PageWidget(4)->findChild<QLabel*>("status")->text().toStdString(),
                  T("IDWizConFinishPage.Connected"));
        // Connected: the whole administration table is in.
        if (auto* bar = d.PageWidget(4)->findChild<QProgressBar*>(); bar && bar->isVisible()) {
            EXPECT_EQ(bar->value(), bar->maximum());
        }
        EXPECT_EQ(win.Wizard().Finish().ProgressPercent(), 100u);
        EXPECT_TRUE(d.FinishButton()->isVisible());
        EXPECT_TRUE(d.FinishButton()->isEnabled());
        EXPECT_TRUE(d.FinishButton()->isDefault()) << "Return finishes on the last page";
        if (const char* out = std::getenv("VP_WIZARD_TEST_OUTPUT")) d.grab().save(QString(out) + "/connect_wizard.png");
        d.FinishButton()->click();
        EXPECT_EQ(win.Wizard().Sheet().Result(), wizard::kResultFinish);
        EXPECT_TRUE(engine->IsConnected());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Qt may have started threads of its own for the window: once the link
    // is closed, the count left is the one to come back to.
    engine->Disconnect(0);
    // Gives the threads of the closed link time to end before they are counted; one still running
    // would raise the baseline.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    baseline = transport_test::threadCount();
}

// The modem page in its window, reached by a double-click on its kind: the
// modem last chosen is selected again and the password takes the typing; the
// initialisation-string button's dialog stops typing at 57 characters,
// refuses a longer stored string until it is shortened, and what it took is
// written to the settings when the page is left with Back. A later visit
// that finds modems after none shows the page whole again.
TEST_F(console_wizards_Connect, ModemWindowKeepsItsChoiceAndInitStrings) {
    auto dialer = std::make_shared<platform::ras::LoopbackDialer>();
    dialer->SetDevices({{"ttyS0", "modem", "/dev/ttyS0"}, {"ttyS1", "modem", "/dev/ttyS1"}});
    platform::ras::SetDialer(dialer);
    // Learn the list names the core gives the two modems.
    std::vector<std::string> names;
    {
        // Settings of a modem are stored under the name the list shows, so the names have to be
        // known before anything can be saved for one. A short-lived wizard reads them.
        ConnectWizard probe(WizardServices(nullptr), 2);
        ASSERT_TRUE(probe.Sheet().Start());
        for (const auto& row : probe.Modem().Rows()) names.push_back(row.listName);
    }
    ASSERT_EQ(names.size(), 2u);
    ModemProfile saved;
    saved.phoneNumber = "5551234";
    // The second modem is the one saved, as row 0 is also what the page chooses when the saved
    // modem is missing and would prove nothing.
    saved.device = names[1];
    saved.port = 10001;
    SaveModemProfile(saved);
    // Written straight to the settings, past the page's check, to get a string longer than the 57
    // characters the page accepts.
    SetModemInitString(names[1], std::string(60, 'B'));
    SetConnectProtocol(0);

    CRaduradDoc doc(DocServices());
    ConnectWizardWindow win(WizardServices(&doc), -1);
    WizardDialog& d = win.Dialog();
    ASSERT_TRUE(win.Wizard().Sheet().Start());
    d.show();
    QApplication::processEvents();
    // A double-click on a kind chooses it and goes on, as Next does.
    QTest::mouseDClick(d.PageWidget(0)->findChild<QRadioButton*>("kind2"), Qt::LeftButton);
    ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Modem());
    QWidget* page = d.PageWidget(3);
    auto* list = page->findChild<QTreeWidget*>("devices");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().first()), 1) << "the saved modem";
    EXPECT_EQ(page->findChild<QLineEdit*>("phone")->text().toStdString(), "5551234");
    EXPECT_EQ(page->findChild<QLineEdit*>("port")->text().toStdString(), "10001");
    EXPECT_TRUE(testsupport::PumpUntil([&] { return page->findChild<QLineEdit*>("password")->hasFocus(); }, 5000))
        << "the password edit has the focus";

    // Runs `step` on the initialisation-string dialog the button opens.
    auto onDialog = [&](std::function<void(QDialog*, QLineEdit*)> step) {
        bool ran = false;
        // The click below does not return while the modal dialog is open, so the step is queued
        // first with a timer of 0 ms. The timer fires inside the dialog's own event loop and finds
        // it as the active modal widget. The step has to close the dialog, or the click would not
        // come back. If no dialog opens, the step is not run and `ran` stays false.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            ran = true;
            step(dlg, dlg->findChild<QLineEdit*>("edit6058"));
        });
        QTest::mouseClick(page->findChild<QPushButton*>("initstring"), Qt::LeftButton);
        EXPECT_TRUE(ran);
    };
    auto okButton = [](QDialog* dlg) {
        return dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    };
    // The stored 60 characters are shown whole; OK refuses them until three go.
    onDialog([&](QDialog* dlg, QLineEdit* edit) {
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().size(), 60);
        boxes.shown.clear();
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible()) << "60 characters are refused";
        EXPECT_EQ(boxes.shown.size(), 1u);
        edit->setFocus();
        // Moves the cursor behind the last character without selecting, so each Backspace takes
        // one: 60 - 3 = 57.
        edit->end(false);
        for (int i = 0; i < 3; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible()) << "57 characters pass";
    });
    EXPECT_EQ(win.Wizard().Modem().SelectedInitString(), std::string(57, 'B'));
    // Typing stops at 57; Cancel keeps the string the modem has.
    onDialog([&](QDialog* dlg, QLineEdit* edit) {
        edit->clear();
        // Sent key by key, because the limit of 57 holds for typing: the stored 60 characters were
        // shown whole.
        QTest::keyClicks(edit, QString(60, 'C'));
        EXPECT_EQ(edit->text().size(), 57);
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(win.Wizard().Modem().SelectedInitString(), std::string(57, 'B'));
    // An empty string replaces it.
    onDialog([&](QDialog* dlg, QLineEdit* edit) {
        edit->clear();
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
    });
    EXPECT_EQ(win.Wizard().Modem().SelectedInitString(), "");
    // Puts another text into the settings behind the page's back. The empty string found after
    // Back then has to come from the page writing its own.
    SetModemInitString(names[1], "stale");
    QTest::mouseClick(d.BackButton(), Qt::LeftButton);
    ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Mode());
    EXPECT_EQ(GetModemInitString(names[1]), "") << "written when the page is left with Back";

    // No modem: the no-modem text alone, Back alone; modems again: all of it.
    dialer->SetDevices({});
    // The page asks for the modems each time it is entered, which is why the list is changed while
    // another page is up.
    d.NextButton()->click();
    ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Modem());
    QApplication::processEvents();
    auto* noModem = page->findChild<QLabel*>("nomodem");
    EXPECT_TRUE(noModem->isVisible());
    // It says what to do, whole within the page: plug a modem in, the
    // dialout group, the ppp package.
    for (const char* said : {"Plug a USB modem", "dialout", "ppp"})
        EXPECT_NE(noModem->text().indexOf(QLatin1String(said)), -1) << said;
    EXPECT_TRUE(noModem->wordWrap());
    EXPECT_LE(noModem->geometry().right(), page->width());
    EXPECT_GE(noModem->height(), noModem->heightForWidth(noModem->width()));
    if (const char* out = std::getenv("VP_WIZARD_TEST_OUTPUT")) d.grab().save(QString(out) + "/connect_wizard_no_modem.png");
    EXPECT_FALSE(page->findChild<QPushButton*>("initstring")->isVisible());
    EXPECT_FALSE(d.NextButton()->isEnabled() && d.NextButton()->isVisible());
    EXPECT_TRUE(d.BackButton()->isEnabled());
    dialer->SetDevices({{"ttyS0", "modem", "/dev/ttyS0"}});
    QTest::mouseClick(d.BackButton(), Qt::LeftButton);
    d.NextButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(page->findChild<QLabel*>("nomodem")->isVisible());
    EXPECT_TRUE(page->findChild<QPushButton*>("initstring")->isVisible());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // value(0) gives a null pointer for an empty selection, and the index is then -1, so a missing
    // selection fails the check instead of crashing.
    EXPECT_EQ(list->indexOfTopLevelItem(list->selectedItems().value(0)), 0) << "the saved modem is gone: row 1";
    QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    platform::ras::SetDialer(nullptr);
    // Qt may have started threads of its own for the modal dialog: the count
    // left is the one to come back to.
    baseline = transport_test::threadCount();
}

// The buttons sit right under the page's options, not below room kept for the
// tallest page.
TEST_F(console_wizards_Connect, ButtonsSitUnderThePagesOptions) {
    CRaduradDoc doc(DocServices());
    ConnectWizardWindow win(WizardServices(&doc), -1);
    WizardDialog& d = win.Dialog();
    ASSERT_TRUE(win.Wizard().Sheet().Start());
    d.show();
    QApplication::processEvents();
    // Distance from the lower edge of a widget to the top of Next. The two have different parents,
    // so both points are mapped into the dialog first: a lower edge at 200 and a button at 230
    // give 30.
    auto gap = [&d](QWidget* last) {
        return d.NextButton()->mapTo(&d, QPoint(0, 0)).y() - last->mapTo(&d, QPoint(0, last->height())).y();
    };
    auto* lastKind = d.PageWidget(0)->findChild<QRadioButton*>("kind2");
    ASSERT_NE(lastKind, nullptr);
    // The limit is measured in heights of the option itself, so it does not depend on the font or
    // the screen.
    EXPECT_LT(gap(lastKind), 3 * lastKind->height()) << "dialog height " << d.height();
    d.PageWidget(0)->findChild<QRadioButton*>("kind0")->setChecked(true);
    d.NextButton()->click();
    ASSERT_EQ(win.Wizard().Sheet().ActivePage(), &win.Wizard().Lan());
    QApplication::processEvents();
    auto* password = d.PageWidget(1)->findChild<QLineEdit*>("password");
    ASSERT_NE(password, nullptr);
    EXPECT_LT(gap(password), 3 * password->height()) << "dialog height " << d.height();
}

// ---------------------------------------------------------------- USB

struct StandIn {
    // Opens the USB access library at STANDIN_PATH, the same one the driver is told to load. What
    // is set through its functions is what the driver then finds: the units it lists and the port
    // it connects to.
    StandIn() {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and a
        // constructor does not allow that; the test checks `setPort` before it uses it.
        EXPECT_TRUE(lib.open(STANDIN_PATH)) << lib.error();
        setPort = lib.function<void (*)(uint16_t)>("StandIn_SetPort");
        setDevices = lib.function<void (*)(const char* const*, const char* const*, int32_t)>("StandIn_SetDevices");
        openCount = lib.function<int32_t (*)()>("StandIn_OpenCount");
    }
    // Takes pairs of manufacturer and device id and splits them into the two arrays the library
    // wants. The arrays live only until this function returns; an empty list passes a count of 0.
    void devices(const std::vector<std::pair<const char*, const char*>>& list) {
        std::vector<const char*> m, id;
        for (auto& [a, b] : list) {
            m.push_back(a);
            id.push_back(b);
        }
        setDevices(m.data(), id.data(), static_cast<int32_t>(list.size()));
    }
    platform::DynLib lib;
    void (*setPort)(uint16_t) = nullptr;
    void (*setDevices)(const char* const*, const char* const*, int32_t) = nullptr;
    int32_t (*openCount)() = nullptr;
};

TEST_F(console_wizards_Connect, UsbWizardConnectsThroughTheStandInLibrary) {
    StandIn standIn;
    ASSERT_NE(standIn.setPort, nullptr);
    // Set before the first look at the USB page, and taken back at the end so that later tests do
    // not load this library.
    VMUSBDriver::SetLibraryPath(STANDIN_PATH);
    // Units of this library lead to the simulator's port, so a USB connection ends at the same
    // simulated unit as the TCP tests.
    standIn.setPort(sim.port());
    standIn.devices({});
    {
        CRaduradDoc doc(DocServices());
        ConnectWizard w(WizardServices(&doc));
        Route(w);
        SetConnectProtocol(1);
        // -1 clears the page's choice, so Start takes the stored kind 1.
        w.Mode().SetKind(-1);
        ASSERT_TRUE(w.Sheet().Start());
        ASSERT_TRUE(w.Sheet().Next());
        ASSERT_EQ(w.Sheet().ActivePage(), &w.Usb()) << "a stored USB kind leads to the USB page";
        EXPECT_TRUE(w.Usb().NoUnit());
        EXPECT_EQ(w.Sheet().Buttons(), wizard::kBack) << "no unit: Back alone";

        standIn.devices({{"Quorvella", "QM-ORV200_SN001"}});
        ASSERT_TRUE(w.Sheet().Back());
        ASSERT_TRUE(w.Sheet().Next());
        ASSERT_FALSE(w.Usb().NoUnit());
        ASSERT_EQ(w.Usb().Rows().size(), 1u);
        EXPECT_EQ(w.Usb().Rows()[0].deviceId, "QM-ORV200_SN001");
        EXPECT_EQ(w.Usb().Rows()[0].manufacturer, "Quorvella");
        w.Usb().m_selected = -1;
        EXPECT_FALSE(w.Sheet().Next());
        EXPECT_EQ(boxes.shown.back(), T("IDMsgWizConUSB_cpp1"));
        w.Usb().m_selected = 0;
        ASSERT_TRUE(w.Sheet().Next());
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(codes.back(), 1);
        EXPECT_TRUE(engine->IsConnected());
        EXPECT_EQ(engine->GetTransportProtocol(), 1);
        // One open device while connected; after the disconnect the count is back to 0, so the
        // link has released it.
        EXPECT_EQ(standIn.openCount(), 1);
        ASSERT_TRUE(w.Sheet().Finish());
        engine->Disconnect(0);
    }
    EXPECT_EQ(standIn.openCount(), 0);
    VMUSBDriver::SetLibraryPath("");
}


// The real access library and driver over a simulated bus whose units are
// the lines of a file: a unit plugged in after the page first looked is
// listed when the page is shown again, and one pulled out while connected
// ends the link as a lost one.
TEST_F(console_wizards_Connect, UsbPageListsAUnitPluggedInLaterAndAUnitPulledOutLosesTheLink) {
    const std::string units = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/wizard-units.txt";
    // Writes the new list to a second file and renames it over the old one. The temporary stream
    // is closed at the end of its statement, so the text is complete before the rename, and the
    // watcher reads either the old list or the new one, not half a line.
    auto describe = [&](const std::string& text) {
        const std::string part = units + ".part";
        std::ofstream(part) << text;
        std::filesystem::rename(part, units);
    };
    describe("");
    ::setenv("VP_USB_SIMBUS", ("@" + units).c_str(), 1);
    ::setenv("VP_USB_LIBUSB", "0", 1);
    VMUSBDriver::SetLibraryPath("");  // the library beside the core
    {
        // The bus's own watcher starts with the first look; it stays.
        std::vector<VMUSBDevice> none;
        EXPECT_EQ(CUSBLayer::DetectDevices(none), 0);
        baseline = coretest::threadCount();
    }
    {
        CRaduradDoc doc(DocServices());
        ConnectWizard w(WizardServices(&doc));
        Route(w);
        SetConnectProtocol(1);
        w.Mode().SetKind(-1);
        ASSERT_TRUE(w.Sheet().Start());
        ASSERT_TRUE(w.Sheet().Next());
        ASSERT_EQ(w.Sheet().ActivePage(), &w.Usb());
        EXPECT_TRUE(w.Usb().NoUnit());

        // One line is one unit: the port it leads to and its serial number, which ends up in the
        // device id as QM-ORV200_LATE01.
        describe("port=" + std::to_string(sim.port()) + ",serial=LATE01\n");
        ASSERT_TRUE(w.Sheet().Back());
        ASSERT_TRUE(w.Sheet().Next());
        ASSERT_EQ(w.Usb().Rows().size(), 1u);
        EXPECT_EQ(w.Usb().Rows()[0].deviceId, "QM-ORV200_LATE01");
        w.Usb().m_selected = 0;
        ASSERT_TRUE(w.Sheet().Next());
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(codes.back(), 1);
        ASSERT_TRUE(engine->IsConnected());

        describe("");
        std::vector<int> seen;
        EXPECT_TRUE(ui.PumpUntil(
            [&] {
                for (int code : notifications()) seen.push_back(code);
                return std::find(seen.begin(), seen.end(), OSTRELL_LINK_LOST) != seen.end();
            },
            10000));
        EXPECT_FALSE(engine->IsConnected());
    }
    engine->Disconnect(0);
    ::setenv("VP_USB_SIMBUS", "", 1);
    // The access library loaded here stays for the rest of the process with
    // the threads it has started (its thread count after a unit pulled out
    // is checked by the USB core tests): the fixture counts from here.
    baseline = coretest::threadCount();
}

}  // namespace
