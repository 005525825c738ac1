// The LAN settings dialog's checks and the offline-to-connected choice,
// with their windows offscreen.
#include "tests/console/document/support.h"
#include "tests/support/qt_language.h"

#include "console/shell/lan_settings.h"
#include "console/common/messages.h"
#include "console/shell/qt/lan_settings_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace radurad;
using doctest::T;

// Stands in for the message box: it keeps each text in the order shown and answers OK at once, so
// no test waits for a user and the texts can be compared afterwards.
class Boxes : public MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return mb::kIdOk;
    }
    std::vector<std::string> shown;
};

LAN_SETTINGS UnitSettings() {
    LAN_SETTINGS s{};
    // Bytes 0-3 are the address, 4-7 the mask, 8-11 the gateway and 12-13 the port, low byte
    // first: 0x10, 0x27 is 0x2710, or 10000.
    const uint8_t head[14] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 0x10, 0x27};
    std::copy(head, head + 14, s.data);
    return s;
}

using Fields = CLANSettingsDlgLogic::Fields;

TEST(console_wizards_LanSettings, OkChecksInTheOrderOfTheFields) {
    ASSERT_TRUE(doctest::StartTextEngine());
    const Fields address{192, 168, 1, 10}, mask{255, 255, 255, 0}, gateway{192, 168, 1, 1};
    Fields blank2 = address;
    // An empty optional stands for a field left blank, which differs from a field holding 0, as
    // the mask and its last 0 show.
    blank2[2].reset();
    Fields maskBlank = mask;
    maskBlank[0].reset();
    struct Case {
        const char* what;
        Fields a, m, g;
        uint32_t port;
        bool ok;
        // The exact texts expected, in order. An accepted case can have one too: changing the port
        // from 10000 to 65535 passes but still shows a message.
        std::vector<std::string> shown;
    };
    // Ports 0 and 65536 sit just outside the range and 65535 is its upper end. With address and
    // mask both blank only the address message is expected, so checking stops at the first
    // failure.
    const Case cases[] = {
        {"unchanged", address, mask, gateway, 10000, true, {}},
        {"port 65535", address, mask, gateway, 65535, true, {T("IDMsgLANSettingsDlg_cpp4")}},
        {"port 0", address, mask, gateway, 0, false, {"Port: please enter a number between 1 and 65535."}},
        {"port 65536", address, mask, gateway, 65536, false, {"Port: please enter a number between 1 and 65535."}},
        {"blank address field", blank2, mask, gateway, 10000, false, {T("IDMsgLANSettingsDlg_cpp1")}},
        {"blank mask field only", address, maskBlank, gateway, 10000, false, {T("IDMsgLANSettingsDlg_cpp2")}},
        {"blank address and mask", blank2, maskBlank, gateway, 10000, false, {T("IDMsgLANSettingsDlg_cpp1")}},
    };
    for (const Case& c : cases) {
        Boxes boxes;
        CLANSettingsDlgLogic logic(&boxes);
        logic.Load(UnitSettings());
        EXPECT_EQ(logic.OnOK(c.a, c.m, c.g, c.port), c.ok) << c.what;
        EXPECT_EQ(boxes.shown, c.shown) << c.what;
        if (c.ok) EXPECT_EQ(logic.Port(), c.port) << c.what;
        // A refused OK must leave the loaded port alone: after trying 65536, Port() still gives
        // 10000.
        if (!c.ok) EXPECT_EQ(logic.Port(), 10000u) << c.what << ": the settings stay as read";
    }
}

TEST(console_wizards_LanSettings, DialogShowsTheUnitsSettingsFieldByField) {
    ASSERT_TRUE(doctest::StartTextEngine());
    // Qt needs its application object before any widget is built.
    testsupport::App();
    Boxes boxes;
    LANSettingsDialog dialog(UnitSettings(), &boxes);
    const char* expected[3][4] = {{"192", "168", "1", "10"}, {"255", "255", "255", "0"}, {"192", "168", "1", "1"}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.Field(c, i)->text().toStdString(), expected[c][i]);
    EXPECT_EQ(dialog.PortEdit()->text(), "10000");
    // Row 0 is the address and index 3 its last number, so this edit must come back as data[3].
    dialog.Field(0, 3)->setText("20");
    dialog.PortEdit()->setText("10001");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().data[3], 20);
    // Moving the port from 10000 to 10001 brings up the port-change message exactly once.
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{T("IDMsgLANSettingsDlg_cpp4")}));
}

TEST(console_wizards_OfflineToConnected, DoubleClickActsAsOk) {
    ASSERT_TRUE(doctest::StartTextEngine());
    testsupport::App();
    {
        OfflineToConnectedDialog dialog;
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // With nothing picked, accepting yields the first option, 0.
        EXPECT_EQ(dialog.Choice(), 0);
    }
    {
        OfflineToConnectedDialog dialog;
        dialog.show();
        // No accept() call follows: the double click alone has to select option 1 and close the
        // dialog as accepted.
        QTest::mouseDClick(dialog.Option(1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Choice(), 1);
    }
}

}  // namespace
