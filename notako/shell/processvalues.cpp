#include "processvalues.h"

QString AppDir;
QString DatabasePath;
QString BackupDir;
QString HelpFilePath;

ProcessValues::OptionalNumber SelectedAlbumId;
QString SelectedAlbumTitle;
QString SelectedArtistName;
ProcessValues::OptionalNumber TrackFormClosed;

void ProcessValues::resetAll() {
    AppDir.clear();
    DatabasePath.clear();
    BackupDir.clear();
    HelpFilePath.clear();
    SelectedAlbumId.clear();
    SelectedAlbumTitle.clear();
    SelectedArtistName.clear();
    TrackFormClosed.clear();
}
