#pragma once

#include <QByteArray>

#include <cstdint>

// The bounded byte reader every parser of the image metadata uses. Positions are 1-based
// (the first byte is position 1) and 64-bit, so an offset taken from a file plus a base can
// never overflow; a read that does not lie wholly inside the buffer raises ParseError.
class tEndInd
{
public:
    QByteArray Buffer;
    bool BigEndian = false;

    uint16_t Read16(int64_t pos) const;
    int32_t Read32(int64_t pos) const;
};

// Up to count bytes of bytes from the 1-based position pos on, cut short where the bytes end;
// a position before the first byte or past the last gives no bytes.
QByteArray boundedCopy(const QByteArray& bytes, int64_t pos, int64_t count);

// The 1-based position of needle in bytes at or after from, or 0.
int64_t findBytes(const QByteArray& bytes, const QByteArray& needle, int64_t from = 1);
