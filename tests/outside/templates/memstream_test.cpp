/*
 * Checks the memory stream, from raw bytes and typed values up to files, and then the parameter
 * set and serialisable object that store themselves through it. Most tests build a stream, fill it
 * with literal bytes or typed writes, rewind it and compare what comes back. Rewinding matters
 * because reads and writes share one position. Failure shows in two ways: raw reads and writes
 * return a short count, while the typed helpers throw an int.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/templates/templates.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Writes at the current position and then rewinds, so it expects a fresh stream and leaves the
// next read at byte 0. An empty vector is skipped because its data() may be null.
CMemoryStream& Fill(CMemoryStream& ms, const Bytes& bytes) {
    if (!bytes.empty()) ms.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ms.SeekToBegin();
    return ms;
}

// The process id in the name keeps test processes running at the same time out of each other's
// files.
std::filesystem::path TempDir() {
    auto dir = std::filesystem::temp_directory_path() / ("templates_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(TemplatesMemoryStream, StringsAreLengthPrefixedBytes) {
    struct Case {
        std::string text;
        Bytes bytes;
    };
    // The text with an inner zero is built with an explicit length of 3, since the plain
    // constructor would stop at the zero and leave only "a".
    const Case cases[] = {
        {"abc", {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"", {0, 0, 0, 0}},
        {std::string("a\0b", 3), {3, 0, 0, 0, 'a', 0, 'b'}},
        {"\xE9t\xE9", {3, 0, 0, 0, 0xE9, 't', 0xE9}},  // single-byte code page text
    };
    for (const Case& c : cases) {
        CMemoryStream ms(true);
        ms.WriteString(c.text);
        EXPECT_EQ(ms.GetContent(), c.bytes) << c.text;
        ms.SeekToBegin();
        // Starts non-empty so that the empty case proves the old text is replaced, not merely left
        // alone.
        std::string back = "old";
        ms.ReadString(back);
        EXPECT_EQ(back, c.text);
    }
}

TEST(TemplatesMemoryStream, IntegersAreLittleEndian) {
    CMemoryStream ms(true);
    ms.WriteInt(0x12345678).WriteInt(-2);
    // -2 is 0xFFFFFFFE in two's complement, so its low byte FE comes first.
    EXPECT_EQ(ms.GetContent(), (Bytes{0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}));
    ms.SeekToBegin();
    int32_t a = 0, b = 0;
    ms.ReadInt(a).ReadInt(b);
    EXPECT_EQ(a, 0x12345678);
    EXPECT_EQ(b, -2);
}

TEST(TemplatesMemoryStream, ShortReadsThrowAndLeaveTargetAlone) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool readString;
    };
    // The length is read as unsigned: F0 FF FF FF means 4294967280 bytes with a single one behind
    // it. It has to fail like any other short read.
    const Case cases[] = {
        {"int from 2 bytes", {1, 2}, false},
        {"int from nothing", {}, false},
        {"length cut short", {3, 0}, true},
        {"text cut short", {3, 0, 0, 0, 'a', 'b'}, true},
        {"huge length", {0xF0, 0xFF, 0xFF, 0xFF, 'a'}, true},
        {"negative-looking length", {0xFF, 0xFF, 0xFF, 0xFF}, true},
    };
    for (const Case& c : cases) {
        CMemoryStream ms(true);
        Fill(ms, c.bytes);
        // Marker values that show whether a failed read touched its target; the one not used by a
        // case stays as it is anyway.
        int32_t i = 77;
        std::string s = "keep";
        int thrown = 0;
        try {
            if (c.readString)
                ms.ReadString(s);
            else
                ms.ReadInt(i);
        } catch (int e) {
            thrown = e;
        }
        EXPECT_EQ(thrown, -1) << c.name;
        EXPECT_EQ(i, 77) << c.name;
        EXPECT_EQ(s, "keep") << c.name;
    }
}

TEST(TemplatesMemoryStream, ReadingPastTheEndGivesWhatIsThere) {
    CMemoryStream ms(true);
    Fill(ms, {1, 2, 3});
    uint8_t buf[8] = {};
    EXPECT_EQ(ms.Read(buf, 8), 3u);
    EXPECT_EQ(ms.Read(buf, 8), 0u);
    // Seeking beyond the 3 bytes is accepted and later reads just give 0. Seeking before the start
    // is refused and must leave the position at 10.
    EXPECT_EQ(ms.Seek(10, IStream::kFromBegin), 0);
    EXPECT_EQ(ms.Read(buf, 1), 0u);
    EXPECT_NE(ms.Seek(-1, IStream::kFromBegin), 0);
    EXPECT_EQ(ms.GetPosition(), 10u);
}

TEST(TemplatesMemoryStream, WriteAfterSeekPastEndFillsTheGapWithZeros) {
    CMemoryStream ms(true);
    // Position 3 in an empty stream is past the end, so the one-byte write gives a size of 4 with
    // three zeros in front.
    ms.Seek(3, IStream::kFromBegin);
    const uint8_t x = 9;
    ms.Write(&x, 1);
    EXPECT_EQ(ms.GetContent(), (Bytes{0, 0, 0, 9}));
}

TEST(TemplatesMemoryStream, CreateWithReservationStartsEmpty) {
    CMemoryStream ms(true, 10240);
    EXPECT_FALSE(ms.IsNull());
    EXPECT_EQ(ms.GetSize(), 0u);
}

TEST(TemplatesMemoryStream, WithoutStreamEverythingFailsQuietly) {
    CMemoryStream ms;
    EXPECT_TRUE(ms.IsNull());
    uint8_t b = 0;
    EXPECT_EQ(ms.Read(&b, 1), 0u);
    EXPECT_EQ(ms.Write(&b, 1), 0u);
    EXPECT_EQ(ms.GetPosition(), 0u);
    EXPECT_FALSE(ms.Close());
    // WriteInt returns the stream for chaining and so has no result to report failure with; it
    // throws instead.
    EXPECT_THROW(ms.WriteInt(1), int);
    std::string s;
    EXPECT_THROW(ms.ReadString(s), int);
}

TEST(TemplatesMemoryStream, BorrowedStreamIsNotReleased) {
    IStream* raw = CreateMemoryStreamBuffer();
    ASSERT_NE(raw, nullptr);
    {
        CMemoryStream borrower(raw);
        borrower.WriteInt(5);
        // Closing the wrapper must only drop its pointer. If it released the stream, the uses of
        // raw below would touch a destroyed object.
        EXPECT_TRUE(borrower.Close());
        EXPECT_TRUE(borrower.IsNull());
    }
    // Still alive with its one reference and its content.
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->GetSize(), 4u);
    // Undoes the AddRef of the check above; the next Release gives up the creator's own reference
    // and must reach 0.
    raw->Release();
    EXPECT_EQ(raw->Release(), 0u);
}

TEST(TemplatesMemoryStream, SaveAndLoadFiles) {
    const auto dir = TempDir();
    const std::string path = (dir / "round.bin").string();
    // A file left by an earlier run would spoil the check that a refused save creates nothing.
    std::filesystem::remove(path);

    CMemoryStream empty(true);
    EXPECT_FALSE(empty.SaveToFile(path));
    EXPECT_FALSE(std::filesystem::exists(path));

    CMemoryStream ms(true);
    ms.WriteString("hello").WriteInt(42);
    // The position is 13 here: 4 length bytes, 5 letters and 4 bytes for the integer. Saving must
    // not move it.
    const uint32_t pos = ms.GetPosition();
    ASSERT_TRUE(ms.SaveToFile(path));
    EXPECT_EQ(ms.GetPosition(), pos);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CMemoryStream back(true);
    // These 40 bytes outnumber the 13 in the file, so any tail that the load failed to cut off
    // would show in the comparison.
    Fill(back, BytesOf("old content that is longer than the file"));
    ASSERT_TRUE(back.LoadFromFile(path, true));
    EXPECT_EQ(back.GetPosition(), back.GetSize());  // left behind the data
    EXPECT_EQ(back.GetContent(), ms.GetContent());
    back.SeekToBegin();
    std::string s;
    int32_t i = 0;
    back.ReadString(s).ReadInt(i);
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(i, 42);

    // An empty file empties the stream.
    const std::string emptyPath = (dir / "empty.bin").string();
    std::FILE* f = std::fopen(emptyPath.c_str(), "wb");
    std::fclose(f);
    ASSERT_TRUE(back.LoadFromFile(emptyPath, true));
    EXPECT_EQ(back.GetSize(), 0u);

    EXPECT_FALSE(back.LoadFromFile((dir / "missing.bin").string(), true));
    std::filesystem::remove_all(dir);
}

TEST(TemplatesMemoryStream, SaveToCallersFileLeavesItOpen) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    CMemoryStream ms(true);
    ms.WriteInt(7);
    EXPECT_TRUE(ms.SaveToFile(f));
    CMemoryStream empty(true);
    EXPECT_FALSE(empty.SaveToFile(f));
    // Still usable by the caller after success and failure.
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);
    uint8_t b[4] = {};
    EXPECT_EQ(std::fread(b, 1, 4, f), 4u);
    EXPECT_EQ(b[0], 7);
    std::fclose(f);
}

// Counts the Clear calls and holds data that Clear empties, so a test can tell both whether and
// how often the base class cleared the set.
class CountingSet : public CParameterSet {
public:
    int clears = 0;
    std::vector<int> data{1, 2, 3};
    void Clear() override {
        ++clears;
        data.clear();
    }
};

TEST(TemplatesParameterSet, SaveWritesTheVersionFirst) {
    CountingSet set;
    CMemoryStream ms(true);
    EXPECT_EQ(set.Serialize(ms.GetStream(), 1), 1);
    EXPECT_EQ(ms.GetContent(), (Bytes{101, 0, 0, 0}));
    EXPECT_EQ(set.clears, 0);
}

TEST(TemplatesParameterSet, LoadClearsFirstEvenWhenTheStreamIsShort) {
    struct Case {
        Bytes bytes;
        int result;
        int32_t version;
    };
    // Three bytes are too few for a version, so the load fails and 101 stays, yet the data is
    // already gone by then.
    const Case cases[] = {
        {{}, 0, 101}, {{7, 0, 0}, 0, 101}, {{0x66, 0, 0, 0}, 1, 102},  // the loaded version replaces the set's
    };
    for (const Case& c : cases) {
        CountingSet set;
        CMemoryStream ms(true);
        Fill(ms, c.bytes);
        EXPECT_EQ(set.Serialize(ms.GetStream(), 0), c.result);
        EXPECT_EQ(set.clears, 1);
        EXPECT_TRUE(set.data.empty());
        EXPECT_EQ(set.GetVersion(), c.version);
    }
}

// Example of a versioned object: the base class handles the version first, then the fields follow
// in a fixed order. The text exists only from version 102 on.
class Pair : public CSerializableObject {
public:
    Pair() : CSerializableObject(102) {}
    int32_t a = 0;
    std::string b;
    bool Serialize(IStream* stream, bool store) override {
        if (!CSerializableObject::Serialize(stream, store)) return false;
        CMemoryStream ms(stream);
        if (store) {
            ms.WriteInt(a).WriteString(b);
        } else {
            ms.ReadInt(a);
            // The base call above has already put the stored version in place, so a 101 stream
            // ends after the integer instead of failing on a missing text.
            if (GetSerializeVersion() >= 102) ms.ReadString(b);
        }
        return true;
    }
};

TEST(TemplatesSerializable, LoadSeesTheStoredVersionAndShortStreamsFail) {
    CMemoryStream ms(true);
    Fill(ms, {101, 0, 0, 0, 5, 0, 0, 0});  // an older form without the text
    Pair p;
    EXPECT_TRUE(p.Load(ms.GetStream()));
    EXPECT_EQ(p.GetSerializeVersion(), 101);
    EXPECT_EQ(p.a, 5);

    CMemoryStream out(true);
    p.b = "x";
    // Although p last loaded version 101, it must save in its own version 102, or q would not find
    // the text.
    ASSERT_TRUE(p.Save(out.GetStream()));
    out.SeekToBegin();
    Pair q;
    EXPECT_TRUE(q.Load(out.GetStream()));
    EXPECT_EQ(q.GetSerializeVersion(), 102);
    EXPECT_EQ(q.b, "x");

    CMemoryStream cut(true);
    // The version is whole but the integer has only 2 of its 4 bytes, so ReadInt throws inside
    // Serialize and Load must turn that into false.
    Fill(cut, {102, 0, 0, 0, 5, 0});
    Pair r;
    EXPECT_FALSE(r.Load(cut.GetStream()));
    EXPECT_FALSE(r.Load(nullptr));
}

}  // namespace
