#pragma once

#include "app/LocaleText.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The number, size and date texts the program shows and stores, in one place.
//
// Numbers follow the user's locale (displayLocale()) and always carry its thousands
// separator, also where the locale would leave it out (the "C" locale): "%n" has two
// decimals, "%.n" none, "%.1n" one. The date texts are in app/LocaleText.h.

// A number with thousands separators and `decimals` decimals ("%n": 2, "%.n": 0, "%.1n": 1).
QString numberText(double value, int decimals, const QLocale& locale = displayLocale());

// The basic information text of a file record: "Type: %s Date Modified: %s Size: %n KB",
// the date as "yyyy-mm-dd hh:mm:ss" and the size as size / 1024 + 1.
QString basicFileInfoText(const QString& fileType, const QDateTime& modified, qint64 size,
                          const QLocale& locale = displayLocale());

// "%.n Folders, %.n Files".
QString folderFileCountText(qint64 folders, qint64 files, const QLocale& locale = displayLocale());
// "%.n KB" of a byte count divided by 1024, rounded to a whole number.
QString kilobyteText(qint64 bytes, const QLocale& locale = displayLocale());

// A file's size with one decimal: "%.1n GB" from 2^30 bytes up, "%.1n KB" below 2^20 bytes,
// "%.1n MB" between.
QString fileSizeInUnitsText(qint64 bytes, const QLocale& locale = displayLocale());
