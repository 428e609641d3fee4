#pragma once

#include "metadata/TagEntry.h"

// Value decoders of the maker tables.

// Nikon colour mode: "\"MODE1" gives "Mode1 (sRGB)", MODE2 and MODE3 likewise.
QString decodeNikonColorMode(const QString& text, DecoderContext& context);
// Nikon lens information: four rationals as "18.0-70.0(mm)  F3.5-F4.5".
QString decodeNikonLensInfo(const QString& text, DecoderContext& context);
// Canon arrays: the settings they hold as item lines "\r\n<item> = <value>", each item also
// added to the image's tag list as a derived entry.
QString decodeCanonExposureInfo1(const QString& text, DecoderContext& context);
QString decodeCanonExposureInfo2(const QString& text, DecoderContext& context);
QString decodeCanonCustomFunctions(const QString& text, DecoderContext& context);
