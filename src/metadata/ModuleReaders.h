#pragma once
// The metadata readers the media module holds (see app/MediaModule.h): the module fills this
// table with its own functions; the program's functions of the same names call through it.

#include "metadata/ContainerMetadata.h"
#include "metadata/LibRawReader.h"

struct MetadataModuleReaders {
    ContainerMetadata (*readHeifMetadata)(QIODevice& device);
    ContainerMetadata (*readJxlMetadata)(QIODevice& device);
    RawShotFacts (*readRawShotFacts)(QIODevice& device);
    QByteArray (*readLibRawPreview)(QIODevice& device);
};

// The module's entry that gives the table.
constexpr const char* kMetadataModuleReaders = "pixloreMetadataReaders";
