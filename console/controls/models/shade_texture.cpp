/*
 * Computes button faces as palette indices and keeps the colours apart from them. BuildShadeFaces
 * makes the palette, tints it, fills the pixels with the pattern of the kind plus random noise,
 * then copies the result and tints the copy's palette for the hover face. Low indices lean to the
 * shadow colour and high ones to the highlight, so the patterns only work out brightness.
 */
#include "console/controls/models/shade_texture.h"

#include <algorithm>

namespace radurad::controls {

// Negative sizes count as 0. m_pixels is sized from the two members, so they must stay declared
// before it.
ShadeImage::ShadeImage(int width, int height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)) {}

void ShadeImage::Fill(std::uint8_t value) {
    std::fill(m_pixels.begin(), m_pixels.end(), value);
}

void ShadeImage::PutPixel(int x, int y, std::uint8_t index) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    At(x, m_height - y - 1) = index;
}

void ShadeImage::TintColours(Rgb colour, int percent) {
    percent = std::clamp(percent, 0, 100);
    for (Rgb& e : m_colours) {
        e.r = (e.r * (100 - percent) + colour.r * percent) / 100;
        e.g = (e.g * (100 - percent) + colour.g * percent) / 100;
        e.b = (e.b * (100 - percent) + colour.b * percent) / 100;
    }
}

std::array<Rgb, 256> ShadePalette(Rgb lo, Rgb mid, Rgb hi) {
    std::array<Rgb, 256> p{};
    auto mix = [](Rgb a, Rgb b, int i) {
        return Rgb{((128 - i) * a.r + i * b.r) / 128, ((128 - i) * a.g + i * b.g) / 128,
                   ((128 - i) * a.b + i * b.b) / 128};
    };
    // Entry 128 is written by both loops and the second wins, so it lies one step of 128 past mid;
    // entry 127 + 128 = 255 is exactly hi.
    for (int i = 0; i <= 128; ++i) p[static_cast<std::size_t>(i)] = mix(lo, mid, i);
    for (int i = 1; i <= 128; ++i) p[static_cast<std::size_t>(127 + i)] = mix(mid, hi, i);
    return p;
}

namespace {

// Keeps the low 8 bits, so a value outside 0 to 255 wraps round instead of stopping at the end.
std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
// Flat near 0 and steep at the ends, with the sign kept: -127 gives -125, 64 gives 16 and 128
// gives 128.
int Cube(int t) {
    return ((t * t * t) / 128) / 128;
}

}  // namespace

ShadeFaces BuildShadeFaces(int kind, int w, int h, int g, int highlight, int colouring, Rgb colour,
                           const ShadeColours& system, const ShadeRandom& random) {
    ShadeFaces faces;
    if (w <= 0 || h <= 0) return faces;
    g = std::clamp(g, 0, 255);
    ShadeImage& img = faces.normal;
    img = ShadeImage(w, h);
    img.Colours() = ShadePalette(system.shadow, system.face, system.highlight);
    img.TintColours(colour, colouring);

    // Scales a random number to about 0 to 2g, which noise then centres on 0. With g = 10 the
    // divisor is 32767 / 20 = 1638, so the noise runs from -10 to 10.
    const int noiseDiv = std::max(32767 / std::max(2 * g, 1), 1);
    auto noise = [&] { return random() / noiseDiv - g; };

    switch (kind) {
        case kShadeDiagonal: {
            // Leaves g free at both ends for the noise and shares the rest between the two
            // directions: g = 10 gives 235 / 2 = 117 for each.
            const int k = (255 - 2 * g) / 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) img.At(x, y) = Byte(g + k * y / h + k * (w - x) / w + noise());
            break;
        }
        case kShadeVertical: {
            const int k = 255 - 2 * g;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) img.At(x, y) = Byte(g + k * y / h + noise());
            break;
        }
        case kShadeHorizontal: {
            const int k = 255 - 2 * g;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) img.At(x, y) = Byte(g + k * (w - x) / w + noise());
            break;
        }
        case kShadeVBump:
        case kShadeHardBump: {
            // The hard bump adds noise twice, here and in the edge pass, so its amplitude gives up
            // 2g instead of g.
            const int amp = kind == kShadeVBump ? 128 - g : 128 - 2 * g;
            for (int y = 0; y < h; ++y) {
                const int c = Cube(y * 255 / h - 127);
                for (int x = 0; x < w; ++x) img.At(x, y) = Byte(c * amp / 128 + 128 + noise());
            }
            if (kind == kShadeHardBump) {
                // A window narrower than 6 pixels still gets a one-pixel edge.
                const int d = std::max(std::min(w / 6, 16), 1);
                const int q = std::max(h * h / 4, 1);
                for (int y = 0; y < h; ++y) {
                    const int yc = y - h / 2;
                    // Half-width of the face, a parabola that is narrowest in the middle row. With
                    // w = 100 and h = 40, d is 16 and q is 400, so e is 34 at yc = 0 and 50 at yc
                    // = -20.
                    const int e = (w / 2 - d) + yc * yc * d / q;
                    for (int x = 0; x < w; ++x) {
                        const int xc = x - w / 2;
                        if (xc > e)
                            img.At(x, y) = Byte(g + Byte((w - x) * 128 / d));
                        else if (xc + e < 0)
                            img.At(x, y) = Byte((255 - g) - Byte(x * 128 / d));
                        img.At(x, y) = Byte(img.At(x, y) + noise());
                    }
                }
            }
            break;
        }
        case kShadeHBump:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int c = Cube((w - x) * 255 / w - 127);
                    img.At(x, y) = Byte(c * (128 - g) / 128 + 128 + noise());
                }
            break;
        case kShadeSoftBump:
            for (int y = 0; y < h; ++y) {
                const int a = Cube(y * 255 / h - 127);
                for (int x = 0; x < w; ++x) {
                    const int b = Cube((w - x) * 255 / w - 127);
                    // Two low cubes add up beyond the range: a = b = -125 with g = 10 gives -230 +
                    // 128 = -102, which the clamp brings back to 10.
                    int v = (a + b) * (128 - g) / 128 + 128;
                    v = std::clamp(v, g, 255 - g);
                    img.At(x, y) = Byte(v + noise());
                }
            }
            break;
        case kShadeMetal: {
            img.Fill(0);
            const int xDiv = std::max(32767 / w, 1);
            const int yDiv = std::max(32767 / h, 1);
            const int rDiv = std::max(32767 / std::min(w, h), 1);
            for (int stroke = 0; stroke < 200; ++stroke) {
                // A draw can equal the size: for w = 100 the divisor is 327 and 32767 / 327 = 100,
                // one past the last column. PutPixel's bounds test drops such points.
                const int x0 = random() / xDiv;
                const int y0 = random() / yDiv;
                const int r = (random() / rDiv) / 2;
                const auto c = Byte(random() / (32767 / 40));
                for (int i = 0; i < r; ++i) {
                    if (x0 - i > 0 && y0 + i < h) img.PutPixel(x0 - i, y0 + i, c);
                    if (x0 + i < w && y0 - i > 0) img.PutPixel(w - x0 + i, y0 - i, c);
                }
            }
            // The 40 is room for the stroke index, which is at most 32767 / 819 = 40. With g = 10,
            // k is 97 and the sum stays within 40 + 97 + 97 + 20 = 254.
            const int k = (255 - 2 * g - 40) / 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    img.At(x, y) = Byte(img.At(x, y) + k * y / h + k * (w - x) / w + random() / noiseDiv);
            break;
        }
        default:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) img.At(x, y) = Byte(random() / noiseDiv + 128 - g);
            break;
    }

    // Both faces have the same pixel indices, noise included, so hovering changes only the
    // colours.
    faces.hover = faces.normal;
    faces.hover.TintColours(system.highlight, highlight);
    return faces;
}

}  // namespace radurad::controls
