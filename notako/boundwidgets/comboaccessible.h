#pragma once

// What a screen reader hears of a lookup combo: its field's name (the label
// it stands beside, or its accessible name) as its name and the text as its
// value. Qt's own combo interface gives the text as the name on Linux.
namespace Db {

// Once per program, before the first window is shown.
void installComboAccessibility();

} // namespace Db
