#pragma once

#include "metadata/TagEntry.h"

// The value decoders of the EXIF and GPS tag tables. Each takes the value text the
// directory walk made and returns the entry's text in its place; a decoder that cannot
// read its text raises ParseError, which abandons the directory being read.

// UNDEFINED bytes 1..6 as Y, Cb, Cr, R, G, B ("\"\1\2\3\"" gives YCbCr).
QString decodeComponents(const QString& text, DecoderContext& context);
// An APEX shutter speed as seconds: "0.0167 sec (1/60)".
QString decodeShutterSpeed(const QString& text, DecoderContext& context);
// The flash bits as words: 25 gives "On, auto mode".
QString decodeFlash(const QString& text, DecoderContext& context);
// Drops the 8-character character-code prefix of a user comment.
QString decodeUserComment(const QString& text, DecoderContext& context);
// BYTE arrays holding UTF-16LE text (printed as numbers) back as text, low bytes only.
QString decodeUnicodeText(const QString& text, DecoderContext& context);
// Three rationals as "37 Degrees 47 Minutes 35 Seconds".
QString decodeGpsDegrees(const QString& text, DecoderContext& context);
// Three rationals as "14:5:9".
QString decodeGpsTime(const QString& text, DecoderContext& context);

// Splits "a, b, c, ..." into count parts at ", "; the last part keeps the rest. Every
// remainder is cut to 64 characters, as the GPS and lens decoders read their fields.
QStringList splitFields(const QString& text, int count);
