#pragma once

#include <QRect>

namespace miharico {

// The window is laid out in twips, 15 to a logical pixel.
inline int twips(int value) {
    return (value * 2 + 15) / 30; // rounds half up for the positive values used here
}

inline QRect twipsRect(int left, int top, int width, int height) {
    return {twips(left), twips(top), twips(width), twips(height)};
}

} // namespace miharico
