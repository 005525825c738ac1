/*
 * Takes one module handle through loading, symbol lookup, a move and closing, calling the loaded
 * functions on the way, then gives another handle names that cannot be loaded and expects failure
 * with an error text each time.
 */
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;

TEST(platformDynLib, LoadsAModuleAndCallsItsEntryPoints) {
    DynLib lib;
    ASSERT_TRUE(lib.open(PLATFORM_TESTLIB)) << lib.error();
    auto add = lib.function<int (*)(int, int)>("vp_test_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);
    EXPECT_EQ(lib.symbol("no_such_entry"), nullptr);
    EXPECT_FALSE(lib.error().empty());

    // The module finds its own folder, which is where it was loaded from.
    auto ownDir = lib.function<int (*)(char*, int)>("vp_test_own_dir");
    ASSERT_NE(ownDir, nullptr);
    char buf[4096];
    ASSERT_GT(ownDir(buf, sizeof buf), 0);
    std::string expected = std::filesystem::canonical(PLATFORM_TESTLIB).parent_path();
    EXPECT_EQ(std::string(buf), expected);
    // The address of a function inside the module is enough to find its folder, and the answer
    // must match what the module reports itself.
    EXPECT_EQ(moduleDirOf(reinterpret_cast<const void*>(add)), expected);

    DynLib moved(std::move(lib));
    EXPECT_FALSE(lib.isOpen());
    ASSERT_TRUE(moved.isOpen());
    // Looked up again through the new owner, which shows that the module stayed loaded across the
    // move.
    EXPECT_EQ(moved.function<int (*)(int, int)>("vp_test_add")(1, 1), 2);
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(moved.symbol("vp_test_add"), nullptr);
}

TEST(platformDynLib, ReportsWhatCouldNotBeLoaded) {
    DynLib lib;
    for (const char* bad : {"", "/nonexistent/libnothing.so", "libsurely-not-installed-anywhere.so"}) {
        EXPECT_FALSE(lib.open(bad)) << bad;
        EXPECT_FALSE(lib.error().empty());
        EXPECT_FALSE(lib.isOpen());
    }
    EXPECT_EQ(moduleDirOf(nullptr), "");
}
