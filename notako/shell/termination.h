#pragma once

// When the system asks NOTAKO to end (SIGTERM at shutdown or logout, SIGHUP
// when its terminal goes away, SIGINT), the forms close as when the main
// menu's 終了 is pressed, so what the user typed is stored before the end.
namespace Termination {

void closeFormsOnRequest();

} // namespace Termination
