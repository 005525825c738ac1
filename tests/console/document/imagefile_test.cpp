// The system data image file: fixed section layout, bounded transfers,
// read-only and borrowed files, and the header check.
#include "console/document/imagefile.h"
#include "core/foundation/vmexception.h"
#include "tests/console/document/support.h"
#include "tests/support/planted_links.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace doctest {
namespace {

using namespace radurad;

// The offsets are literal numbers, so a changed section size shows at the next listed section.
// Section 2 spans 8222 - 30 = 8192 bytes, and section 3 spans 1581086 - 8222 = 1572864 bytes,
// which is 1024 mailbox records of 1536 bytes.
TEST(console_document_ImageFile, SectionsLieBackToBackInTheFixedLayout) {
    struct Case {
        int id;
        uint32_t offset;
    } cases[] = {{0, 0},        {2, 30},       {3, 8222},     {4, 1581086}, {8, 1619446},
                 {12, 1672254}, {15, 3478590}, {16, 3479870}, {18, 3488720}};
    for (const Case& c : cases) EXPECT_EQ(imagefile::SectionOffset(c.id), c.offset) << c.id;
    // The last section must end exactly at the file size, so no byte lies outside the layout. An
    // id on either side of the range 0 to 18 has size 0.
    EXPECT_EQ(imagefile::SectionOffset(18) + imagefile::SectionSize(18), imagefile::kFileSize);
    EXPECT_EQ(imagefile::SectionSize(19), 0u);
    EXPECT_EQ(imagefile::SectionSize(-1), 0u);
}

TEST(console_document_ImageFile, TransfersAreBoundedBySectionAndRecord) {
    const std::string dir = TestFolder();
    const std::string path = dir + "/a.bkp";
    Bytes image = MakeImage(3);
    WriteFile(path, image);
    CSystemDataFile file;
    ASSERT_TRUE(file.Open(path));
    // The fill value makes a stray write visible: zeroes could not be told from a buffer that was
    // cleared by a refused read.
    Bytes buffer(imagefile::kMailboxRecordSize * 2, 0xAA);
    EXPECT_FALSE(file.ReadSection(19, buffer.data()));
    EXPECT_FALSE(file.ReadSection(-1, buffer.data()));
    // Valid record indexes run from 0 to 1023, so 1024 is the first one past the end; accepting it
    // would read into section 4.
    EXPECT_FALSE(file.ReadMailboxRecord(buffer.data(), 1024));
    EXPECT_FALSE(file.ReadMailboxRecord(buffer.data(), -1));
    EXPECT_EQ(buffer[0], 0xAA) << "a refused read must not touch the buffer";

    // Record 1023 ends exactly where section 4 begins.
    Bytes last(imagefile::kMailboxRecordSize, 0x5A);
    ASSERT_TRUE(file.WriteMailboxRecord(last.data(), 1023));
    file.Close();
    const Bytes after = ReadFile(path);
    // The write at the last index replaces bytes in place and must not make the file longer.
    ASSERT_EQ(after.size(), imagefile::kFileSize);
    // Record 1023 starts at 8222 + 1023 * 1536 = 1579550 and ends at 1581086, the offset of
    // section 4. The first byte there must still hold its old value, 4.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), after.begin() + 1579550));
    EXPECT_EQ(after[imagefile::SectionOffset(4)], 4);

    // A file cut short inside section 17 reads up to there only.
    image.resize(imagefile::SectionOffset(17) + 10);
    WriteFile(path, image);
    ASSERT_TRUE(file.Open(path));
    // Section 16 lies wholly before the cut and is read in full. Section 17 has only 10 bytes
    // left, and a partial section counts as a failed read.
    Bytes section(imagefile::SectionSize(16));
    EXPECT_TRUE(file.ReadSection(16, section.data()));
    section.resize(imagefile::SectionSize(17));
    EXPECT_FALSE(file.ReadSection(17, section.data()));
}

// The file exists beforehand with 10 bytes and mode 0644, because the mode passed to open()
// applies only to a file it creates. Truncating the old file alone would leave it readable by
// others, so both the mode and the size are checked.
TEST(console_document_ImageFile, CreateIsPrivateAndReplacesTheFile) {
    const std::string created = TestFolder() + "/new.bkp";
    WriteFile(created, Bytes(10, 1));
    ASSERT_EQ(::chmod(created.c_str(), 0644), 0);
    CSystemDataFile file;
    ASSERT_TRUE(file.Create(created));
    EXPECT_EQ(file.GetFileName(), created);
    struct stat st {};
    ASSERT_EQ(::stat(created.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "parameter files hold passwords";
    EXPECT_EQ(st.st_size, 0);
}

// The return value alone would not show a Create that damaged a link's target before it failed, so
// the planted links are also asked what changed.
TEST(console_document_ImageFile, CreateFollowsNoPlantedLink) {
    const std::string target = TestFolder() + "/linked.bkp";
    const std::string victims = TestFolder() + "/victims";
    std::filesystem::create_directories(victims);
    const test_support::PlantedLinks links(target, victims);
    CSystemDataFile file;
    EXPECT_FALSE(file.Create(target));
    EXPECT_TRUE(links.Changed().empty());
}

TEST(console_document_ImageFile, ReadOnlyOpenRefusesWrites) {
    const std::string path = TestFolder() + "/ro.bkp";
    WriteFile(path, MakeImage(0));
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    // A process such as one run by root can write despite mode 0400; the write below would then
    // succeed, so the test is skipped.
    if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
    CSystemDataFile file;
    // Open succeeds without write permission; the refusal comes only at the write.
    ASSERT_TRUE(file.Open(path));
    Bytes header(24);
    EXPECT_TRUE(file.ReadSection(0, header.data()));
    EXPECT_FALSE(file.WriteSection(0, header.data()));
}

TEST(console_document_ImageFile, BorrowedDescriptorOutlivesTheObject) {
    const std::string path = TestFolder() + "/b.bkp";
    WriteFile(path, MakeImage(0));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        // The inner scope runs the destructor while the descriptor is still open. The test keeps
        // ownership and closes it itself at the end.
        CSystemDataFile file;
        file.SetCloseOnDestroy(false);
        ASSERT_TRUE(file.Attach(fd));
        Bytes header(24);
        EXPECT_TRUE(file.ReadSection(0, header.data()));
    }
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the borrowed descriptor was closed";
    ::close(fd);
}

TEST(console_document_ImageFile, AFailedCloseGivesUpTheDescriptor) {
    const std::string path = TestFolder() + "/c.bkp";
    WriteFile(path, MakeImage(0));
    int reused = -1;
    {
        CSystemDataFile file;
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(file.Attach(fd));
        // The descriptor goes behind the object's back, so its close fails.
        ::close(fd);
        EXPECT_FALSE(file.Close());
        EXPECT_FALSE(file.IsOpen());
        // Another file takes the freed number; the object must leave it alone.
        reused = ::open(path.c_str(), O_RDONLY);
        // POSIX hands out the lowest free descriptor number, so the reopened file gets the one
        // just closed. Without this match the checks that follow would prove nothing.
        ASSERT_EQ(reused, fd);
        // With nothing open, a second Close succeeds and does no work. The destructor at the end
        // of this scope must not close the reused number either.
        EXPECT_TRUE(file.Close());
    }
    EXPECT_NE(::fcntl(reused, F_GETFD), -1) << "a descriptor the object gave up was closed again";
    ::close(reused);
}

TEST(console_document_ImageFile, HeaderCheckRefusesEachFaultWithItsText) {
    // The expected messages are looked up by key, so the text engine must run before any of them
    // is compared.
    ASSERT_TRUE(StartTextEngine());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* key;  // null: accepted
    } cases[] = {
        {"valid", [](Bytes&) {}, nullptr},
        {"empty file", [](Bytes& b) { b.clear(); }, "IDExceptRadurad_cpp1"},
        {"foreign magic", [](Bytes& b) { std::memcpy(b.data(), "RIFF", 4); }, "IDExceptRadurad_cpp2"},
        {"even version", [](Bytes& b) { b[4] = 102; }, "IDExceptRadurad_cpp3"},
        {"version 103", [](Bytes& b) { b[4] = 103; }, "IDExceptRadurad_cpp4"},
        {"kind 1 (backup item)", [](Bytes& b) { b[8] = 1; }, "IDExceptRadurad_cpp7"},
    };
    const std::string path = TestFolder() + "/h.bkp";
    for (const Case& c : cases) {
        // Each case damages a fresh valid header, so a refusal comes from that one fault. The file
        // holds these 24 bytes only, or none in the empty case.
        Bytes header(24);
        radurad::imagefile::MakeHeader(header.data());
        c.damage(header);
        WriteFile(path, header);
        CSystemDataFile file;
        ASSERT_TRUE(file.Open(path));
        uint8_t out[24];
        if (!c.key) {
            EXPECT_NO_THROW(ValidateSystemDataHeader(file, out)) << c.name;
            continue;
        }
        try {
            ValidateSystemDataHeader(file, out);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const VMException& e) {
            EXPECT_EQ(std::string(e.TranslateException().c_str()), T(c.key)) << c.name;
        }
    }
}

}  // namespace
// Releasing zero pages keeps every byte (the unaligned ends and the pages
// with data included) and takes only the all-zero whole pages out of memory.
TEST(console_document_ImageFile, ReleasedZeroPagesKeepTheContentAndLeaveMemory) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t pages = 16;
    auto* map = static_cast<uint8_t*>(
        ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    // Untouched anonymous pages take no memory, so without this write they would look released
    // from the start.
    std::memset(map, 0, pages * page);  // every page resident
    // The buffer starts and ends inside a page; data in pages 1 (its first
    // byte), 5 (its last byte) and 15 (a partial page at the end).
    uint8_t* data = map + 100;
    // The buffer runs from byte 100 to 100 bytes before the end of the mapping. With pages of 4096
    // bytes that is 65536 - 200 = 65336 bytes, and the byte set 150 before the end is still
    // inside.
    const size_t size = pages * page - 200;
    map[page] = 1;
    map[6 * page - 1] = 2;
    map[pages * page - 150] = 3;
    map[50] = 4;  // before the buffer: never touched
    const std::vector<uint8_t> before(data, data + size);

    imagefile::ReleaseZeroPages(data, size);
    // Residency is asked before the contents are compared, since reading a released page maps it
    // in again. The low bit of each entry tells whether that page is in memory.
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(::mincore(map, pages * page, resident.data()), 0);
    for (size_t i = 0; i < pages; ++i) {
        // Pages 0 and 15 are only partly in the buffer; 1 and 5 hold data.
        const bool kept = i == 0 || i == 1 || i == 5 || i == 15;
        EXPECT_EQ((resident[i] & 1) != 0, kept) << "page " << i;
    }
    // Released pages of a private anonymous mapping read back as zeroes, so the comparison holds
    // for them too.
    EXPECT_EQ(std::memcmp(data, before.data(), size), 0);
    EXPECT_EQ(map[50], 4);
    // A small or empty buffer is left as it is.
    uint8_t small[16] = {};
    imagefile::ReleaseZeroPages(small, sizeof small);
    imagefile::ReleaseZeroPages(nullptr, 0);
    ::munmap(map, pages * page);
}

// A buffer is all zero only when no byte is set: the first, the last or one
// between.
TEST(console_document_ImageFile, AllZeroFindsASetByteAnywhere) {
    std::vector<uint8_t> buffer(4096);
    EXPECT_TRUE(imagefile::AllZero(buffer.data(), 0));
    EXPECT_TRUE(imagefile::AllZero(buffer.data(), 1));
    EXPECT_TRUE(imagefile::AllZero(buffer.data(), buffer.size()));
    for (size_t at : {size_t{0}, size_t{1}, size_t{2047}, buffer.size() - 1}) {
        buffer[at] = 0x80;
        EXPECT_FALSE(imagefile::AllZero(buffer.data(), buffer.size())) << at;
        // The length passed ends just before the set byte, so a scan that read too far would find
        // it. For position 0 that length would be zero, a case checked above.
        EXPECT_TRUE(at == 0 || imagefile::AllZero(buffer.data(), at)) << "before " << at;
        // The byte is cleared again so that the next position is tested alone.
        buffer[at] = 0;
    }
}

}  // namespace doctest
