#include "cataloguing/Manage_Files.h"
#include "cataloguing/VideoProbe.h"

void TVideoFile::ReadInfo()
{
    TBaseFile::ReadInfo();
    // A file that is no video container of ours ends the reading here: the row keeps its
    // type text and basic FileInfo. A picture that cannot be made costs only the picture.
    const VideoInfo info =
        readVideoFile(FullPath, {factsOnly ? 0 : ThumbnailSize, CompressionQuality});
    FileInfo = videoFileInfo(info, Name, Size);
    ExtraInfo = videoExtraInfo(info);
    facts = MediaFacts();
    facts.dateTaken = info.createdLocal;
    facts.width = info.width;
    facts.height = info.height;
    facts.durationSeconds = info.durationSeconds;
    facts.latitude = info.latitude;
    facts.longitude = info.longitude;
    facts.title = info.title;
    Thumbnail = info.thumbnail;
    if (!info.thumbnailError.isEmpty())
        logAtSave(info.thumbnailError);
}
