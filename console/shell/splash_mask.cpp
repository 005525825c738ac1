#include "console/shell/splash_mask.h"

namespace radurad {

std::vector<MaskRect> RegionRunsFromPixels(int width, int height, const std::function<uint32_t(int, int)>& pixel,
                                           uint32_t transparent) {
    std::vector<MaskRect> runs;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            while (x < width && (pixel(x, y) & 0xFFFFFF) == transparent) ++x;
            if (x >= width) break;
            const int start = x;
            while (x < width && (pixel(x, y) & 0xFFFFFF) != transparent) ++x;
            runs.push_back(MaskRect{start, y, x, y + 1});
        }
    }
    return runs;
}

}  // namespace radurad
