#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The type texts that make a file an image, music or a video (see typeTextsOfKind), each list
// sorted.
struct KindTable {
    QStringList image;
    QStringList music;
    QStringList video;

    bool operator==(const KindTable& other) const
    {
        return image == other.image && music == other.music && video == other.video;
    }
    bool operator!=(const KindTable& other) const { return !(*this == other); }
};

// The table made from the MIME database itself. Slow: the database reads the description of
// every type it knows (some 850 files) to give their comments.
KindTable kindTableFromMimeDatabase();

// What the table depends on: the MIME database's files where Qt looks for them (the shared
// mime.cache and the packages of every data folder, by size and time of change), the user's
// languages and Qt's version. Cheap: a few file states, nothing read.
QByteArray mimeDatabaseStamp();

// The table kept in `cacheFile` when it was made for `stamp`; otherwise (no file, another
// stamp, a damaged file) the table made afresh, which is then kept there for the next run.
// An empty `cacheFile` keeps nothing. A file that cannot be written is only not kept.
KindTable cachedKindTable(const QString& cacheFile, const QByteArray& stamp);

// Where the program keeps the table: a file in the user's cache folder; empty when there is
// none.
QString kindTableCacheFile();
