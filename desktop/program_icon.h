// The programs' own icons, built into each program: the window icon of the
// console, the device selection and the unattended backup program, and the
// backup program's notification-area frames. The same drawings are installed
// in the desktop's icon theme (share/icons/hicolor) under the same names.
#pragma once

#include <QIcon>
#include <QString>

namespace vpdesktop {

// The icon `name` ("radurad", "varnholt", "tressavel", "tressavel-busy") at
// every size drawn for it; its name() is `name`, the theme name the desktop
// entries give. A null icon for an unknown name.
QIcon ProgramIcon(const QString& name);

// Sets the program's window icon and the desktop entry its windows belong to
// (`name`.desktop): every window of the program carries the icon, and the
// desktop groups them under the entry. After the application is made.
void SetProgramIdentity(const QString& name);

}  // namespace vpdesktop
