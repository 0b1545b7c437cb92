#pragma once

// When the system asks NOTAKO to end (SIGTERM at shutdown or logout, SIGHUP
// when its terminal goes away, SIGINT), the forms close as when the main
// menu's 終了 is pressed, so what the user typed is stored before the end.
// A box waiting for an answer is closed first, as not clicked: the request
// never confirms a delete or a close without saving.
namespace Termination {

void closeFormsOnRequest();

} // namespace Termination
