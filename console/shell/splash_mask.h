// The shape of the splash window: the picture without its transparent
// colour, as one rectangle per run of other pixels in each row.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace radurad {

// right and bottom are exclusive (the pixel just after the run).
struct MaskRect {
    int left, top, right, bottom;
    bool operator==(const MaskRect&) const = default;
};

// pixel(x, y) gives the 0xRRGGBB colour of a pixel. Every maximal run of
// pixels whose colour differs from `transparent` is one rectangle; the
// consecutive rows with the same runs share theirs (a picture without
// transparent pixels is one rectangle). The rectangles come top to bottom,
// left to right, those of one band with the same top and bottom.
std::vector<MaskRect> RegionRunsFromPixels(int width, int height, const std::function<uint32_t(int, int)>& pixel,
                                           uint32_t transparent);
// The same from whole rows: row(y) gives the `width` pixels of row y.
std::vector<MaskRect> RegionRunsFromRows(int width, int height, const std::function<const uint32_t*(int)>& row,
                                         uint32_t transparent);

// The splash's timing: shown for kSplashShowMs, and once the start-up is
// done at most kSplashAfterStartMs longer.
inline constexpr int kSplashShowMs = 2000;
inline constexpr int kSplashAfterStartMs = 1000;
// The transparent colour of the picture (magenta).
inline constexpr uint32_t kSplashTransparent = 0xFF00FF;

}  // namespace radurad
