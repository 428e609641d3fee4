#pragma once
// The first bytes of the picture containers read through their own libraries: enough to
// pick the reader without loading it.
#include <QByteArray>

// True when `head` (the file's first 12 bytes or more) is an ISO base media file whose
// brand is one of HEIF's or AVIF's.
bool looksLikeHeif(const QByteArray& head);

// True when `head` starts like a JPEG XL codestream or container.
bool looksLikeJxl(const QByteArray& head);
