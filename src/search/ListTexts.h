#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The texts the contents list shows for a file, shared by the list and the search output.

// The size in whole kilobytes, rounded up by one (0 and 1023 bytes read "1 KB", 1024 bytes
// "2 KB"), with the locale's thousands separator, followed by " KB" and two blanks.
QString fileSizeText(qint64 bytes, const QLocale& locale = QLocale::system());

// The date in the locale's short date format, a blank and the time in its long time
// format; only the date when the time is exactly midnight. The long time format is taken
// without its time-zone part: stored dates carry no zone. An invalid date gives "".
QString fileDateText(const QDateTime& when, const QLocale& locale = QLocale::system());
