#pragma once

// What NOTAKO keeps open on its database for the whole session, from before
// the start-up copy to the end:
// - the connection. Opening it switches the file to the write-ahead log,
//   which flushes the file: quick before the copy, but slow for seconds after
//   it, while the copy of a large collection is written to disk. Held here, no
//   form pays for that switch, and a form that closes does not switch the file
//   back for the next one to switch again;
// - the index of the lookup lists, whose worker would otherwise stop with the
//   last form that has a lookup combo, and keep that form's close waiting for
//   a pass over a long list.
namespace Session {

// Opens them for ProcessValues::DatabasePath, or takes a share of those open.
// A file that cannot be opened is left to the forms to report.
void open();
// Lets go of them: before the file is replaced, and when the main menu closes
// (the log is then written back once the last form has let go, and the file
// stands alone again).
void release();

} // namespace Session
