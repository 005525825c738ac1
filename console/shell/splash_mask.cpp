#include "console/shell/splash_mask.h"

#include <cstddef>

namespace radurad {

std::vector<MaskRect> RegionRunsFromPixels(int width, int height, const std::function<uint32_t(int, int)>& pixel,
                                           uint32_t transparent) {
    std::vector<MaskRect> runs;
    // The rectangles of the rows so far whose runs the next row may extend.
    size_t band = 0;
    std::vector<MaskRect> row;
    for (int y = 0; y < height; ++y) {
        row.clear();
        int x = 0;
        while (x < width) {
            while (x < width && (pixel(x, y) & 0xFFFFFF) == transparent) ++x;
            if (x >= width) break;
            const int start = x;
            while (x < width && (pixel(x, y) & 0xFFFFFF) != transparent) ++x;
            row.push_back(MaskRect{start, y, x, y + 1});
        }
        // A row with the same runs as the one above makes its rectangles taller.
        bool same = !row.empty() && runs.size() - band == row.size() && runs[band].bottom == y;
        for (size_t i = 0; same && i < row.size(); ++i)
            same = runs[band + i].left == row[i].left && runs[band + i].right == row[i].right;
        if (same) {
            for (size_t i = band; i < runs.size(); ++i) runs[i].bottom = y + 1;
            continue;
        }
        band = runs.size();
        runs.insert(runs.end(), row.begin(), row.end());
    }
    return runs;
}

}  // namespace radurad
