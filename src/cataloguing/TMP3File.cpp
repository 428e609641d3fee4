#include "cataloguing/Manage_Files.h"

void TMP3File::ReadInfo()
{
    // The ID3v1 reader plugs in here (ExtraInfo); until then the basic texts of every file.
    TBaseFile::ReadInfo();
}
