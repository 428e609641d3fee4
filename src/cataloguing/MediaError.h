#pragma once

#include "app/PixloreError.h"

// A media file that could not be read, decoded or encoded. The message is the text the
// cataloguing log records for the file. Most are damaged or foreign bytes; a file that
// cannot be opened or read is ErrorKind::Io.
class MediaError : public PixloreError
{
public:
    explicit MediaError(const QString& message, ErrorKind kind = ErrorKind::Format)
        : PixloreError(kind, message)
    {
    }
};
