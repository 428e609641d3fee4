#pragma once

// File names are bytes, and not every name is UTF-8. A path is held in a QString that keeps
// its exact bytes: the parts that are UTF-8 as their text, every other byte b (0x80 to 0xFF)
// as the lone surrogate U+DC00 + b, which no UTF-8 text can hold. encodeFileName gives the
// bytes back unchanged, so such a file is opened by its real path.
//
// Where a name is stored or shown, fileNameText writes each such byte as \xHH ("caf\xE9"),
// two upper-case hex digits. So that no real name can spell the same text, the backslashes
// right before such an escape, or before a real "xHH" (80 to FF), are doubled: a folder
// that is really named "d\xE9" is stored as "d\\xE9". Every other backslash ("a\b") and
// every other name stays as it is: a name that is UTF-8 is stored as it stands unless it
// spells such an escape.

#include <QByteArray>
#include <QString>

QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& path);
// The stored and shown text of a name (or of a text holding names) decoded above.
QString fileNameText(const QString& decoded);
inline QString fileNameText(const QByteArray& bytes)
{
    return fileNameText(decodeFileName(bytes));
}
// A stored text of a name read back: fileNameText undone.
QString fileNameFromText(const QString& text);
// Whether `decoded` holds a byte that is not UTF-8.
bool hasUndecodedBytes(const QString& decoded);

// A text stored by the program's earlier versions, which wrote such a byte as \xHH and every
// real name as it stood, in today's form: every \xHH is read as a byte.
QString fileNameTextFromEarlierForm(const QString& text);
