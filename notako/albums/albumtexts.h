#pragma once

#include "notako/db/status.h"

#include <QString>

// Messages the album and track entry forms share.
namespace AlbumTexts {

// A save, or the commit of what was typed by moving, did not go through. The
// reason follows on a line of its own (another program holds the file, it is
// read-only, the disk is full), except when there was no album to save into,
// which the fixed text already covers.
QString saveFailed(const db::Status &why = db::Status::success());
// Adding an album (with its placeholder track) did not go through; the reason follows.
QString addFailed(const db::Status &why = db::Status::success());
// The form could not read its data when it opened (another program keeps the
// file locked); the reason follows, then what to do.
QString notLoaded(const db::Status &why);
// The text written into each text column of an album's placeholder track.
QString placeholder();

} // namespace AlbumTexts
