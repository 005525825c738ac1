/*
 * Turns a picture into rectangles covering its non-transparent pixels. Each row is cut into runs,
 * which either lengthen the rectangles of the row above or start a new band. The per-pixel entry
 * point only gathers rows and hands them to the row version, so both give the same result.
 */
#include "console/shell/splash_mask.h"

#include <algorithm>
#include <cstddef>

namespace radurad {

std::vector<MaskRect> RegionRunsFromRows(int width, int height, const std::function<const uint32_t*(int)>& row,
                                         uint32_t transparent) {
    std::vector<MaskRect> runs;
    // Where the rectangles of the row above start: the next row may extend them.
    size_t band = 0;
    std::vector<MaskRect> line;
    for (int y = 0; y < height; ++y) {
        const uint32_t* pixels = row(y);
        // The mask drops the top byte, so alpha does not affect the match; `transparent` itself
        // must have that byte zero.
        auto clear = [pixels, transparent](int x) { return (pixels[x] & 0xFFFFFF) == transparent; };
        line.clear();
        int x = 0;
        while (x < width) {
            while (x < width && clear(x)) ++x;
            if (x >= width) break;
            const int start = x;
            while (x < width && !clear(x)) ++x;
            line.push_back(MaskRect{start, y, x, y + 1});
        }
        // A row with the same runs as the one above makes its rectangles taller.
        bool same = !line.empty() && runs.size() - band == line.size() && runs[band].bottom == y;
        for (size_t i = 0; same && i < line.size(); ++i)
            same = runs[band + i].left == line[i].left && runs[band + i].right == line[i].right;
        if (same) {
            // Run 2 to 5 in rows 0 and 1 first gives {2, 0, 5, 1}, then {2, 0, 5, 2}.
            for (size_t i = band; i < runs.size(); ++i) runs[i].bottom = y + 1;
            continue;
        }
        // An empty row leaves the band empty too, so equal runs below it start new rectangles.
        band = runs.size();
        runs.insert(runs.end(), line.begin(), line.end());
    }
    return runs;
}

std::vector<MaskRect> RegionRunsFromPixels(int width, int height, const std::function<uint32_t(int, int)>& pixel,
                                           uint32_t transparent) {
    // One buffer serves all rows, because each row is fully scanned before the next is requested.
    std::vector<uint32_t> line(static_cast<size_t>(std::max(width, 0)));
    return RegionRunsFromRows(
        width, height,
        [&](int y) {
            for (int x = 0; x < width; ++x) line[static_cast<size_t>(x)] = pixel(x, y);
            return static_cast<const uint32_t*>(line.data());
        },
        transparent);
}

}  // namespace radurad
