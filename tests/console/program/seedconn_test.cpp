// The saved connection that the console's CONNECT switch opens, as the
// seedconn tool writes it.
#include "tools/seedconn/seedconn.h"

#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/transport/connectparams.h"
#include "core/transport/transportengine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks both ends of a saved connection: how command line arguments become a target, and how a
// saved target is read back. The table of ParseCase rows goes through ParseArguments, and each row
// says whether it is accepted and which address and port must result. The save test writes with
// SaveTcpConnection, looks at the stored bytes, then lets the transport engine load the same
// value. Both steps of that test share the registry folder named by VP_REGISTRY_DIR, so the
// fixture has to set it before the save and put it back afterwards.
struct ParseCase {
    std::vector<const char*> args;
    bool ok;
    const char* address;
    uint16_t port;
};

// A case's name in the test list: its arguments, in characters every test
// runner takes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    std::string name;
    for (const char* a : c.args) {
        if (!name.empty()) name += '_';
        for (const char* p = a; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' ? *p : '_';
    }
    *os << (name.empty() ? "none" : name);
}

class console_runSeedConnParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(console_runSeedConnParse, AcceptsOnlyAnIpv4AddressAndAPort) {
    const ParseCase& c = GetParam();
    // The parser gets a main-style argument list, so the program's name takes place 0 and is
    // counted in argc; an empty case still passes one argument.
    std::vector<const char*> argv{"seedconn"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    seedconn::Target t;
    // No accepted case asks for port 7, so finding it afterwards shows that a refused line wrote
    // nothing into the target.
    t.port = 7;
    const std::string error = seedconn::ParseArguments(static_cast<int>(argv.size()), argv.data(), t);
    EXPECT_EQ(error.empty(), c.ok) << error;
    if (c.ok) {
        EXPECT_EQ(t.address, c.address);
        EXPECT_EQ(t.port, c.port);
    } else {
        EXPECT_EQ(t.port, 7) << "a refused command line leaves the target alone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    console_runCases, console_runSeedConnParse,
    ::testing::Values(ParseCase{{"--port", "9090"}, true, "127.0.0.1", 9090},
                      ParseCase{{"--address", "10.1.2.3", "--port", "1"}, true, "10.1.2.3", 1},
                      ParseCase{{"--port", "65535", "--address", "255.255.255.255"}, true, "255.255.255.255", 65535},
                      ParseCase{{}, false, "", 0}, ParseCase{{"--address", "127.0.0.1"}, false, "", 0},
                      ParseCase{{"--port"}, false, "", 0}, ParseCase{{"--port", "0"}, false, "", 0},
                      ParseCase{{"--port", "65536"}, false, "", 0}, ParseCase{{"--port", "90x"}, false, "", 0},
                      ParseCase{{"--port", "-1"}, false, "", 0},
                      ParseCase{{"--address", "localhost", "--port", "1"}, false, "", 0},
                      ParseCase{{"--address", "1.2.3.4.5", "--port", "1"}, false, "", 0},
                      ParseCase{{"--address", "1.2.3.4; rm", "--port", "1"}, false, "", 0},
                      ParseCase{{"--host", "1.2.3.4", "--port", "1"}, false, "", 0}));

// Each case keeps its own registry folder so cases may run side by side.
class console_runSeedConnSave : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VP_REGISTRY_DIR");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name makes the folder its own, placed beside the base folder and not inside
        // it. With the variable unset the path is "/tmp-" followed by the test's name.
        m_dir = std::string(base ? base : "/tmp") + "-" + info->name();
        std::filesystem::remove_all(m_dir);
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (base) m_saved = base;
        ::setenv("VP_REGISTRY_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        if (m_saved.empty())
            ::unsetenv("VP_REGISTRY_DIR");
        else
            ::setenv("VP_REGISTRY_DIR", m_saved.c_str(), 1);
        std::filesystem::remove_all(m_dir);
    }

    std::string m_dir, m_saved;
};

TEST_F(console_runSeedConnSave, TheEngineLoadsWhatTheToolSaved) {
    ASSERT_TRUE(seedconn::SaveTcpConnection({"127.0.0.1", 9090, {}}));
    // A later save replaces the earlier one.
    ASSERT_TRUE(seedconn::SaveTcpConnection({"127.0.0.1", 41234, {}}));

    std::vector<uint8_t> raw;
    // The size is asserted before the slices below, which would otherwise run past the end of a
    // short value. The kind takes bytes 0 to 3, the password field 4 to 19 and the login code 20
    // to 27.
    ASSERT_TRUE(COstrellConfig::GetProfileBinary(kOstrellSettingsSection, vmconnect::kReconnectValue, raw));
    // kind, password field, login code, address, mode, port
    ASSERT_EQ(raw.size(), 50u);
    // An empty password field and the default login code.
    unsigned char code[VM_LOGIN_CODE_SIZE];
    vmconnect::GetDefaultLoginCode(VM_CONNECT_TCPIP, code);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 4, raw.begin() + 20), std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 20, raw.begin() + 28), std::vector<uint8_t>(code, code + 8));

    SPtr<CTransportEngine> engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
    _VMConnectParams loaded;
    ASSERT_TRUE(engine->LoadConnectParams(&loaded));
    // The kind decides what the block pointer refers to, so it is asserted before the cast to the
    // TCP/IP block.
    ASSERT_EQ(loaded.kind, VM_CONNECT_TCPIP);
    ASSERT_NE(loaded.block, nullptr);
    const auto* block = static_cast<const _VMTCPIPConnectParams*>(loaded.block);
    EXPECT_STREQ(block->address, "127.0.0.1");
    // 41234 is the second save's port; 9090 here would mean that the first one had survived.
    EXPECT_EQ(block->port, 41234);
    EXPECT_EQ(block->mode, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.loginCode), VM_LOGIN_CODE_SIZE),
              std::string(reinterpret_cast<char*>(code), VM_LOGIN_CODE_SIZE));
    // Released last, because the block pointer read above refers to this memory.
    vmconnect::FreeConnectBlock(loaded);
}

}  // namespace
