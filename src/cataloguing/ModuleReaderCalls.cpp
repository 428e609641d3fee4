// The picture, music and video readers of the media module, called through its table; the
// module is loaded by the first of them.
#include "cataloguing/ModuleReaders.h"

#include "app/MediaModule.h"
#include "cataloguing/MediaError.h"

namespace
{

// The table is looked up once, inside a static initialiser. If the lookup fails, `table` stays
// null for the rest of the process, so every later call throws again with the same stored message
// and never retries the load.
const CataloguingModuleReaders& readers()
{
    // This is handed to media_module::symbol for its failure text. It is static so that the lambda
    // below and every later throw share it.
    static QString error;
    static const CataloguingModuleReaders* const table = [] {
        using Entry = const CataloguingModuleReaders* (*)();
        const auto entry =
            reinterpret_cast<Entry>(media_module::symbol(kCataloguingModuleReaders, error));
        return entry ? entry() : nullptr;
    }();
    // This throws MediaError with its default kind, ErrorKind::Format.
    if (!table)
        throw MediaError(error);
    return *table;
}

} // namespace

DecodedImage decodeHeif(QIODevice& device, const QString& name, int thumbnailSize)
{
    // This and each function below pass their arguments unchanged to the module's function of the
    // same name. Whichever of them runs first triggers the load, and any of them can throw when
    // the table is missing.
    return readers().decodeHeif(device, name, thumbnailSize);
}

DecodedImage decodeJxl(QIODevice& device, const QString& name, int thumbnailSize)
{
    return readers().decodeJxl(device, name, thumbnailSize);
}

DecodedImage decodeRawFile(SourceFile& file, const QString& path)
{
    return readers().decodeRawFile(file, path);
}

MusicTags readMusicFile(const QString& path)
{
    return readers().readMusicFile(path);
}

MusicTags readMusicBytes(const QByteArray& bytes, const QString& name)
{
    return readers().readMusicBytes(bytes, name);
}

VideoInfo readVideoFile(const QString& path, const VideoReadOptions& options)
{
    return readers().readVideoFile(path, options);
}

VideoInfo readVideoBytes(const QByteArray& bytes, const QString& name,
                         const VideoReadOptions& options)
{
    return readers().readVideoBytes(bytes, name, options);
}
