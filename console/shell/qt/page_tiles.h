// The navigation bar's page tiles: a coloured tile with a pictogram for each
// of the eight pages, in page-id order.
#pragma once

#include <QImage>

#include <vector>

namespace radurad {

// The tile of page `id` (0 to 7), 32 by 32 pixels: a rounded tile in the
// page's colour with a white pictogram (a letter where no font has the
// symbol); null for another id. Drawn on an image in the application's
// font, so any thread may make it once the application exists.
QImage PageTile(int id);

// The eight tiles.
std::vector<QImage> PageTiles();

}  // namespace radurad
