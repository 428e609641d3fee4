// The metadata readers of the media module, called through its table; the module is loaded
// by the first of them.
#include "metadata/ModuleReaders.h"

#include "app/MediaModule.h"
#include "metadata/TagEntry.h"

namespace
{

const MetadataModuleReaders& readers()
{
    static QString error;
    static const MetadataModuleReaders* const table = [] {
        using Entry = const MetadataModuleReaders* (*)();
        const auto entry =
            reinterpret_cast<Entry>(media_module::symbol(kMetadataModuleReaders, error));
        return entry ? entry() : nullptr;
    }();
    if (!table)
        throw ParseError(error);
    return *table;
}

} // namespace

ContainerMetadata readHeifMetadata(QIODevice& device)
{
    return readers().readHeifMetadata(device);
}

ContainerMetadata readJxlMetadata(QIODevice& device)
{
    return readers().readJxlMetadata(device);
}

RawShotFacts readRawShotFacts(QIODevice& device)
{
    return readers().readRawShotFacts(device);
}

QByteArray readLibRawPreview(QIODevice& device)
{
    return readers().readLibRawPreview(device);
}
