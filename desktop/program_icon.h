// The programs' own icons, built into each program: the window icon of the
// console, the device selection and the unattended backup program, and the
// backup program's notification-area frames. The same drawings are installed
// in the desktop's icon theme (share/icons/hicolor) under the same names.
#pragma once

#include <QIcon>
#include <QString>

namespace vpdesktop {

// The icon `name` ("radurad", "varnholt", "tressavel", "tressavel-busy") at
// every size drawn for it up to `largestSide`; its name() is `name`, the
// theme name the desktop entries give. A null icon for an unknown name.
QIcon ProgramIcon(const QString& name, int largestSide = 256);

// The largest size a window's own icon offers. An X window sends every size
// of its icon to the window manager when it is made (the splash, the main
// window, each dialog), and the larger ones are most of the bytes; launchers
// and switchers take the large drawings from the installed theme icons the
// desktop entry names.
constexpr int kWindowIconLargestSide = 64;

// Sets the program's window icon (sizes up to kWindowIconLargestSide) and the
// desktop entry its windows belong to
// (`name`.desktop): every window of the program carries the icon, and the
// desktop groups them under the entry. After the application is made.
void SetProgramIdentity(const QString& name);

}  // namespace vpdesktop
