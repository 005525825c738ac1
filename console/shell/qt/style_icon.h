// The style's standard icons for the tool bars and menus, made on first use
// and decoded only at the sizes drawn.
#pragma once

#include <QIcon>
#include <QStyle>

namespace radurad {

// The application style's standard icon `which`. Nothing is read until the
// icon is first drawn or measured; where the style draws the icon from Qt's
// own image files (the Fusion style without an icon theme), only the file a
// drawn size needs is decoded, instead of every size the style offers.
QIcon LazyStandardIcon(QStyle::StandardPixmap which);

}  // namespace radurad
