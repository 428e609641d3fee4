#pragma once

#include <QtGlobal>

// The length of the well-formed UTF-8 sequence at `s` (at most `left` bytes, at least one)
// and its code point; 0 when the bytes there do not form one. Overlong forms, encoded
// surrogates and values past U+10FFFF are not well formed. Inline: the command line's
// output runs every byte of its texts through it.
inline int utf8SequenceAt(const unsigned char* s, qsizetype left, char32_t* codePoint)
{
    const unsigned char lead = s[0];
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = s[i];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}
