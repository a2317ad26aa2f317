#pragma once
// The program's icon for its windows and task bar entry. It is compiled into the program, so
// a build folder, an install and a copied program all show it without finding a data folder.
#include <QIcon>

namespace vf {

// Every bundled size of the icon; the window system picks the one it draws.
QIcon application_icon();

}  // namespace vf
