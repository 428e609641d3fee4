#pragma once

#include "app/PixloreError.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>

class TImageInfo;

// A read that falls outside the bytes being parsed, or a value a decoder cannot take.
// The readers catch it at fixed points: it ends the directory or the maker-note walk it
// happens in, never the process.
class ParseError : public PixloreError
{
public:
    explicit ParseError(const QString& message) : PixloreError(ErrorKind::Format, message) {}
};

// What a value decoder may need besides the text: the decimal separator for the numbers it
// prints, and, for the maker-note decoders that make extra entries, the image they belong to.
// It lives for one walk of one reader, so two readers on two threads never share it.
struct DecoderContext {
    QChar decimalPoint = QLatin1Char('.');
    TImageInfo* image = nullptr;
    bool DecoderWroteLines = false; // set by decoders whose text is a list of item lines
    uint16_t makerTag = 0;          // the maker-note tag being decoded
};

// Rewrites the value text of an entry (flash bits, APEX shutter speed, GPS degrees...).
using Decoder = QString (*)(const QString& text, DecoderContext& context);

// One table row or one decoded entry of the EXIF, GPS, maker-note or IPTC readers.
struct TTagEntry {
    int32_t Origin = 0;       // 1 for entries that come from a maker note
    uint16_t ValueFormat = 0; // TIFF field type of a decoded entry; 0 in table rows
    uint16_t Record = 0;      // IPTC record number
    uint16_t TagNumber = 0;   // 0 marks an empty entry, which no list accepts
    QString TagName;
    QString Label;
    QString Legend;
    QString Text;
    QByteArray RawBytes;
    int32_t RawPos = 0;
    QString Pattern;
    int32_t MaxLength = 0;
    Decoder decoder = nullptr;

    bool isEmpty() const { return TagNumber == 0 && TagName.isEmpty(); }
};
