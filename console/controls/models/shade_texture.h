// The 8-bit face images of the shaded button: a colour table made from the
// button colours and a texture of palette indices chosen by kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/controls/models/button_st_logic.h"

namespace radurad::controls {

// An 8-bit picture with a 256-entry colour table. Rows are stored bottom-up:
// stored row 0 is the picture's bottom row.
class ShadeImage {
public:
    ShadeImage() = default;
    ShadeImage(int width, int height);

    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void Fill(std::uint8_t value);
    // y counted in stored order (0 = bottom row).
    std::uint8_t& At(int x, int storedY) { return m_pixels[static_cast<std::size_t>(storedY) * m_width + x]; }
    std::uint8_t At(int x, int storedY) const { return m_pixels[static_cast<std::size_t>(storedY) * m_width + x]; }
    // y counted from the top; ignored outside the picture.
    void PutPixel(int x, int y, std::uint8_t index);
    // The colour of the pixel at (x, y from the top).
    Rgb ColourAt(int x, int y) const { return m_colours[At(x, m_height - y - 1)]; }

    std::array<Rgb, 256>& Colours() { return m_colours; }
    const std::array<Rgb, 256>& Colours() const { return m_colours; }
    // Blends every entry toward the colour by percent (above 100 counts as 100).
    void TintColours(Rgb colour, int percent);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    std::array<Rgb, 256> m_colours{};
};

// Entry 0 the shadow, the middle the face, 255 the highlight colour.
std::array<Rgb, 256> ShadePalette(Rgb shadow, Rgb face, Rgb highlight);

// A source of numbers 0..32767.
using ShadeRandom = std::function<int()>;

enum ShadeKind : int {
    kShadeNoise = 0,
    kShadeDiagonal = 1,
    kShadeVertical = 2,
    kShadeHorizontal = 3,
    kShadeVBump = 4,
    kShadeHBump = 5,
    kShadeSoftBump = 6,
    kShadeHardBump = 7,
    kShadeMetal = 8,
};

struct ShadeColours {
    Rgb shadow;
    Rgb face;
    Rgb highlight;
};

struct ShadeFaces {
    ShadeImage normal;
    ShadeImage hover;
};

// The normal and hover faces of a w x h button. Granularity is the noise
// amplitude; highlight and colouring are percentages. An empty size gives
// empty faces.
ShadeFaces BuildShadeFaces(int kind, int width, int height, int granularity, int highlight, int colouring, Rgb colour,
                           const ShadeColours& system, const ShadeRandom& random);

}  // namespace radurad::controls
