/*
 * Checks a registry that keeps each root in a text file of its own and reaches it through keys
 * opened by path. The tests change values through one key and read them back through the same or
 * another, or go to the file itself and look at its text, inode or mode. Several write the file
 * directly, playing a second writer or a source of damage, and then expect keys that were already
 * open to follow what the file now holds. All of this relies on the fixture having set the
 * registry's folder before the first call.
 */
#include "platform/registry.h"

#include "platform/files.h"
#include "test_util.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <thread>

using namespace platform;

namespace {

// Points the registry at a folder of its own for each test.
class platformRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = platform_test::freshDir("registry");
        m_env.emplace("VP_REGISTRY_DIR", m_dir);
    }

    // Opens a key under CurrentUser and creates whatever part of the path is missing. It uses
    // EXPECT because gtest's ASSERT macros return without a value and so fit only void functions;
    // after a failure the test goes on with the key as open left it.
    static RegKey create(std::string_view path) {
        RegKey k;
        EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, path, k, true), RegResult::Ok);
        return k;
    }

    std::string m_dir;
    // Optional because it can be built only in SetUp, once the folder is known. Being declared
    // after m_dir, it is destroyed first.
    std::optional<platform_test::ScopedEnv> m_env;
};

std::string fileText(const std::string& path) {
    std::string s;
    readTextFile(path, s, 1 << 20);
    return s;
}

}  // namespace

TEST_F(platformRegistry, ValuesOfEachTypeSurviveARoundTrip) {
    // Every byte value appears once, including NUL, tab and newline, so the stored form must be
    // able to carry any byte.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    // Tabs separate the fields of a stored line and newlines end it, so these characters, and the
    // backslash that starts an escape, must be escaped to survive. Control characters and a
    // two-byte UTF-8 letter are in the text as well.
    const std::string odd = "tab\there\nnew line\\back\rcr \x01\x7f end \xc3\xa9";
    {
        RegKey k = create("Software\\Vendor\\App");
        ASSERT_EQ(k.setString("Text", odd), RegResult::Ok);
        ASSERT_EQ(k.setString("Empty", ""), RegResult::Ok);
        // The empty string is a usable value name of its own, not a missing one.
        ASSERT_EQ(k.setString("", "default value"), RegResult::Ok);
        ASSERT_EQ(k.setDword("Zero", 0), RegResult::Ok);
        ASSERT_EQ(k.setDword("Max", 0xFFFFFFFFu), RegResult::Ok);
        ASSERT_EQ(k.setBinary("Bytes", all), RegResult::Ok);
        ASSERT_EQ(k.setBinary("NoBytes", {}), RegResult::Ok);
        ASSERT_EQ(k.setString("Name\twith\\odd chars", "x"), RegResult::Ok);
    }
    RegKey k;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Vendor\\App", k), RegResult::Ok);
    std::string s;
    // Both outputs start with something other than the expected result, so a getter that returned
    // Ok without writing them would be caught.
    uint32_t d = 1;
    std::vector<uint8_t> b{1};
    EXPECT_EQ(k.getString("Text", s), RegResult::Ok);
    EXPECT_EQ(s, odd);
    EXPECT_EQ(k.getString("Empty", s), RegResult::Ok);
    EXPECT_EQ(s, "");
    EXPECT_EQ(k.getStringOr("", "?"), "default value");
    EXPECT_EQ(k.getDword("Zero", d), RegResult::Ok);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(k.getDwordOr("Max", 0), 0xFFFFFFFFu);
    EXPECT_EQ(k.getBinary("Bytes", b), RegResult::Ok);
    EXPECT_EQ(b, all);
    EXPECT_EQ(k.getBinary("NoBytes", b), RegResult::Ok);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(k.getStringOr("Name\twith\\odd chars", "?"), "x");
}

TEST_F(platformRegistry, MissingAndWrongTypeAreReported) {
    RegKey k = create("Software\\T");
    k.setDword("Number", 5);
    k.setString("Text", "5");
    std::string s;
    uint32_t d = 0;
    std::vector<uint8_t> b;
    EXPECT_EQ(k.getString("Number", s), RegResult::WrongType);
    EXPECT_EQ(k.getDword("Text", d), RegResult::WrongType);
    EXPECT_EQ(k.getBinary("Text", b), RegResult::WrongType);
    EXPECT_EQ(k.getString("Absent", s), RegResult::NotFound);
    // The Or getters return the fallback for a value of the wrong type as well as for an absent
    // one.
    EXPECT_EQ(k.getDwordOr("Text", 42), 42u);
    EXPECT_EQ(k.getStringOr("Absent", "def"), "def");
    // A refused update must leave the value alone; the next line finds the text still there.
    EXPECT_EQ(k.updateDword("Text", [](uint32_t v) { return v + 1; }), RegResult::WrongType);
    EXPECT_EQ(k.getStringOr("Text", "?"), "5");

    // A failed open leaves the key closed, and a write through a closed key returns NotFound
    // instead of creating anything.
    RegKey none;
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Nope", none), RegResult::NotFound);
    EXPECT_FALSE(none.isOpen());
    EXPECT_EQ(none.setDword("x", 1), RegResult::NotFound);
}

TEST_F(platformRegistry, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
    RegKey k = create("Software\\MixedCase\\Settings");
    ASSERT_EQ(k.setDword("WindowWidth", 1), RegResult::Ok);
    // This finds the value under its other spelling and changes only the number, so one entry
    // remains and it is still named WindowWidth.
    ASSERT_EQ(k.setDword("WINDOWWIDTH", 2), RegResult::Ok);
    EXPECT_EQ(k.getDwordOr("windowwidth", 0), 2u);
    auto vals = k.values();
    ASSERT_EQ(vals.size(), 1u);
    EXPECT_EQ(vals[0].name, "WindowWidth");

    RegKey again;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "SOFTWARE\\mixedcase\\SETTINGS", again), RegResult::Ok);
    EXPECT_EQ(again.getDwordOr("WindowWidth", 0), 2u);
    RegKey top;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "software", top), RegResult::Ok);
    EXPECT_EQ(top.subKeys(), std::vector<std::string>{"MixedCase"});
    // Doubled and trailing separators name the same key.
    RegKey same;
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\\\MixedCase\\Settings\\", same), RegResult::Ok);
    EXPECT_EQ(same.getDwordOr("windowWidth", 0), 2u);
}

TEST_F(platformRegistry, EnumeratesSubKeysAndValuesWithTheirTypes) {
    RegKey k = create("Software\\Enum");
    // Added out of order and in mixed case to show that subkeys are listed alphabetically without
    // regard to case. Plain byte order would put alpha last, after Bravo and Charlie.
    for (const char* sub : {"Bravo", "alpha", "Charlie"}) {
        RegKey c;
        ASSERT_EQ(k.openSubKey(sub, c, true), RegResult::Ok);
    }
    k.setString("S", "x");
    k.setDword("D", 1);
    k.setBinary("B", {1, 2});
    EXPECT_EQ(k.subKeys(), (std::vector<std::string>{"alpha", "Bravo", "Charlie"}));
    auto vals = k.values();
    ASSERT_EQ(vals.size(), 3u);
    // Values are listed in the order they were set, not sorted: S, D, B rather than B, D, S.
    EXPECT_EQ(vals[0].name, "S");
    EXPECT_EQ(vals[0].type, RegType::String);
    EXPECT_EQ(vals[1].type, RegType::Dword);
    EXPECT_EQ(vals[2].type, RegType::Binary);
    // A value may change type.
    k.setDword("S", 3);
    // The value keeps its place in the list when its type changes.
    EXPECT_EQ(k.values()[0].type, RegType::Dword);
}

TEST_F(platformRegistry, DeletesValuesAndWholeSubtrees) {
    RegKey k = create("Software\\Del");
    RegKey deep = create("Software\\Del\\Sub\\Deeper");
    deep.setDword("v", 1);
    k.setDword("keep", 1);
    k.setDword("drop", 2);
    // Deleting ignores case too: DROP removes drop, so the second call finds nothing.
    EXPECT_EQ(k.deleteValue("DROP"), RegResult::Ok);
    EXPECT_EQ(k.deleteValue("drop"), RegResult::NotFound);
    EXPECT_EQ(k.values().size(), 1u);

    // Sub still contains Deeper, so this has to remove the whole branch.
    EXPECT_EQ(k.deleteSubKey("sub"), RegResult::Ok);
    EXPECT_EQ(k.deleteSubKey("sub"), RegResult::NotFound);
    EXPECT_TRUE(k.subKeys().empty());
    RegKey gone;
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Del\\Sub\\Deeper", gone), RegResult::NotFound);
    // A key object whose key was deleted meanwhile finds nothing and creates nothing.
    EXPECT_EQ(deep.getDwordOr("v", 9), 9u);
    // If this write created its path again, the open of Sub on the next line would succeed.
    EXPECT_EQ(deep.setDword("v", 1), RegResult::NotFound);
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Del\\Sub", gone), RegResult::NotFound);

    EXPECT_EQ(k.deleteSubKey(""), RegResult::NotFound);  // never the key itself
    EXPECT_EQ(RegKey::deleteKey(RegRoot::CurrentUser, ""), RegResult::NotFound);
    EXPECT_EQ(k.getDwordOr("keep", 0), 1u);
}

TEST_F(platformRegistry, RootsAreSeparateFilesPrivateToTheUser) {
    RegKey cu = create("Software\\X");
    cu.setDword("v", 1);
    RegKey lm;
    EXPECT_EQ(RegKey::open(RegRoot::LocalMachine, "Software\\X", lm), RegResult::NotFound);
    // Gives a second root some content; braces are ordinary characters in a key name.
    ASSERT_EQ(RegKey::open(RegRoot::ClassesRoot, "CLSID\\{1}", lm, true), RegResult::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(registryFile(RegRoot::CurrentUser).c_str(), &st), 0);
    // The mask keeps the permission bits only: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(registryFile(RegRoot::CurrentUser), registryFile(RegRoot::ClassesRoot));
}

// Setting a value to what it holds leaves the file as it is (no new file, no
// wait for the disk); any real change still replaces it.
TEST_F(platformRegistry, SettingTheValueAlreadyStoredWritesNothing) {
    RegKey k = create("Software\\Same");
    ASSERT_EQ(k.setDword("n", 7), RegResult::Ok);
    ASSERT_EQ(k.setString("s", "v"), RegResult::Ok);
    ASSERT_EQ(k.setBinary("b", {1, 2}), RegResult::Ok);
    const std::string file = registryFile(RegRoot::CurrentUser);
    // A real change puts a new file in place of the old one, so a different inode number shows
    // that the registry wrote, and an equal one that it did not.
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return st.st_ino;
    };
    struct Case {
        const char* what;
        std::function<RegResult(RegKey&)> set;
        bool rewrites;
    };
    // The cases share one key and run in order, each starting from what the last one left: n stays
    // 7 through the first four, becomes 8, and then turns into the text "8". Moving a case can
    // therefore change whether it rewrites the file.
    const std::vector<Case> cases = {
        {"same number", [](RegKey& r) { return r.setDword("n", 7); }, false},
        {"same text, name in other case", [](RegKey& r) { return r.setString("S", "v"); }, false},
        {"same bytes", [](RegKey& r) { return r.setBinary("b", {1, 2}); }, false},
        {"same number by update", [](RegKey& r) { return r.updateDword("n", [](uint32_t v) { return v; }); }, false},
        {"other number", [](RegKey& r) { return r.setDword("n", 8); }, true},
        {"same name, other type", [](RegKey& r) { return r.setString("n", "8"); }, true},
        {"new value", [](RegKey& r) { return r.setDword("m", 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ino_t before = inode();
        ASSERT_EQ(c.set(k), RegResult::Ok);
        EXPECT_EQ(inode() != before, c.rewrites);
    }
    // A newly opened key confirms that the last changes were stored. The fallback 9 tells a stored
    // 0 in m from a missing value.
    RegKey again;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Same", again), RegResult::Ok);
    std::string text;
    EXPECT_EQ(again.getString("n", text), RegResult::Ok);
    EXPECT_EQ(text, "8");
    EXPECT_EQ(again.getDwordOr("m", 9), 0u);
    EXPECT_EQ(again.getString("s", text), RegResult::Ok);
    EXPECT_EQ(text, "v");
}

TEST_F(platformRegistry, ADamagedFileIsReportedOnEveryOperationAndLeftUntouched) {
    // A well-formed file to start from, to cut and spoil.
    {
        RegKey k = create("Software\\Good");
        k.setDword("n", 7);
        k.setString("s", "v");
        k.setBinary("b", {0xab});
    }
    const std::string good = fileText(registryFile(RegRoot::CurrentUser));
    // One case below cuts off the last four bytes, which are meant to be this closing line.
    ASSERT_NE(good.find("end\n"), std::string::npos);

    struct Case {
        const char* what;
        std::string text;
    };
    // Returns the good text with the first occurrence of from exchanged. If from is missing, the
    // check fails and replace then throws std::out_of_range, so a change in the file format cannot
    // quietly turn a case into undamaged text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        auto pos = t.find(from);
        EXPECT_NE(pos, std::string::npos) << from;
        return t.replace(pos, from.size(), to);
    };
    // Apart from the garbage and the empty file, each case breaks the good text in one place.
    // 4294967296 is one more than 32 bits can hold, abc leaves half a byte over, and N repeats n
    // because names ignore case. An empty file counts as damaged, although a root with no file yet
    // can be opened for creation.
    const std::vector<Case> cases = {
        {"garbage", "not a registry file at all\n"},
        {"cut off before its end", good.substr(0, good.size() - 4)},
        {"cut off mid-line", good.substr(0, good.size() / 2)},
        {"dword too large", replaced("\tD\t7", "\tD\t4294967296")},
        {"dword not a number", replaced("\tD\t7", "\tD\t7x")},
        {"odd hex", replaced("\tB\tab", "\tB\tabc")},
        {"bad escape", replaced("\tS\tv", "\tS\tv\\q")},
        {"unknown type", replaced("\tS\tv", "\tZ\tv")},
        {"value before any key", replaced("K\n", "V\tx\tD\t1\nK\n")},
        {"duplicate value", replaced("\tD\t7\n", "\tD\t7\nV\tN\tD\t8\n")},
        {"text after the end", good + "K\tMore\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = registryFile(RegRoot::CurrentUser);
        ASSERT_TRUE(writeFileAtomic(file, std::string_view(c.text), 0600));
        RegKey k;
        EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Good", k), RegResult::Damaged);
        // Creating and deleting are the calls that would rewrite the file, so they must fail
        // before they write; the text is compared afterwards.
        EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\New", k, true), RegResult::Damaged);
        EXPECT_EQ(RegKey::deleteKey(RegRoot::CurrentUser, "Software"), RegResult::Damaged);
        EXPECT_EQ(fileText(file), c.text);
    }
    // Operations through a key opened before the damage fail the same way.
    ASSERT_TRUE(writeFileAtomic(registryFile(RegRoot::CurrentUser), std::string_view(good), 0600));
    // Opened while the file is still good, so the errors below come from the later operations and
    // not from the open.
    RegKey k;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Good", k), RegResult::Ok);
    ASSERT_TRUE(writeFileAtomic(registryFile(RegRoot::CurrentUser), std::string_view("junk\n"), 0600));
    uint32_t d = 0;
    std::vector<RegKey::ValueInfo> vals;
    EXPECT_EQ(k.getDword("n", d), RegResult::Damaged);
    EXPECT_EQ(k.setDword("n", 1), RegResult::Damaged);
    EXPECT_EQ(k.deleteValue("n"), RegResult::Damaged);
    EXPECT_EQ(k.listValues(vals), RegResult::Damaged);
    EXPECT_EQ(fileText(registryFile(RegRoot::CurrentUser)), "junk\n");
    // Another root is unaffected.
    RegKey lm;
    EXPECT_EQ(RegKey::open(RegRoot::LocalMachine, "Software", lm, true), RegResult::Ok);
}

TEST_F(platformRegistry, ConcurrentUpdatesFromThreadsLoseNothing) {
    // Creates the key but not the value n, so the first update also has to start from a missing
    // value, which counts as 0.
    RegKey k = create("Software\\Count");
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([] {
            // Each thread opens a key of its own, so the threads share nothing here but the
            // registry itself.
            RegKey mine;
            RegKey::open(RegRoot::CurrentUser, "Software\\Count", mine);
            // Reading and writing must be one step. If two threads both read 10 and both wrote 11,
            // one increment would be lost and the total would fall below 4 * 25 = 100.
            for (int j = 0; j < 25; ++j) mine.updateDword("n", [](uint32_t v) { return v + 1; });
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(k.getDwordOr("n", 0), 100u);
}

// Another writer's change is seen by the next read however little it moves
// the file: same size, times set back, replaced by rename, or made within
// moments of this process's own read.
TEST_F(platformRegistry, AnotherWritersChangeIsSeenByTheNextRead) {
    const std::string file = registryFile(RegRoot::CurrentUser);
    // Builds a whole registry file by hand: header, root key, the key Software, one text value and
    // the closing line. Only the value's length varies, so aaaa and bbbb give files of equal size.
    auto textWith = [](const std::string& value) {
        return "vpadmin-registry 1\nK\nK\tSoftware\nV\tName\tS\t" + value + "\nend\n";
    };
    // The other writer: rewrites the file in place through its own handle,
    // or renames a new file over it, and sets the times back to those the
    // file had.
    enum class How { InPlace, Rename };
    // The old times are read first, because writing would change them. With size and modification
    // time put back, neither reveals the change; the inode's change time cannot be set this way
    // and still moves on.
    auto change = [&](How how, const std::string& text) {
        struct stat old {};
        ASSERT_EQ(::stat(file.c_str(), &old), 0);
        const timespec times[2] = {old.st_atim, old.st_mtim};
        if (how == How::InPlace) {
            // Truncating and writing keeps the same inode, so in this case the inode number does
            // not give the change away either.
            const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ASSERT_EQ(::futimens(fd, times), 0);
            ::close(fd);
        } else {
            const std::string tmp = file + ".other";
            ASSERT_TRUE(writeFileAtomic(tmp, std::string_view(text), 0600));
            // The times are set before the rename, so the new file never appears under the real
            // name with fresh ones.
            ASSERT_EQ(::utimensat(AT_FDCWD, tmp.c_str(), times, 0), 0);
            ASSERT_EQ(::rename(tmp.c_str(), file.c_str()), 0);
        }
    };
    struct Case {
        const char* what;
        How how;
        std::string after;  // the value that replaces "aaaa"
        bool settle;        // the first read comes well after the file was written
    };
    const std::vector<Case> cases = {
        {"in place, longer, times set back", How::InPlace, "bbbbbb", true},
        {"in place, same size, times set back", How::InPlace, "bbbb", true},
        {"in place, same size, right after the read", How::InPlace, "bbbb", false},
        {"renamed into place, same size, times set back", How::Rename, "bbbb", true},
        {"renamed into place, same size, right after the read", How::Rename, "bbbb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFileAtomic(file, std::string_view(textWith("aaaa")), 0600));
        // Without the pause, the first write, the reads and the change can come so close together
        // that their time stamps are equal, and times alone would not show the change.
        if (c.settle) std::this_thread::sleep_for(std::chrono::milliseconds(120));
        RegKey k;
        ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software", k), RegResult::Ok);
        EXPECT_EQ(k.getStringOr("Name", "?"), "aaaa");
        // The second read finds the file unchanged and may be answered from a kept copy; the
        // change that follows must not be hidden by that copy.
        EXPECT_EQ(k.getStringOr("Name", "?"), "aaaa");
        change(c.how, textWith(c.after));
        EXPECT_EQ(k.getStringOr("Name", "?"), c.after);
        // A damaged replacement is reported, not hidden by the earlier copy.
        change(c.how, "vpadmin-registry 1\nK\nV\tName\tS\tcccc\n");
        std::string s;
        // The replacement text has no closing end line, which is what makes it damaged.
        EXPECT_EQ(k.getString("Name", s), RegResult::Damaged);
    }
}

// This process's own writes are seen at once, from any thread, also by a key
// opened before them.
TEST_F(platformRegistry, OwnWritesAreSeenAtOnceByEveryKey) {
    // The two keys are separate objects for the same path, so the reader learns of a write only
    // through the registry.
    RegKey writer = create("Software\\Own");
    RegKey reader;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Own", reader), RegResult::Ok);
    for (uint32_t i = 1; i <= 20; ++i) {
        ASSERT_EQ(writer.setDword("n", i), RegResult::Ok);
        EXPECT_EQ(reader.getDwordOr("n", 0), i);
        // One pause halfway lets the file grow older before the next write, so both quick
        // successive writes and a write after a quiet spell are covered.
        if (i == 10) std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    uint32_t seen = 0;
    // Uses the reader opened on the main thread. The join comes before seen is read, so the two
    // threads never touch it at the same time.
    std::thread t([&] { seen = reader.getDwordOr("n", 0); });
    t.join();
    EXPECT_EQ(seen, 20u);
    ASSERT_EQ(writer.deleteValue("n"), RegResult::Ok);
    // The fallback 0 was never written, as the loop stores 1 to 20, so it can only mean that the
    // value is gone.
    EXPECT_EQ(reader.getDwordOr("n", 0), 0u);
}

// A settings file or lock file that can be neither read nor replaced is
// said once, with its path and the system's reason; reads and writes fail
// at once (a named pipe never blocks them) and nothing at the path is replaced.
TEST_F(platformRegistry, AnUnusableFileOrLockIsSaidWithItsPathAndNeverBlocksOrIsReplaced) {
    const std::string reg = registryFile(RegRoot::CurrentUser);
    const std::string lock = m_dir + "/current_user.lock";
    // make puts the unusable object at path, and reason is a part of the message expected for it:
    // either the system's error text or the registry's own words for something that is not a
    // regular file.
    struct Case {
        const char* name;
        std::string path;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // A file that is simply absent is no problem, but a link to an absent target is, so the
    // dangling link must be reported. The lock cases leave the settings path free, so only the
    // lock can cause their failure.
    const Case cases[] = {
        {"file folder", reg, [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, "Is a directory"},
        {"file pipe", reg, [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
        {"file dangling link", reg, [](const std::string& p) { ::symlink((p + ".gone").c_str(), p.c_str()); },
         "No such file or directory"},
        {"file link loop", reg, [](const std::string& p) { ::symlink(p.c_str(), p.c_str()); }, "Too many levels"},
        {"lock folder", lock, [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, "Is a directory"},
        {"lock pipe", lock, [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, "not a regular file"},
        {"lock link loop", lock, [](const std::string& p) { ::symlink(p.c_str(), p.c_str()); }, "Too many levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lock file an earlier case made goes first.
        std::filesystem::remove_all(c.path);
        c.make(c.path);
        struct stat before {};
        // lstat examines the link itself; stat would follow it and fail on the dangling and
        // looping ones.
        ASSERT_EQ(::lstat(c.path.c_str(), &before), 0);
        const std::string problem = registryProblem(RegRoot::CurrentUser);
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with the path.
        EXPECT_EQ(problem.rfind(c.path + ": ", 0), 0u) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        // Unusable is not the same as damaged: nothing is moved away, and the empty result says
        // so.
        EXPECT_EQ(setAsideIfDamaged(RegRoot::CurrentUser), "");
        RegKey k;
        // Asks for creation, so the call needs the lock and the file for writing, and must return
        // IoError even when one of them is a pipe with nobody at the other end.
        EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\A", k, true), RegResult::IoError);
        struct stat after {};
        ASSERT_EQ(::lstat(c.path.c_str(), &after), 0);
        // The same inode number means the object at the path is still the one that make put there.
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        std::filesystem::remove_all(c.path);
    }
    // With the obstacles removed the root is usable again, so the earlier reports were not
    // remembered.
    EXPECT_EQ(registryProblem(RegRoot::CurrentUser), "");
    // Root may read a file whatever its mode, so the refusal can be tested only as another user.
    if (::geteuid() != 0) {
        ASSERT_TRUE(writeFileAtomic(reg, std::string_view("x"), 0));
        const std::string problem = registryProblem(RegRoot::CurrentUser);
        EXPECT_NE(problem.find("Permission denied"), std::string::npos) << problem;
    }
}
