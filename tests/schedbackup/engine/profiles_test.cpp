// Stored connection profiles: the record layout, bounded texts, which file
// a name is found in, and the connect record of a LAN profile.

#include "schedbackup/engine/profiles.h"

#include "platform/files.h"
#include "tests/schedbackup/engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace tressavel {
namespace {

// Writes, finds and parses stored connection profiles, and turns port texts into numbers. Lan
// makes a LAN profile whose name, address and port the tests choose. The fixture gives each test
// its own data folder, where files are written through Path and then searched by FindProfile or
// read by ReadProfileFile. The layout test skips files and damages serialized bytes directly.
ConnectionProfileRecord Lan(const std::string& name, const std::string& address, const std::string& port) {
    ConnectionProfileRecord p;
    p.name = name;
    p.password = "1234";
    p.kind = ConnectionProfileRecord::kLan;
    p.address = address;
    p.port = port;
    return p;
}

class ProfilesTest : public ::testing::Test {
protected:
    ProfilesTest() : folder(enginetest::TestRoot("profiles")) {}
    // The profile files lie in subfolders of a root that starts empty, so the parent folder is
    // created before a file is written.
    std::string Path(const char* file) {
        const std::string path = folder.Path(file);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }
    DataFolder folder;
};

TEST_F(ProfilesTest, TheFiftyModelsFileIsSearchedFirstAndNamesMatchExactly) {
    // Office stands in both files with different addresses, so the address found tells which file
    // answered.
    ASSERT_TRUE(WriteProfileFile(Path(kProfile50File), {Lan("Office", "10.0.0.50", "5000")}));
    ASSERT_TRUE(WriteProfileFile(Path(kProfile200File),
                                 {Lan("Branch", "10.0.0.2", "6000"), Lan("Office", "10.0.0.200", "7000")}));
    EXPECT_EQ(FindProfile(folder, "Office")->address, "10.0.0.50");
    EXPECT_EQ(FindProfile(folder, "Branch")->port, "6000");
    EXPECT_FALSE(FindProfile(folder, "office")) << "letter case counts";
    EXPECT_FALSE(FindProfile(folder, "Offic"));
    // Profiles hold passwords: the owner alone may read the file.
    struct stat st {};
    ASSERT_EQ(::stat(Path(kProfile50File).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfilesTest, FilesWithoutAWholeRecordHoldNoProfile) {
    // The largest size is one byte short of four leading bytes plus a whole record, the closest a
    // file can come without holding a profile.
    for (size_t size : {size_t{0}, size_t{4}, size_t{4 + ConnectionProfileRecord::kSize - 1}}) {
        const std::vector<uint8_t> bytes(size, 'x');
        ASSERT_TRUE(platform::writeFileAtomic(Path(kProfile50File), std::span<const uint8_t>(bytes)));
        EXPECT_TRUE(ReadProfileFile(Path(kProfile50File)).empty()) << size << " bytes";
    }
    EXPECT_FALSE(FindProfile(folder, "x"));
}

TEST_F(ProfilesTest, TextsWithoutTerminatorStopAtTheirField) {
    std::vector<uint8_t> record = Lan("n", "1.2.3.4", "1").Serialize();
    // Name fills bytes 0 to 20 and password starts at 21, just as address ends at 54 and port
    // starts at 55. Different fill characters make a read past either boundary show up in the
    // text.
    std::memset(record.data(), 'A', 21);       // name
    std::memset(record.data() + 21, 'B', 17);  // password
    std::memset(record.data() + 39, '9', 16);  // address
    std::memset(record.data() + 55, '7', 30);  // port
    const ConnectionProfileRecord p = ConnectionProfileRecord::Parse(record.data());
    EXPECT_EQ(p.name, std::string(21, 'A'));
    EXPECT_EQ(p.password, std::string(17, 'B'));
    EXPECT_EQ(p.address, std::string(16, '9'));
    EXPECT_EQ(p.port, std::string(30, '7'));
}

TEST(ProfilePortTest, DecimalTextOrZero) {
    // Zero stands for unusable text as well as for "0". 999999 cut to 16 bits would be 16959, so
    // that case proves a range check, which 65536 alone could not, as it wraps to 0.
    const std::pair<const char*, uint16_t> cases[] = {
        {"10000", 10000}, {"0", 0}, {"", 0}, {"65535", 65535}, {"65536", 0}, {"12a", 0}, {" 80", 0}, {"999999", 0},
    };
    for (const auto& [text, port] : cases) EXPECT_EQ(PortOfText(text), port) << '"' << text << '"';
}

}  // namespace
}  // namespace tressavel
