// The navigation bar's page pictures: one for each of the eight pages, in
// page-id order.
#pragma once

#include <QImage>

#include <vector>

namespace radurad {

// The picture of page `id` (0 to 7), 32 by 32 pixels on a transparent
// ground; null for another id. Drawn on an image, without fonts, so any
// thread may make it once the application exists.
QImage PageTile(int id);

// The eight tiles.
std::vector<QImage> PageTiles();

}  // namespace radurad
