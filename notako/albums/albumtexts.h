#pragma once

#include <QString>

// Messages the album and track entry forms share.
namespace AlbumTexts {

// A save, or the commit of what was typed by moving, did not go through.
QString saveFailed();
// Adding an album (with its placeholder track) did not go through.
QString addFailed();
// The text written into each text column of an album's placeholder track.
QString placeholder();

} // namespace AlbumTexts
