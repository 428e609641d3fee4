#include "cataloguing/Manage_Files.h"
#include "cataloguing/Mp3Tag.h"

void TMP3File::ReadInfo()
{
    TBaseFile::ReadInfo();
    // A file that cannot be read throws here and keeps an empty ExtraInfo; a file without
    // an ID3v1 tag (or shorter than one) gets an empty ExtraInfo quietly.
    ExtraInfo = mp3ExtraInfo(FullPath);
}
