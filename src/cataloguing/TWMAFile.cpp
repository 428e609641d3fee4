#include "cataloguing/Manage_Files.h"

void TWMAFile::ReadInfo()
{
    // The ASF header reader plugs in here (ExtraInfo); until then the basic texts of every
    // file.
    TBaseFile::ReadInfo();
}
