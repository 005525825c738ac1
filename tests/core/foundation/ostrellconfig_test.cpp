/*
 * Checks the process-wide settings object and the profile functions against a registry kept in a
 * temporary folder. The fixture points VP_REGISTRY_DIR at a new folder and drops the shared
 * instance before and after each test, so a getter call builds a fresh one from that folder. Tests
 * therefore store values first and call getters afterwards, or release the instance in between to
 * have a change noticed. The profile functions take section and key by name, and the tests also
 * look at the keys behind them with RegKey.
 */
#include "core/foundation/ostrellconfig.h"
#include "platform/registry.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using platform::RegKey;
using platform::RegResult;
using platform::RegRoot;

// Every test gets a registry of its own.
class CoreFoundationConfig : public ::testing::Test {
protected:
    // The variable is set in the constructor, which gtest runs before SetUp, so no test body can
    // reach a registry outside the temporary folder.
    CoreFoundationConfig() : m_env("VP_REGISTRY_DIR", cftest::makeTempDir("reg")) {}
    // The instance outlives a single test. Without this release, values loaded by an earlier test
    // would answer the getters here.
    void SetUp() override { COstrellConfig::ReleaseInstance(); }
    void TearDown() override { COstrellConfig::ReleaseInstance(); }

    // The last argument of open asks for a missing key to be created. The folder starts empty, so
    // without it the first call would not give Ok.
    static RegKey settings() {
        RegKey key;
        EXPECT_EQ(RegResult::Ok,
                  RegKey::open(RegRoot::CurrentUser, std::string(kOstrellRegistryKey) + "\\Settings", key, true));
        return key;
    }

    cftest::ScopedEnv m_env;
};

TEST_F(CoreFoundationConfig, EmptyRegistryGivesDefaults) {
    EXPECT_EQ(20000u, COstrellConfig::GetTCPIPSocketConnectTimeout());
    EXPECT_EQ(1500u, COstrellConfig::GetTransportIdleStateTimeout());
    EXPECT_EQ(300000u, COstrellConfig::GetReceiveTimeout());
    EXPECT_EQ(5000u, COstrellConfig::GetKeepAliveTimeout());
    EXPECT_EQ(5000u, COstrellConfig::GetSendKeepAliveTimer());
    EXPECT_EQ(1, COstrellConfig::IsKeepAliveEnabled());
    EXPECT_EQ(300000u, COstrellConfig::GetCallExtensionTimeout());
    EXPECT_EQ(0, COstrellConfig::GetMaxTableSizeSetting());
    EXPECT_EQ(0, COstrellConfig::IsFileLayerEnabled());
    EXPECT_TRUE(COstrellConfig::GetFileLayerInput().IsEmpty());
    EXPECT_TRUE(COstrellConfig::GetFileLayerOutput().IsEmpty());
    EXPECT_EQ(0, COstrellConfig::IsLogEnabled());
}

TEST_F(CoreFoundationConfig, StoredValuesOverrideDefaults) {
    // The values must be in place before the first getter, because an instance does not look at
    // them again once loaded.
    RegKey key = settings();
    key.setDword("TCPIPSocketConnectTimeout", 100);
    key.setDword("TransportIdleStateTimeout", 200);
    key.setDword("ReceiveTimeout", 300);
    key.setDword("KeepAliveTimeout", 400);
    key.setDword("SendKeepAliveTimer", 500);
    key.setDword("CallExtensionTimeout", 600);
    key.setDword("MaxTableSize", 700);
    key.setDword("EnableKeepAlive", 2);  // only 1 counts as on
    key.setDword("EnableFileLayer", 1);
    key.setString("FileLayer_INPUT", "/tmp/in.bin");
    key.setString("filelayer_output", "/tmp/out.bin");  // names ignore case

    EXPECT_EQ(100u, COstrellConfig::GetTCPIPSocketConnectTimeout());
    EXPECT_EQ(200u, COstrellConfig::GetTransportIdleStateTimeout());
    EXPECT_EQ(300u, COstrellConfig::GetReceiveTimeout());
    EXPECT_EQ(400u, COstrellConfig::GetKeepAliveTimeout());
    EXPECT_EQ(500u, COstrellConfig::GetSendKeepAliveTimer());
    EXPECT_EQ(600u, COstrellConfig::GetCallExtensionTimeout());
    EXPECT_EQ(700, COstrellConfig::GetMaxTableSizeSetting());
    // The default is 1, so 0 shows that the stored 2 was read and taken as off, not replaced by
    // the default.
    EXPECT_EQ(0, COstrellConfig::IsKeepAliveEnabled());
    EXPECT_EQ(1, COstrellConfig::IsFileLayerEnabled());
    EXPECT_EQ("/tmp/in.bin", COstrellConfig::GetFileLayerInput());
    EXPECT_EQ("/tmp/out.bin", COstrellConfig::GetFileLayerOutput());
}

TEST_F(CoreFoundationConfig, ValuesAreReadOncePerInstanceButEnableLogAlways) {
    // This call loads the instance with the default 300000. The 50 stored next stays unseen until
    // the instance is released and built again.
    EXPECT_EQ(300000u, COstrellConfig::GetReceiveTimeout());
    settings().setDword("ReceiveTimeout", 50);
    settings().setDword("EnableLog", 1);
    EXPECT_EQ(300000u, COstrellConfig::GetReceiveTimeout());
    EXPECT_EQ(1, COstrellConfig::IsLogEnabled());

    // A holder keeps the old instance alive past ReleaseInstance.
    SPtr<COstrellConfig> held = COstrellConfig::Instance();
    COstrellConfig::ReleaseInstance();
    EXPECT_EQ(50u, COstrellConfig::GetReceiveTimeout());
    // Holding the old instance also keeps its memory in use. Were it freed, the new one could land
    // on the same address and this comparison would fail by chance.
    EXPECT_NE(held.get(), COstrellConfig::Instance().get());
}

TEST_F(CoreFoundationConfig, ProfileFunctions) {
    // A read creates the library key and the section.
    EXPECT_EQ(7, COstrellConfig::GetProfileIntA("Pool 127.0.0.1", "Port", 7));
    // This open does not ask for creation, so Ok proves that the read above made the key.
    RegKey key;
    EXPECT_EQ(RegResult::Ok,
              RegKey::open(RegRoot::CurrentUser, std::string(kOstrellRegistryKey) + "\\Pool 127.0.0.1", key));

    EXPECT_TRUE(COstrellConfig::WriteProfileInt("Pool 127.0.0.1", "Port", -2));
    EXPECT_EQ(-2, COstrellConfig::GetProfileIntA("Pool 127.0.0.1", "Port", 7));

    EXPECT_EQ("", COstrellConfig::GetProfileStringA("Mine", "Missing", nullptr));
    EXPECT_EQ("dflt", COstrellConfig::GetProfileStringA("Mine", "Missing", "dflt"));
    EXPECT_TRUE(COstrellConfig::WriteProfileStringA("Mine", "Name", "abc"));
    EXPECT_EQ("abc", COstrellConfig::GetProfileStringA("Mine", "Name", "dflt"));
    // A stored text ends at its first NUL.
    RegKey mine;
    RegKey::open(RegRoot::CurrentUser, std::string(kOstrellRegistryKey) + "\\Mine", mine);
    // The explicit length of 8 takes in the NUL and the four letters after it. Built from the
    // plain literal, the view would stop at "abc" and test nothing.
    mine.setString("Nul", std::string_view("abc\0more", 8));
    EXPECT_EQ("abc", COstrellConfig::GetProfileStringA("Mine", "Nul", "dflt"));

    // A marker address that is never followed. It must come back unchanged when the value is
    // missing.
    uint8_t* data = reinterpret_cast<uint8_t*>(0x1);
    unsigned int size = 99;
    EXPECT_FALSE(COstrellConfig::GetProfileBinary("Mine", "Blob", &data, &size));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(0x1), data);  // nothing allocated
    const uint8_t bytes[] = {0, 1, 0xFF, 7};
    EXPECT_TRUE(COstrellConfig::WriteProfileBinary("Mine", "Blob", bytes, sizeof bytes));
    // The checks below read through data, so a failure has to end the test here. On success the
    // buffer belongs to the caller, who returns it with free.
    ASSERT_TRUE(COstrellConfig::GetProfileBinary("Mine", "Blob", &data, &size));
    ASSERT_EQ(4u, size);
    EXPECT_EQ(0, std::memcmp(bytes, data, 4));
    std::free(data);
    std::vector<uint8_t> vec;
    ASSERT_TRUE(COstrellConfig::GetProfileBinary("Mine", "Blob", vec));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), vec);
}

TEST_F(CoreFoundationConfig, UnusableRegistryGivesDefaultsAndFailedWrites) {
    // The registry folder is a file: nothing can be opened or written.
    std::string dir = cftest::makeTempDir("regfile") + "/notadir";
    { std::ofstream(dir) << "x"; }
    // Overrides the fixture's folder until the body ends, then puts it back. SetUp has already
    // dropped the instance, so the getter at the end cannot answer from values loaded earlier.
    cftest::ScopedEnv broken("VP_REGISTRY_DIR", dir);
    EXPECT_EQ(5, COstrellConfig::GetProfileIntA("Settings", "ReceiveTimeout", 5));
    EXPECT_FALSE(COstrellConfig::WriteProfileInt("Settings", "ReceiveTimeout", 1));
    EXPECT_EQ(300000u, COstrellConfig::GetReceiveTimeout());
}

}  // namespace
