// Removal of older driver installations: setup information files in their
// folder, driver keys and orphaned device instances in the registry.

#include "usb/library/removeold.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::RegKey;
using platform::RegResult;
using platform::RegRoot;

// Has no leading control set: callers put a root ending in a backslash in front, as in
// "SYSTEM\ControlSet001\" + kClass + "\0003". The class identifier at its end is the one the
// device instances repeat in their Driver value.
constexpr const char* kClass = "Control\\Class\\{36FC9E60-C465-11CF-8056-444553540000}";
constexpr const char* kNew = "01/05/2005,2.0.0.7";

// Each test fills a scratch folder and registry through the helpers, runs RemoveOldInstallations
// once or more, then checks what is left.
class UsbRemoveOld : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep concurrent runs apart.
        m_dir = fs::temp_directory_path() / ("usb_removeold_" + std::to_string(::getpid()) + "_" + info->name());
        // A killed run skips TearDown, and its process id can come round again, so leftovers are
        // cleared first.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "inf");
        // A registry of its own: tests run side by side.
        ::setenv("VP_REGISTRY_DIR", (m_dir / "registry").c_str(), 1);
        fs::create_directories(m_dir / "outside");
    }
    // The registry folder lies inside m_dir, so this removes the keys as well.
    void TearDown() override { fs::remove_all(m_dir); }

    // The temporary stream closes at the end of the statement, so the text is written out before
    // the removal runs. Binary mode keeps the CR LF pairs as given.
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::string Inf() const { return (m_dir / "inf").string(); }

    // Creates the key if it is absent. The check is EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    RegKey Key(const std::string& path) {
        RegKey k;
        EXPECT_EQ(RegKey::open(RegRoot::LocalMachine, path, k, true), RegResult::Ok) << path;
        return k;
    }
    // Opens without the create argument, so that looking for a key does not make it. A result
    // other than Ok counts as absent, whatever the cause.
    bool Exists(const std::string& path) {
        RegKey k;
        return RegKey::open(RegRoot::LocalMachine, path, k) == RegResult::Ok;
    }
    void DriverKey(const std::string& root, const char* name, const char* matching, const char* version,
                   const char* date) {
        RegKey k = Key(root + kClass + "\\" + name);
        k.setString("MatchingDeviceId", matching);
        k.setString("DriverVersion", version);
        k.setString("DriverDate", date);
    }
    // The driver text is the class identifier, a backslash and the driver key's name, which ties
    // the instance to a key made by DriverKey.
    void Instance(const std::string& root, const char* name, const char* hardwareId, const std::string& driver,
                  bool logConf) {
        RegKey k = Key(root + "Enum\\USB\\VID_F0A5&PID_1682\\" + name);
        k.setString("HardwareId", hardwareId);
        k.setString("Driver", driver);
        // The returned key is dropped at once; only the existence of the subkey matters.
        if (logConf) Key(root + "Enum\\USB\\VID_F0A5&PID_1682\\" + name + "\\LogConf");
    }

    fs::path m_dir;
};

// The part before the comma counts, slashes become dashes and leading zeros go: "01/05/2005,1.0"
// gives "1-5-2005". Zeros inside a number stay, and the comma may be missing, as in "10/10/2010".
TEST_F(UsbRemoveOld, DriverDatesAsDriverKeysHoldThem) {
    EXPECT_EQ(qmhmxusb::DriverDateOf("01/05/2005,1.0"), "1-5-2005");
    EXPECT_EQ(qmhmxusb::DriverDateOf("12/15/2004,1.0"), "12-15-2004");
    EXPECT_EQ(qmhmxusb::DriverDateOf("10/10/2010"), "10-10-2010");
    EXPECT_EQ(qmhmxusb::DriverDateOf(""), "");
}

TEST_F(UsbRemoveOld, OldSetupFilesGoWithTheirPrecompiledFiles) {
    struct Case {
        const char* name;
        std::string text;
        bool removed;
    };
    const std::string id = "HardwareId=USB\\VID_F0A5&PID_1682\r\n";
    const Case cases[] = {
        {"oem1.INF", id + "DriverVer=" + kNew + "\r\n", false},                        // the version being installed
        {"oem2.INF", id + "DriverVer=12/15/2004,1.0.0.1\r\n", true},                   // older
        {"oem3.inf", id + "DriverVer=12/15/2004,1.0.0.1\n", true},                     // any letter case of the name
        {"oem4.INF", "HardwareId=USB\\VID_F0A5&PID_1683\r\nDriverVer=1\r\n", false},   // another device
        {"oem5.INF", "HardwareId=USB\\VID_F0A5&PID_16820\r\nDriverVer=1\r\n", false},  // not a substring
        {"oem6.INF", "HardwareId=usb\\vid_f0a5&pid_1682\r\nDriverVer=1\r\n", false},   // upper case only
        {"oem7.INF", id + "no version here\r\n", false},
        {"other.INF", id + "DriverVer=1\r\n", false},  // not an oem file
        {"oem8.inf.bak", id + "DriverVer=1\r\n", false},
    };
    // The precompiled file beside each, its extension in the setup file's case.
    auto pnf = [](const std::string& name) {
        // Only the last three characters are compared and replaced: "oem3.inf" gives "oem3.pnf",
        // "oem1.INF" gives "oem1.PNF", and "oem8.inf.bak" gives "oem8.inf.PNF".
        const bool lower = name.compare(name.size() - 3, 3, "inf") == 0;
        return name.substr(0, name.size() - 3) + (lower ? "pnf" : "PNF");
    };
    for (const Case& c : cases) {
        Write(m_dir / "inf" / c.name, c.text + "x");
        Write(m_dir / "inf" / pnf(c.name), "pnf");
    }
    // A link named like a setup file that points elsewhere: neither goes.
    Write(m_dir / "outside" / "target.INF", id + "DriverVer=1\r\nx");
    fs::create_symlink(m_dir / "outside" / "target.INF", m_dir / "inf" / "oem9.INF");
    ::chmod((m_dir / "inf" / "oem2.INF").c_str(), 0444);  // read-only files go too

    qmhmxusb::RemoveOldInstallations(std::string("VID_F0A5&PID_1682,") + kNew, Inf());
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(m_dir / "inf" / c.name), !c.removed) << c.name;
        EXPECT_EQ(fs::exists(m_dir / "inf" / pnf(c.name)), !c.removed) << c.name;
    }
    // is_symlink looks at the link itself, while exists would follow it, so link and target are
    // checked separately.
    EXPECT_TRUE(fs::is_symlink(m_dir / "inf" / "oem9.INF"));
    EXPECT_TRUE(fs::exists(m_dir / "outside" / "target.INF"));
}

TEST_F(UsbRemoveOld, DriverKeysOfOtherVersionsAndTheirOrphansGo) {
    // Every root has the keys: a root without them ends a pass.
    const char* roots[] = {"SYSTEM\\ControlSet001\\", "SYSTEM\\ControlSet002\\", "SYSTEM\\CurrentControlSet\\"};
    for (const std::string root : roots) {
        DriverKey(root, "0001", "usb\\vid_f0a5&pid_1682", "2.0.0.7", "1-5-2005");     // current
        // Version and day equal the current ones; the leading zeros alone make the date differ
        // from "1-5-2005", and the key goes.
        DriverKey(root, "0002", "usb\\vid_f0a5&pid_1682", "2.0.0.7", "01-05-2005");   // date written otherwise
        DriverKey(root, "0003", "usb\\vid_f0a5&pid_1682", "1.0.0.1", "12-15-2004");   // older
        DriverKey(root, "0004", "usb\\vid_f0a5&pid_16820", "1.0.0.1", "12-15-2004");  // another device
        Instance(root, "5&1", "USB\\VID_F0A5&PID_1682&REV_0100",
                 std::string("{36FC9E60-C465-11CF-8056-444553540000}\\0001"), true);
        Instance(root, "5&2", "USB\\VID_F0A5&PID_1682&REV_0100",
                 std::string("{36FC9E60-C465-11CF-8056-444553540000}\\0003"), true);
        // Differs from 5&2 only in having no LogConf subkey, so the two together show that the
        // subkey decides.
        Instance(root, "5&3", "USB\\VID_F0A5&PID_1682&REV_0100",
                 std::string("{36FC9E60-C465-11CF-8056-444553540000}\\0003"), false);
        Instance(root, "5&4", "USB\\VID_F0A5&PID_1682", "..\\..\\Software", true);  // never followed elsewhere
    }
    qmhmxusb::RemoveOldInstallations(std::string("VID_F0A5&PID_1682,") + kNew, Inf());
    for (const std::string root : roots) {
        SCOPED_TRACE(root);
        const std::string cls = root + kClass + "\\";
        EXPECT_TRUE(Exists(cls + "0001"));
        EXPECT_FALSE(Exists(cls + "0002"));
        EXPECT_FALSE(Exists(cls + "0003"));
        EXPECT_TRUE(Exists(cls + "0004"));
        const std::string usb = root + "Enum\\USB\\VID_F0A5&PID_1682\\";
        EXPECT_TRUE(Exists(usb + "5&1"));   // its driver key stays
        EXPECT_FALSE(Exists(usb + "5&2"));  // its driver key went in this run
        EXPECT_TRUE(Exists(usb + "5&3"));   // no LogConf: it stays
        EXPECT_TRUE(Exists(usb + "5&4"));
    }
}

// The key equals the 0003 that the previous test sees removed; here only the absence of
// ControlSet001 keeps it.
TEST_F(UsbRemoveOld, WithoutTheFirstControlSetNoRootIsTouched) {
    DriverKey("SYSTEM\\CurrentControlSet\\", "0003", "usb\\vid_f0a5&pid_1682", "1.0.0.1", "12-15-2004");
    qmhmxusb::RemoveOldInstallations(std::string("VID_F0A5&PID_1682,") + kNew, Inf());
    EXPECT_TRUE(Exists(std::string("SYSTEM\\CurrentControlSet\\") + kClass + "\\0003"));
}

TEST_F(UsbRemoveOld, CommandLinesThatNameNoDeviceChangeNothing) {
    // Placed under the first root, so that a missing control set is not what preserves it.
    DriverKey("SYSTEM\\ControlSet001\\", "0003", "usb\\vid_f0a5&pid_1682", "1.0.0.1", "12-15-2004");
    Write(m_dir / "inf" / "oem2.INF", "USB\\VID_F0A5&PID_1682\r\nDriverVer=1\r\nx");
    // 18 characters of device and comma plus 240 digits make 258.
    const std::string tooLong = std::string("VID_F0A5&PID_1682,") + std::string(240, '1');
    // In turn: no comma, an empty device, an overlong line, a device of 100 characters, and a
    // device containing a backslash. Key and file are written once before the loop, so the first
    // line reported is the one that removed them.
    for (const std::string& line : {std::string("VID_F0A5&PID_1682"), std::string(",") + kNew, tooLong,
                                    std::string(100, 'A') + "," + kNew, std::string("..\\VID,") + kNew}) {
        qmhmxusb::RemoveOldInstallations(line, Inf());
        EXPECT_TRUE(Exists(std::string("SYSTEM\\ControlSet001\\") + kClass + "\\0003")) << line;
        EXPECT_TRUE(fs::exists(m_dir / "inf" / "oem2.INF")) << line;
    }
}

}  // namespace
