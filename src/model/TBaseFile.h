#pragma once

#include "metadata/ContentDigest.h"
#include "metadata/FileExtensions.h"
#include "metadata/MediaFacts.h"
#include "model/TBaseObject.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The kind of file a name stands for, by its extension alone (fileExtensionOf): an image
// for every imageFormatOf but None, .mp3, .wma, other music (FLAC, Ogg, M4A, WAV, AIFF,
// APE, WavPack, Musepack), video (MP4, MOV, M4V, 3GP, MKV, WebM, AVI, MTS, M2TS), otherwise
// plain.
enum class FileKind { Plain, Image, MP3, WMA, Music, Video };
FileKind fileKindOf(const QString& fileName);

bool IsImageFile(const QString& fileName); // imageFormatOf is not None
bool IsMP3File(const QString& fileName);   // .mp3
bool IsWMAFile(const QString& fileName);   // .wma
bool IsMusicFile(const QString& fileName); // .flac, .ogg, .opus, .m4a, .wav, .aiff, ...
bool IsVideoFile(const QString& fileName); // .mp4, .mov, .mkv, .webm, .avi, .mts, ...

// The in-memory form of one row of Files.
//
// A scanned file goes through two steps that may run on different threads:
//   1. reading (ReadInfo, slow: opens the file) fills FileType, FileInfo, ExtraInfo and, for
//      images, the thumbnail. readInfoGuarded() runs it and keeps a failure's message instead
//      of throwing, so a worker pool can read files in any order.
//   2. saving (Save, fast) inserts the row on the object's own connection, in scan order,
//      and logs a failure kept from step 1. A record that was never read is read by Save.
// After Save, releaseReaderData() drops the texts and the picture; the record then carries
// what a record loaded from the catalogue carries (key, name, folder, size, date).
//
// Threads: step 1 touches only the record and its file, on whichever one thread has the
// record at the time; step 2 runs on the thread that owns the record's connection. The
// hand-over between them is the caller's (a scan waits for the reading's future).
class TBaseFile : public TBaseObject
{
public:
    explicit TBaseFile(DBConnection& connection);
    ~TBaseFile() override;

    // Which kind of record this is; the reading classes of the kinds set it.
    FileKind kind() const { return m_kind; }

    // Inserts a new record (reading it first when that has not happened) or, for an existing
    // one, updates its description. A failed insert is reported as `errors` says and thrown;
    // the key stays 0. A failed update is reported and not thrown (the caller goes on).
    void Save() final { Save(WriteErrors::Report); }
    void Save(WriteErrors errors);
    // Reads the row whose key is ID, with its volume's name and serial number. A key without
    // a row (or without a volume row) leaves every field as it was.
    void Load() override;

    // Fills FileType and the basic FileInfo ("Type: %s Date Modified: %s Size: %n KB") from
    // FullPath. The kinds override it to add their own texts. May throw.
    virtual void ReadInfo();
    // ReadInfo with its failure kept rather than thrown (nothing with digestOnly set); false
    // when ReadInfo failed. The fields it set before failing stay. Marks the
    // record as read either way.
    bool readInfoGuarded();
    bool infoRead() const { return m_infoRead; }
    QString readError() const { return m_readError; }
    // The reading failed because the file could not be opened or read (not for damaged
    // bytes, which are the file's own).
    bool readFailedOnIo() const { return m_readFailedOnIo; }
    // What Save logs for the reading, in order: problems the reading got past (kept by
    // logAtSave) and then the error that ended it, if any.
    QStringList readLog() const;
    // Drops what only the insert needed: the information texts and, for images, the picture.
    virtual void releaseReaderData();

    void SetID(qint64 id) { ID = id; }
    void SetSize(qint64 size) { Size = size; }
    // Assigns only when the text differs, so an unchanged description is no change.
    void SetDescription(const QString& description);

    qint64 VolumnID = 0;
    qint64 FolderID = 0; // 0 for a file in the volume's root
    QString FullPath;    // set by the scan only; never stored
    qint64 Size = 0;
    QDateTime DateModified;
    QString Description;
    QString FileType;
    QString FileInfo;
    QString ExtraInfo;
    MediaFacts facts;     // set by the reading, with the texts; stored beside the row
    QString VolumnName;   // filled by Load only
    QString SerialNumber; // filled by Load only
    // Set before the reading when only the typed facts are wanted (an update reading the
    // facts of files it does not rewrite): no thumbnail, cover or frame is made then.
    bool factsOnly = false;
    // How much of the content a scan digests (regular files of 1 byte or more only); with
    // digestOnly set before the reading, nothing else is read (an update digesting a file it
    // does not rewrite). The scan reads the digest; Save stores it beside the row.
    DigestReading digestReading = DigestReading::None;
    bool digestOnly = false;
    ContentDigest digest;

protected:
    TBaseFile(DBConnection& connection, FileKind kind);

    // Runs after this object's row was inserted; the image record stores its thumbnail here.
    virtual void afterInsert() {}
    // Keeps a problem the reading got past for Save to log, so that the log follows the
    // scan's order whichever thread read the file.
    void logAtSave(const QString& message) { m_readWarnings.append(message); }

private:
    void insertRow(WriteErrors errors);
    bool readInfoKeepingErrors();

    FileKind m_kind = FileKind::Plain;
    void updateDescription();

    bool m_infoRead = false;
    bool m_readFailedOnIo = false;
    QString m_readError;
    QStringList m_readWarnings;
};

// Every file that is neither an image, MP3 nor WMA file, and every record loaded from the
// catalogue.
class TFile : public TBaseFile
{
public:
    using TBaseFile::TBaseFile;
};

// A file's modification time in seconds since the epoch as the catalogue keeps it: made
// even, rounding down (the two-second resolution of packed file dates); 1999 becomes 1998
// and -1 becomes -2.
constexpr qint64 storedFileSeconds(qint64 secsSinceEpoch)
{
    return secsSinceEpoch - (((secsSinceEpoch % 2) + 2) % 2);
}
// The same moment as a local date and time.
QDateTime storedFileTime(qint64 secsSinceEpoch);

// The three texts of the row with key `fileID`. Without a row, fileInfo and extraInfo become
// empty and description keeps what the caller passed.
void GetFileTexts(DBConnection& connection, qint64 fileID, QString& fileInfo, QString& extraInfo,
                  QString& description);

// The statement that inserts `rows` rows of Files, each with the nine columns a file
// record's Save writes, in its order, and on an engine that keeps name keys the name's order
// key after them (withNameKey); one text for a single row and for a batch. It returns the new
// keys (FileID), one row per inserted row.
QString insertFilesStatement(const DBConnection& connection, int rows);
// Stores a file's thumbnail (a JPEG stream). Throws SqlError.
void insertThumbnailRow(DBConnection& connection, qint64 fileID, const QByteArray& jpeg);
