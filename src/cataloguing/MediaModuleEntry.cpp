// The media module's entries: its version and the tables of its readers. Only these are
// exported; the readers themselves stay private to the module, so that its calls reach its
// own functions and not the program's functions of the same names that call into it.
#include "app/MediaModule.h"
#include "cataloguing/ModuleReaders.h"
#include "metadata/ModuleReaders.h"

#define PIXLORE_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

PIXLORE_MODULE_ENTRY const char* pixloreMediaModuleVersion()
{
    return media_module::buildVersion();
}

PIXLORE_MODULE_ENTRY const MetadataModuleReaders* pixloreMetadataReaders()
{
    static const MetadataModuleReaders readers{readHeifMetadata, readJxlMetadata, readRawShotFacts,
                                               readLibRawPreview};
    return &readers;
}

PIXLORE_MODULE_ENTRY const CataloguingModuleReaders* pixloreCataloguingReaders()
{
    static const CataloguingModuleReaders readers{decodeHeif,    decodeJxl,      decodeRawFile,
                                                  readMusicFile, readMusicBytes, readVideoFile,
                                                  readVideoBytes};
    return &readers;
}
