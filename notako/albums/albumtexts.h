#pragma once

#include "notako/core/status.h"

#include <QString>

// Messages the album and track entry forms share.
namespace AlbumTexts {

// A save, or the commit of what was typed by moving, did not go through. The
// reason follows on a line of its own (another program holds the file, it is
// read-only, the disk is full), except when there was no album to save into,
// which the fixed text already covers.
QString saveFailed(const Db::Status &why = Db::Status::success());
// Adding an album (with its placeholder track) did not go through; the reason follows.
QString addFailed(const Db::Status &why = Db::Status::success());
// The form could not read its data when it opened (another program keeps the
// file locked); the reason follows, then what to do.
QString notLoaded(const Db::Status &why);
// The text written into each text column of an album's placeholder track.
QString placeholder();

} // namespace AlbumTexts
