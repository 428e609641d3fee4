#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// The one locale the program's texts are made with, and its date and time texts.

// The user's locale: the program's default locale (the system's unless the program sets
// another with QLocale::setDefault), with thousands separators on also where the locale
// would leave them out (the "C" locale). Safe from any thread.
QLocale displayLocale();

// A date in the locale's short date format.
QString shortDateText(const QDate& date, const QLocale& locale = displayLocale());

// The locale's long time format without its time-zone part: stored dates carry no zone.
QString longTimeFormat(const QLocale& locale = displayLocale());

// The short date, a blank and the long time (longTimeFormat); only the date when the time
// of day is exactly midnight. An invalid date-time gives "".
QString dateTimeText(const QDateTime& when, const QLocale& locale = displayLocale());
