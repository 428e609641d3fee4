#pragma once

#include <QDateTime>
#include <QString>

// Appends one entry to <home>/Log.txt: a header line with the local date and time,
// the message, and an empty line. Safe from any thread. Returns false when the log
// cannot be written; that never replaces the error being reported.
bool WriteLog(const QString& message);

// The header line for a moment: "---------------------- <date time> ----------------------",
// the date and time as dateTimeText makes them (the time left out at exactly midnight).
QString logHeaderLine(const QDateTime& when);
