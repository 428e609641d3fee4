#include "cataloguing/Manage_Files.h"
#include "cataloguing/WmaReader.h"

void TWMAFile::ReadInfo()
{
    TBaseFile::ReadInfo();
    // Empty when the header could not be read (unopenable, or cut inside a structure);
    // eleven lines otherwise, with zero values when they fail the validity test.
    ExtraInfo = wmaExtraInfo(FullPath);
}
