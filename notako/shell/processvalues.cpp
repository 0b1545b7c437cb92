/*
 * Holds the storage behind the shared values; a value added here must also be cleared in
 * resetAll(), or it carries over from one test to the next.
 */
#include "processvalues.h"

namespace ProcessValues {

QString AppDir;
QString DatabasePath;
QString BackupDir;
QString HelpFilePath;

OptionalNumber SelectedAlbumId;
QString SelectedAlbumTitle;
QString SelectedArtistName;
OptionalNumber TrackFormClosed;

void resetAll() {
    AppDir.clear();
    DatabasePath.clear();
    BackupDir.clear();
    HelpFilePath.clear();
    SelectedAlbumId.clear();
    SelectedAlbumTitle.clear();
    SelectedArtistName.clear();
    TrackFormClosed.clear();
}

} // namespace ProcessValues
