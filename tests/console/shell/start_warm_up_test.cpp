// The start-up threads: the navigation bar's page tiles they make are the
// ones the main thread would make, pixel for pixel, and the window takes them
// once; so too when fontconfig's own load is late and the font database
// loads it itself.
#include "console/shell/qt/page_tiles.h"
#include "console/shell/qt/start_warm_up.h"

#include "test_support.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace radurad;

namespace {

TEST(console_shellStartWarmUp, TilesMadeOnTheThreadAreTheMainThreadsAndTakenOnce) {
    shelltest::App();
    const std::vector<QImage> own = PageTiles();
    ASSERT_EQ(own.size(), 8u);
    // Every page has a tile of its own.
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(own[i].size(), QSize(32, 32));
        for (size_t j = 0; j < i; ++j) EXPECT_NE(own[i], own[j]) << "tiles " << i << " and " << j;
    }
    EXPECT_TRUE(PageTile(-1).isNull());
    EXPECT_TRUE(PageTile(8).isNull());

    const FontConfigPreStart fontConfig;
    const struct {
        const char* name;
        std::function<bool(int)> fontConfigLoaded;
    } cases[] = {
        {"after fontconfig's load", fontConfig.Waiter()},
        {"with fontconfig's load late", [](int) { return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QImage> warm;
        {
            const StartWarmUp warmUp(c.fontConfigLoaded);
            // The threads' work takes milliseconds; the bound is only against a hang.
            const QDeadlineTimer deadline(60000);
            while ((warm = TakeWarmPageTiles()).empty() && !deadline.hasExpired()) QThread::msleep(2);
        }
        ASSERT_EQ(warm.size(), own.size());
        for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(warm[i], own[i]) << "tile " << i;
        EXPECT_TRUE(TakeWarmPageTiles().empty());
    }
}

}  // namespace
