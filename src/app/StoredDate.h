#pragma once

// The one form the catalogue stores and binds dates in: local time as the text
// "yyyy-mm-dd hh:mm:ss", which sorts as the moments do. Every row carries a date and a list
// or an update reads hundreds of thousands of them, so the usual form is written and read
// here by hand; anything else goes through Qt's general date parser.

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QTime>

#include <ctime>

// The fields of a stored date.
struct StoredDateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    QDate date() const { return QDate(year, month, day); }
    QTime time() const { return QTime(hour, minute, second); }
    // yyyymmddhhmmss as one number: it orders as the dates do.
    qint64 stamp() const;
};

// The fields of the stored form at the start of the text; false when the text does not
// start with it (the fields are not checked for being a real date).
bool readStoredDate(QStringView text, StoredDateParts& parts);
bool readStoredDate(QByteArrayView text, StoredDateParts& parts);

// "yyyy-mm-dd hh:mm:ss"; "" for an invalid date-time.
QString dbDateText(const QDateTime& when);
// A broken-down local time in the stored form, written into `out` without a date object
// (an update compares every file's date by it).
QLatin1String storedDateText(const std::tm& local, char (&out)[20]);
// The date-time of a stored text (of its first 19 characters); invalid when it holds none.
QDateTime dbDateFromText(QStringView text);

// A stored date as the number yyyymmddhhmmss, -1 when the text holds no date; and back.
qint64 storedDateStamp(QStringView text);
QDateTime dateOfStoredStamp(qint64 stamp);
