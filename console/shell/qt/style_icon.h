// The style's standard icons for the tool bars and menus, made on first use
// and decoded only at the sizes drawn.
#pragma once

#include <QIcon>
#include <QStringList>
#include <QStyle>

#include <vector>

namespace radurad {

// The application style's standard icon `which`. Nothing is read until the
// icon is first drawn or measured; where the style draws the icon from Qt's
// own image files (the Fusion style without an icon theme), only the file a
// drawn size needs is decoded, instead of every size the style offers.
QIcon LazyStandardIcon(QStyle::StandardPixmap which);

// Without a desktop icon theme, X11 names "hicolor", the freedesktop fallback
// theme: it holds applications' own icons and none of the action icons the
// style asks for, so the style draws its own image files anyway, but only
// after reading hicolor's whole index (hundreds of folders, about 10 ms at
// the first icon). When that is the theme, it is no longer searched and the
// same icons come at once; any other theme is left alone. Called once, after
// the application is made; true when the search was dropped.
bool SkipFallbackOnlyIconTheme();

// The image files LazyStandardIcon draws the icons `which` from when they are
// drawn `size` large at `scale` device pixels per pixel (none where the style
// draws them otherwise). On the application's thread: the answer depends on
// its style.
QStringList StyleIconFilesAt(const std::vector<QStyle::StandardPixmap>& which, const QSize& size, qreal scale);

// Decodes image files of StyleIconFilesAt ahead of their icons' first drawing,
// on any thread: an icon then takes the decoded image instead of reading its
// file. Images no icon took are kept until dropped.
void PredecodeStyleIconFiles(const QStringList& files);
void DropPredecodedStyleIconFiles();

}  // namespace radurad
