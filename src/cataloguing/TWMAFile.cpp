#include "cataloguing/Manage_Files.h"
#include "cataloguing/WmaReader.h"

void TWMAFile::ReadInfo()
{
    TBaseFile::ReadInfo();
    // A header that cannot be read throws here, as an MP3 file that cannot be read does,
    // and keeps an empty ExtraInfo; eleven lines otherwise, with zero values when they fail
    // the validity test.
    ExtraInfo = wmaExtraInfo(FullPath);
}
