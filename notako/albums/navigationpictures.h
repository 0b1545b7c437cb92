#pragma once

#include <QIcon>

// The 16 × 16 pictures of the album form's move buttons: black shapes on the
// button face.
namespace NavigationPictures {

enum class Picture { First, Previous, Next, Last };
QIcon icon(Picture picture);

} // namespace NavigationPictures
