// The remembered selection values: the 28-byte file, what a missing or short
// file gives, and a save that cannot replace the file.
#include "console/editors/pbx/values_file.h"

#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using radurad::CValuesFile;

// Each test drives a CValuesFile against a real file in a scratch folder, checking both the values
// in memory and the raw bytes on disk. SetAll gives every slot a different value, so a slot read
// from the wrong offset shows up. The file is seven 32-bit slots in slot order, 28 bytes in all.
class pbx_ValuesFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder;
        // the removal clears what an earlier run with the same id left behind.
        m_dir = fs::path(::testing::TempDir()) / ("pbx_values_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = (m_dir / "ORVValues.esq").string();
        m_values.SetPath(m_path);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void Write(const std::vector<uint8_t>& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before a following Load.
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<uint8_t> Read() {
        return testsupport::ReadFileBytes(m_path);
    }
    void SetAll(int32_t base) {
        for (int i = 0; i < CValuesFile::kSlots; ++i) m_values.Set(i, base + i);
    }

    fs::path m_dir;
    std::string m_path;
    CValuesFile m_values;
};

TEST_F(pbx_ValuesFile, SavedValuesLoadBackLittleEndianNegativesIncluded) {
    SetAll(-3);
    m_values.Set(CValuesFile::kSystemManager, 0x01020304);
    ASSERT_TRUE(m_values.Save());
    const std::vector<uint8_t> first = Read();
    ASSERT_EQ(first.size(), 28u);
    // Slot 5 starts at byte 5 * 4 = 20, and its low byte comes first.
    EXPECT_EQ(std::vector<uint8_t>(first.begin() + 20, first.begin() + 24), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 4), (std::vector<uint8_t>{0xFD, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(m_values.Save());
    EXPECT_EQ(Read(), first) << "saving twice gives the same bytes";

    CValuesFile loaded;
    loaded.SetPath(m_path);
    ASSERT_TRUE(loaded.Load());
    for (int i = 0; i < CValuesFile::kSlots; ++i)
        EXPECT_EQ(loaded.Get(i), i == CValuesFile::kSystemManager ? 0x01020304 : -3 + i) << "slot " << i;
    // Valid slots are 0 to 6; an index just outside either end reads as 0.
    EXPECT_EQ(loaded.Get(7), 0);
    EXPECT_EQ(loaded.Get(-1), 0);
}

// A missing file sets every slot to 0 and fails; a shorter file replaces the
// leading bytes it has and keeps the rest of the slots; a longer file gives
// its first 28 bytes.
TEST_F(pbx_ValuesFile, ShortFileOverlaysTheBytesPresentLongerFileIsCut) {
    // Slot n holds 50 + n before the load; byte i of the file is i + 1.
    auto expected = [](int bytes, int slot) {
        if (bytes < 0) return int32_t{0};
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) {
            const int i = slot * 4 + b;
            // Bytes past the end of the file keep what SetAll(50) stored, which fits in the low
            // byte. With 6 bytes, slot 1 takes 5 and 6 from the file and becomes 0x0605, while
            // slot 2 stays 52.
            const uint32_t byte = i < bytes ? static_cast<uint32_t>(i + 1) : (b == 0 ? static_cast<uint32_t>(50 + slot) : 0u);
            v |= byte << (8 * b);
        }
        return static_cast<int32_t>(v);
    };
    struct Case {
        const char* name;
        int bytes;  // -1: no file
        bool loads;
    } cases[] = {{"missing", -1, false}, {"empty", 0, true},     {"6 bytes", 6, true},
                 {"27 bytes", 27, true}, {"28 bytes", 28, true}, {"40 bytes", 40, true},
                 {"4096 bytes", 4096, true}};
    for (const Case& c : cases) {
        fs::remove(m_path);
        if (c.bytes >= 0) {
            std::vector<uint8_t> bytes(c.bytes);
            for (int i = 0; i < c.bytes; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
            Write(bytes);
        }
        // Refilled for each case, so values loaded by the previous one cannot pass for kept ones.
        SetAll(50);
        EXPECT_EQ(m_values.Load(), c.loads) << c.name;
        for (int i = 0; i < CValuesFile::kSlots; ++i)
            EXPECT_EQ(m_values.Get(i), expected(std::min(c.bytes, 28), i)) << c.name << " slot " << i;
    }
}

TEST_F(pbx_ValuesFile, SetWithoutSaveIsDiscardedByLoadAndAFailedSaveKeepsTheFile) {
    SetAll(1);
    ASSERT_TRUE(m_values.Save());
    const std::vector<uint8_t> saved = Read();
    m_values.Set(CValuesFile::kUnitModel, 12);
    ASSERT_TRUE(m_values.Load());
    // SetAll(1) stored 1 + 6 in this slot, so 7 shows that Load dropped the unsaved 12.
    EXPECT_EQ(m_values.Get(CValuesFile::kUnitModel), 7);

    CValuesFile elsewhere;
    // The parent folder does not exist, which makes the save fail.
    elsewhere.SetPath((m_dir / "no-such-folder" / "ORVValues.esq").string());
    elsewhere.Set(CValuesFile::kPbxEntry, 4);
    EXPECT_FALSE(elsewhere.Save());
    EXPECT_EQ(elsewhere.Get(CValuesFile::kPbxEntry), 4) << "the run goes on with the value set";
    EXPECT_EQ(Read(), saved);
}

}  // namespace
