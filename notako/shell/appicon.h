#pragma once

#include <QIcon>

// The program's icon: a disc with a note on its label, drawn here at the sizes
// the window system asks for.
namespace AppIcon {

QIcon icon();
QPixmap pixmap(int size);

} // namespace AppIcon
