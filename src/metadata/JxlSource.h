#pragma once

// A JPEG XL file (bare codestream or boxed) fed to libjxl's decoder from a QIODevice in
// bounded pieces: the metadata reader and the thumbnail maker share it.

#include <QByteArray>
#include <QIODevice>

#include <jxl/decode.h>

class JxlSource
{
public:
    // A decoder for the events `events` (JxlDecoderStatus flags); boxes compressed with
    // Brotli ("brob") are given decompressed when `decompressBoxes`.
    JxlSource(QIODevice& device, int events, bool decompressBoxes = false);
    ~JxlSource();
    JxlSource(const JxlSource&) = delete;
    JxlSource& operator=(const JxlSource&) = delete;

    JxlDecoder* decoder() const { return m_decoder; }
    // Runs the decoder to its next event, reading more of the file when it asks. Throws
    // ParseError when the decoder fails or the file ends before the decoder is done.
    JxlDecoderStatus next();

private:
    QIODevice& m_device;
    JxlDecoder* m_decoder;
    QByteArray m_input;
    bool m_closed = false;
};
