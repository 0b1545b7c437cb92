#pragma once

// NOTAKO's connection to its database for the whole session, from before the
// start-up copy to the end. Opening it switches the file to the write-ahead
// log, which flushes the file: quick before the copy, but slow for seconds
// after it, while the copy of a large collection is written to disk. Held
// here, no form pays for that switch, and a form that closes does not switch
// the file back for the next one to switch again.
namespace SessionConnection {

// Opens the connection to ProcessValues::DatabasePath, or takes a share of the
// one open. A file that cannot be opened is left to the forms to report.
void open();
// Lets go of it: before the file is replaced, and when the main menu closes
// (the log is then written back once the last form has let go, and the file
// stands alone again).
void release();

} // namespace SessionConnection
