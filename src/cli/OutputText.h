#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// Texts from the catalogue or from files, written where they cannot break the output's
// form nor reach a terminal as control codes. Both read UTF-8; a byte sequence that is not
// UTF-8 is written as U+FFFD.

// One field of a tab-separated line: "\" as "\\", tab, line feed and carriage return as
// "\t", "\n", "\r", every other control character (C0, DEL, C1) as "\xHH" or "\u00HH".
void appendOneLine(QByteArray& out, QByteArrayView utf8);
QString oneLineText(const QString& text);

// A line a person reads (a name in a list, a question, a message): control characters as
// oneLineText writes them, backslashes as they are, so that a stored name such as
// "caf\xE9" reads as it is stored.
QString terminalText(const QString& text);

// A JSON string with its quotes.
void appendJsonString(QByteArray& out, QByteArrayView utf8);

// The decimal digits of `value`, without the temporary array QByteArray::number makes.
void appendNumber(QByteArray& out, qint64 value);
