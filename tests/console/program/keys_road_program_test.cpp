// A mailbox added with the keyboard alone, in the real radurad program on
// line with a simulated unit on loopback: the Go To menu opens the Mailboxes
// page, Add's access key the new mailbox's properties, the number and names
// are typed row after row, Return on the Password row opens its dialog, the
// class of service is picked from its list with Alt+Down, Down and Return,
// and the page's Apply goes by its access key. Every step is a key the
// console gets as the keyboard gives it: through its remote control (one
// key event after the other, to the window that has the keyboard), or, with
// VP_KEYS_XDOTOOL=1 on an X server, from xdotool as real key presses
// (scripts/walk_roads.sh). A picture of the screen is kept at each step (in
// VP_WALK_DIR when set). The unit then holds the new mailbox with that
// password and class of service, its command log shows that one mailbox
// written and nothing else, and every other table is as it was.
#include "tests/console/program/default_image.h"
#include "tests/console/program/remote_client.h"
#include "tools/seedconn/console_launch.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/simulator.h"
#include "tools/unitsim/wire.h"

#include "core/codec/mailbox.h"
#include "core/foundation/bcd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;

const std::string kBinDir = CONSOLE_RUN_BIN_DIR;
constexpr int kStopTimeoutMs = 15000;
constexpr const char* kNumber = "130";
constexpr const char* kPassword = "4812";

// The access key of a text of the language file: the letter after its '&'.
std::string AccessKey(const std::string& section, const std::string& key) {
    std::ifstream in(std::string(CONSOLE_RUN_LANG_DIR) + "/English.txt");
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inSection = line == "[" + section + "]";
            continue;
        }
        if (!inSection || line.rfind(key + "\t", 0) != 0) continue;
        const size_t amp = line.find('&', key.size());
        if (amp == std::string::npos || amp + 1 >= line.size()) return {};
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(line[amp + 1]))));
    }
    return {};
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), {}};
}

// The console's answer to "focus", in parts.
struct Focus {
    std::string window, widgetClass, widgetName, popup;
    explicit Focus(const std::string& answer) {
        const std::vector<std::string> w = Words(answer);
        if (w.size() == 4) {
            window = w[0];
            widgetClass = w[1];
            widgetName = w[2];
            popup = w[3];
        }
    }
    bool Widget(const std::string& part) const { return widgetClass.find(part) != std::string::npos; }
};

class console_keysRoad : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::string(CONSOLE_RUN_OUTPUT_DIR) + "/" + info->name();
        fs::remove_all(m_root);
        m_home = std::make_unique<cl::PrivateHome>(m_root + "/home");
        m_env = m_home->env();
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;
        m_env["VP_LANG_DIR"] = CONSOLE_RUN_LANG_DIR;
        const char* xdotool = std::getenv("VP_KEYS_XDOTOOL");
        m_xdotool = xdotool && std::string(xdotool) == "1";
        if (m_xdotool) {
            ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "VP_KEYS_XDOTOOL=1 needs an X server";
            m_env["QT_QPA_PLATFORM"] = "xcb";
        } else {
            m_env["QT_QPA_PLATFORM"] = "offscreen";
        }
        const char* walk = std::getenv("VP_WALK_DIR");
        m_pictures = walk && *walk ? std::string(walk) : m_root + "/pictures";
        fs::create_directories(m_pictures);
        const std::string defaults = kBinDir + "/PBXDefaults/defaultadmi200.adm";
        if (!fs::exists(defaults)) {
            fs::create_directories(kBinDir + "/PBXDefaults");
            const std::vector<uint8_t> image = defaultImageFromSimulator();
            const std::string part = defaults + "." + std::to_string(::getpid());
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            fs::rename(part, defaults);
        }

        unitsim::Config config;
        config.layout = 10;
        m_unit = std::make_unique<unitsim::Simulator>(config);
        ASSERT_TRUE(unitsim::LoadRealisticUnit(*m_unit, 10));
        unitsim::installMaintenanceHandlers(*m_unit);
        // What unitsim --print-commands prints, kept here.
        unitsim::SetCommandLog([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
        ASSERT_TRUE(m_unit->start());
        ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, m_unit->port()));
    }

    void TearDown() override {
        if (m_console) {
            const std::optional<int> exit = m_console->stop(SIGTERM, kStopTimeoutMs);
            EXPECT_TRUE(exit) << "the console did not end";
        }
        if (m_unit) m_unit->stop();
        unitsim::SetCommandLog({});
        // The unit's command log beside the pictures.
        std::ofstream out(m_pictures + "/keys_road_unit_commands.log");
        for (const std::string& line : Log()) out << "unitsim: " << line << "\n";
    }

    // The table writes of the unit's log from line `from` on.
    std::vector<std::string> Writes(size_t from) {
        const std::string write = LogPrefix(unitsim::pa::Write), changed = LogPrefix(unitsim::pa::WriteChanged);
        std::vector<std::string> writes;
        const std::vector<std::string> log = Log();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].rfind(write, 0) == 0 || log[i].rfind(changed, 0) == 0) writes.push_back(log[i]);
        return writes;
    }
    // How the log begins a command's line: "command 0x4 ".
    static std::string LogPrefix(uint32_t code) {
        char text[24];
        std::snprintf(text, sizeof text, "command 0x%X ", unsigned(code));
        return text;
    }

    std::vector<std::string> Log() {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    void StartConsole() {
        m_console = std::make_unique<cl::Process>();
        m_control = std::make_unique<consoletest::Control>();
        const int fd = m_control->open();
        ASSERT_GE(fd, 0);
        cl::Env env = m_env;
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(m_console->start(kBinDir + "/radurad", {"/CONNECT"}, env, false, fd));
        m_control->handedOver();
        ASSERT_TRUE(m_control->waitForState("state", "0")) << "not on line";
        ASSERT_TRUE(m_control->waitForState("modal", "-"));
    }

    consoletest::Control& C() { return *m_control; }
    Focus FocusNow() { return Focus(C().ask("focus")); }

    // The window in front has the keyboard, as a window manager gives it
    // (none runs here): after a window closes, the one under it.
    void KeyboardToTheFront() {
        if (FocusNow().window != "-") return;
        ASSERT_EQ(C().ask("front"), "ok");
        ASSERT_TRUE(C().waitFor([&] { return FocusNow().window != "-"; }, 10000)) << "no window takes the keyboard";
    }

    // Keys by their portable names ("Alt+G", "Return", "Alt+Down").
    void Press(const std::string& keys) {
        KeyboardToTheFront();
        if (m_xdotool) {
            std::vector<std::string> args = {"key", "--delay", "80"};
            for (const std::string& k : Words(keys)) args.push_back(XKeyName(k));
            RunXdotool(args);
        } else {
            ASSERT_EQ(C().ask("key " + keys), "ok") << keys;
            ASSERT_TRUE(C().waitFor("pending", "0")) << keys;
        }
    }
    void Type(const std::string& text) {
        KeyboardToTheFront();
        if (m_xdotool) {
            RunXdotool({"type", "--delay", "80", text});
        } else {
            ASSERT_EQ(C().ask("text " + text), "ok");
            ASSERT_TRUE(C().waitFor("pending", "0"));
        }
    }
    // "Alt+Down" as xdotool names it: "alt+Down"; a letter and Space in lower case.
    static std::string XKeyName(const std::string& portable) {
        std::string out;
        std::string rest = portable;
        for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
            std::string modifier = rest.substr(0, plus);
            for (char& c : modifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out += modifier + "+";
            rest = rest.substr(plus + 1);
        }
        if (rest.size() == 1) rest[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
        if (rest == "Space") rest = "space";
        return out + rest;
    }
    void RunXdotool(const std::vector<std::string>& args) {
        cl::Process xdotool;
        ASSERT_TRUE(xdotool.start("/usr/bin/xdotool", args, {}, true)) << "xdotool is not installed";
        const std::optional<int> code = xdotool.wait(20000);
        ASSERT_TRUE(code && *code == 0) << "xdotool " << args[0] << " failed: " << xdotool.drainOutput();
    }

    // A picture of the screen as the user sees it now.
    void Shot(const std::string& name) {
        // Painting follows the key: a moment for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_xdotool ? 400 : 100));
        EXPECT_EQ(C().ask("shot " + m_pictures + "/" + name + ".png"), "ok") << name;
    }

    bool WaitForFocus(const std::function<bool(const Focus&)>& pred, const std::string& what) {
        const bool reached = C().waitFor(
            [&] {
                const Focus now = FocusNow();
                // A window that closed left none with the keyboard.
                if (now.window == "-") C().ask("front");
                return pred(now);
            },
            15000);
        if (reached) return true;
        ADD_FAILURE() << "waited for " << what << "; focus: " << C().ask("focus") << "; dialog: " << C().ask("dialog")
                      << "; box: " << C().ask("box");
        return false;
    }

    std::string m_root, m_pictures;
    bool m_xdotool = false;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
    std::unique_ptr<unitsim::Simulator> m_unit;
    std::unique_ptr<cl::Process> m_console;
    std::unique_ptr<consoletest::Control> m_control;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

TEST_F(console_keysRoad, AMailboxWithPasswordAndClassOfServiceAddedFromTheKeyboard) {
    const std::string goTo = AccessKey("MENU.IDR_RaduradTYPE", "21");
    const std::string mailboxes = AccessKey("MENU.IDR_RaduradTYPE", "22");
    const std::string parameters = AccessKey("MENU.IDR_RaduradTYPE", "23");
    const std::string add = AccessKey("DIALOGS.IDD_TAB_MBOX_EDITOR", "IDC_ADD_MAILBOX");
    const std::string apply = AccessKey("DIALOGS.IDD_TABPAGE_CONTAINER", "ID_APPLY");
    for (const std::string* k : {&goTo, &mailboxes, &parameters, &add, &apply}) ASSERT_FALSE(k->empty());

    StartConsole();
    const unitsim::Unit::TableMap before = m_unit->tables();
    const size_t logBefore = Log().size();
    KeyboardToTheFront();
    Shot("keys01_on_line");

    // Go To › Mailboxes › Mailbox Parameters, by the menus' access keys.
    Press("Alt+" + goTo);
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.popup == "QMenu"; }, "the Go To menu"));
    Shot("keys02_go_to_menu");
    Press(mailboxes);
    Shot("keys03_mailboxes_menu");
    Press(parameters);
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.popup == "-" && f.widgetName == "MailboxGrid"; },
                             "the mailbox grid"));
    Shot("keys04_mailboxes_page");

    // Add by its access key: the new mailbox's properties, the tree focused.
    Press("Alt+" + add);
    ASSERT_TRUE(C().waitFor("dialog", "MailboxPropertySheet")) << C().ask("focus");
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.Widget("CParametersTreeCtrl"); }, "the sheet's tree"));
    Shot("keys05_new_mailbox");

    // Down to the number's row, its editor open; Return takes each value
    // and opens the next row's: number, extension, first and last name.
    Press("Down");
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.Widget("CInpEdit"); }, "the number's editor"));
    Type(kNumber);
    Shot("keys06_number_typed");
    for (const char* value : {kNumber, "Kai", "Keys"}) {
        Press("Return");
        ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.Widget("CInpEdit"); }, "the next row's editor"));
        Type(value);
    }
    Press("Return");
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.Widget("CHyperLink"); }, "the password row's link"));
    EXPECT_EQ(C().ask("box"), "-");
    Shot("keys07_password_row");

    // Return on the Password row opens its dialog; the password, Tab, again.
    Press("Return");
    ASSERT_TRUE(C().waitFor("dialog", "IDD_MAILBOX_PASSWORD")) << C().ask("focus");
    Type(kPassword);
    Press("Tab");
    Type(kPassword);
    Shot("keys08_password_dialog");
    Press("Return");
    ASSERT_TRUE(C().waitFor("dialog", "MailboxPropertySheet")) << C().ask("box");
    // The keyboard goes on from the password row.
    ASSERT_TRUE(WaitForFocus(
        [](const Focus& f) {
            return f.window == "MailboxPropertySheet" && (f.Widget("CHyperLink") || f.Widget("CParametersTreeCtrl"));
        },
        "the focus back on the password row"));
    Shot("keys09_password_set");

    // Down to the class of service; Alt+Down opens its list, Down picks the
    // next class, Return takes it.
    Press("Down");
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.Widget("Combo"); }, "the class of service's list"));
    Press("Alt+Down");
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.popup != "-"; }, "the open list"));
    Press("Down");
    Shot("keys10_class_of_service_list");
    Press("Return");
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.popup == "-"; }, "the list closed"));
    Shot("keys11_class_of_service_picked");

    // Tab on to the sheet's OK, Space presses it.
    for (int i = 0; i < 8 && !FocusNow().Widget("QPushButton"); ++i) Press("Tab");
    ASSERT_TRUE(FocusNow().Widget("QPushButton")) << C().ask("focus");
    Shot("keys12_ok_focused");
    Press("Space");
    ASSERT_TRUE(C().waitForState("modal", "-")) << C().ask("box");
    // The keyboard goes on in the grid, on the new mailbox.
    ASSERT_TRUE(WaitForFocus([](const Focus& f) { return f.window == "MainFrame" && f.widgetName == "MailboxGrid"; },
                             "the grid again"));
    Shot("keys13_mailbox_in_the_grid");
    EXPECT_TRUE(Writes(logBefore).empty()) << "the unit was written before Apply";
    const size_t logAtApply = Log().size();

    // Apply by its access key writes the mailbox into the unit.
    Press("Alt+" + apply);
    const uint32_t key = unitsim::MailboxKey(kNumber);
    ASSERT_TRUE(C().waitFor([&] { return m_unit->table(unitsim::table::kMailboxes, key).has_value(); }))
        << "the mailbox did not reach the unit; box: " << C().ask("box");
    ASSERT_TRUE(C().waitForState("modal", "-")) << C().ask("box");
    Shot("keys14_applied");

    // Read back: the new record holds the number, the password and the
    // second class of service (stored from 0).
    const std::optional<unitsim::Bytes> record = m_unit->table(unitsim::table::kMailboxes, key);
    ASSERT_TRUE(record);
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(10);
    ASSERT_EQ(record->size(), static_cast<size_t>(at.size));
    char digits[40] = {};
    BCDToString(digits, record->data() + at.number, at.numberWidth);
    EXPECT_STREQ(digits, kNumber);
    BCDToString(digits, record->data() + at.password, 8);
    EXPECT_STREQ(digits, kPassword);
    EXPECT_EQ(int((*record)[static_cast<size_t>(at.cos)]), 1) << "not the second class of service";

    // Nothing else changed: every other table as before, and the mailbox
    // set holds the old records as they were plus the new one.
    const unitsim::Unit::TableMap after = m_unit->tables();
    for (const auto& [id, bytes] : after) {
        if (id.first == unitsim::table::kMailboxes && (id.second == key || id.second == unitsim::kNoKey)) continue;
        const auto old = before.find(id);
        EXPECT_TRUE(old != before.end() && old->second == bytes) << "table " << id.first << " key " << id.second;
    }
    for (const auto& [id, bytes] : before) EXPECT_TRUE(after.count(id)) << "table " << id.first << " went";
    const size_t size = static_cast<size_t>(at.size);
    auto records = [&](const unitsim::Bytes& table) {
        std::multiset<unitsim::Bytes> out;
        for (size_t i = 0; i + size <= table.size(); i += size) {
            unitsim::Bytes r(table.begin() + static_cast<long>(i), table.begin() + static_cast<long>(i + size));
            if (r[static_cast<size_t>(at.number)] != 0xFF) out.insert(std::move(r));
        }
        return out;
    };
    std::multiset<unitsim::Bytes> expected = records(before.at({unitsim::table::kMailboxes, unitsim::kNoKey}));
    expected.insert(*record);
    EXPECT_TRUE(records(*m_unit->table(unitsim::table::kMailboxes)) == expected) << "the mailbox set changed otherwise";

    // The unit's log: the one mailbox written, no other table.
    const std::vector<std::string> writes = Writes(logAtApply);
    ASSERT_EQ(writes.size(), 1u) << "the unit got these writes: " << ::testing::PrintToString(writes);
    EXPECT_EQ(writes[0],
              LogPrefix(unitsim::pa::Write) + "table 1, key 0xFFFFFFFF, size " + std::to_string(at.size));
}

}  // namespace
