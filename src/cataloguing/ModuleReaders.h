#pragma once
// The picture, music and video readers the media module holds (see app/MediaModule.h): the
// module fills this table with its own functions; the program's functions of the same names
// call through it.

#include "cataloguing/ImageDecode.h"
#include "cataloguing/MusicTags.h"
#include "cataloguing/VideoProbe.h"

struct CataloguingModuleReaders {
    DecodedImage (*decodeHeif)(QIODevice& device, const QString& name, int thumbnailSize);
    DecodedImage (*decodeJxl)(QIODevice& device, const QString& name, int thumbnailSize);
    DecodedImage (*decodeRawFile)(SourceFile& file, const QString& path);
    MusicTags (*readMusicFile)(const QString& path);
    MusicTags (*readMusicBytes)(const QByteArray& bytes, const QString& name);
    VideoInfo (*readVideoFile)(const QString& path, const VideoReadOptions& options);
    VideoInfo (*readVideoBytes)(const QByteArray& bytes, const QString& name,
                                const VideoReadOptions& options);
};

// The module's entry that gives the table.
constexpr const char* kCataloguingModuleReaders = "pixloreCataloguingReaders";
