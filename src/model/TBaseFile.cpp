/*
 * Implements the file record's two steps, reading and saving, along with the free helpers for rows
 * of Files. readInfoGuarded turns a failure of ReadInfo into a kept message. Save logs that
 * message, inserts the row, stores the facts and any digest under the new key, then calls
 * afterInsert. For a record that already has a key, Save writes only its description. fileKindOf
 * sorts a name by its extension, and each Is... test compares its result with one kind.
 */
#include "model/TBaseFile.h"

#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/Manage_Utilities.h"
#include "app/PixloreError.h"
#include "metadata/SourceFile.h"
#include "model/DigestStore.h"
#include "model/DisplayText.h"
#include "model/FactsStore.h"
#include "model/ModelSql.h"

#include <QScopeGuard>

#include <array>

namespace
{

// The nine columns follow insertRow's parameters in order. The %1 here and each row's %2 stay open
// for the name's order key, which withNameKey or withNameKeyColumn put in.
const char* const kInsertFiles =
    "INSERT INTO Files(VolumnID,FolderID,\"Size\",FileName,DateModified,Description,FileType,"
    "FileInfo,ExtraInfo%1) VALUES";
const char* const kFileRowValues = "(?,?,?,?,?,?,?,?,?%2)";
const char* const kInsertThumbnail = "INSERT INTO Thumbnails (FileID, Thumbnail) VALUES (?, ?)";
const char* const kUpdateFileDescription = "UPDATE Files SET Description=? WHERE FileID=?";
const char* const kLoadFile =
    "SELECT Files.FileID,FileName,\"Size\",FileType,FileInfo,DateModified,Files.Description,"
    "ExtraInfo,Volumns.VolumnName AS Volumn, Volumns.SerialNumber FROM (Files INNER JOIN "
    "Volumns ON Files.VolumnID=Volumns.VolumnID) WHERE Files.FileID=?";
const char* const kFileTexts = "SELECT FileInfo,ExtraInfo,Description FROM Files WHERE FileID=?";

// The insert of `rows` file rows with the name key's marks (withNameKey) in each.
QString filesInsertForm(int rows)
{
    QString sql = QLatin1String(kInsertFiles);
    // For example, rows = 2 gives "…ExtraInfo%1) VALUES(?,?,?,?,?,?,?,?,?%2),(?,?,?,?,?,?,?,?,?%2)
    // RETURNING FileID".
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += QLatin1String(kFileRowValues);
    }
    return sql + QLatin1String(" RETURNING FileID");
}

} // namespace

// Without a kind the record stays Plain.
TBaseFile::TBaseFile(DBConnection& connection) : TBaseObject(connection) {}

TBaseFile::TBaseFile(DBConnection& connection, FileKind kind)
    : TBaseObject(connection), m_kind(kind)
{
}

TBaseFile::~TBaseFile() = default;

void TBaseFile::SetDescription(const QString& description)
{
    if (description != Description)
        Description = description;
}

void TBaseFile::ReadInfo()
{
    // FileInfo is built from the type just found, DateModified and Size, so the scan must set
    // those two before reading.
    FileType = ShellTypeName(FullPath);
    FileInfo = basicFileInfoText(FileType, DateModified, Size);
}

bool TBaseFile::readInfoGuarded()
{
    // With digestOnly set, ReadInfo is skipped and counts as a success. The mark set afterwards
    // keeps Save from reading again.
    const bool read = digestOnly || readInfoKeepingErrors();
    m_infoRead = true;
    return read;
}

bool TBaseFile::readInfoKeepingErrors()
{
    // Clears what an earlier reading kept, so a second reading never reports an old error or
    // warning.
    m_infoRead = true;
    m_readFailedOnIo = false;
    m_readError.clear();
    m_readWarnings.clear();
    // A reading the user's cancel cut short leaves nothing to log: the scan logs the cancel
    // once. The cancel is seen here, on the reading's own thread; the log is written later,
    // on the writer's.
    const auto forgetIfCancelled = qScopeGuard([this] {
        if (readCancelled()) {
            m_readWarnings.clear();
            m_readError.clear();
        }
    });
    try {
        ReadInfo();
        return true;
    } catch (const PixloreError& e) {
        // Only a PixloreError can mark the failure as Io; any other exception leaves
        // m_readFailedOnIo false.
        m_readError = e.message();
        m_readFailedOnIo = e.errorKind() == ErrorKind::Io;
    } catch (const std::exception& e) {
        m_readError = errorText(e);
    } catch (...) {
        m_readError = QStringLiteral("Unknown error reading %1").arg(FullPath);
    }
    // An exception with an empty message still leaves a non-empty error, so readError and readLog
    // show that the reading failed.
    if (m_readError.isEmpty())
        m_readError = QStringLiteral("Error reading %1").arg(FullPath);
    return false;
}

QStringList TBaseFile::readLog() const
{
    // Warnings come first and the ending error last, which is the order Save writes them to the
    // log.
    QStringList log = m_readWarnings;
    if (!m_readError.isEmpty())
        log.append(m_readError);
    return log;
}

void TBaseFile::releaseReaderData()
{
    // Key, name, folder, size, date, type and description stay, so the record can still be shown
    // and saved again.
    FileInfo = QString();
    ExtraInfo = QString();
    FullPath = QString();
    facts = MediaFacts();
    digest = ContentDigest();
}

void TBaseFile::Save(WriteErrors errors)
{
    // An existing record only gets its Description rewritten; its facts, digest and texts are not
    // touched.
    if (!IsNew()) {
        updateDescription();
        return;
    }
    // A record nobody has read is read here, on the saving thread. A failed reading does not stop
    // the insert; the row keeps whatever the reading set.
    if (!m_infoRead)
        readInfoGuarded();
    // Logged here, in scan order, whichever thread did the reading; the row is stored
    // with whatever the reading had set.
    for (const QString& message : readLog())
        WriteLog(message);
    // Cleared once logged, so readLog and readError are empty after the save and nothing is logged
    // twice.
    m_readWarnings.clear();
    m_readError.clear();
    // A failed insert throws, so the facts, the digest and afterInsert never run without a row.
    insertRow(errors);
    FactsStore(connection()).insert(ID, facts);
    if (!digest.isEmpty())
        DigestStore(connection()).replace(ID, Size, digest);
    // Runs last, once ID holds the new key.
    afterInsert();
}

void TBaseFile::insertRow(WriteErrors errors)
{
    // The same order as kInsertFiles' columns; withNameKey may append the name key's value.
    SqlParams params{VolumnID,
                     FolderID,
                     Size,
                     textParam(Name),
                     dateParam(DateModified),
                     textParam(Description),
                     textParam(FileType),
                     textParam(FileInfo),
                     textParam(ExtraInfo)};
    const QString sql = withNameKey(connection(), filesInsertForm(1), Name, params);
    // ID comes from the statement's RETURNING FileID.
    ID = insertRecordRow(connection(), sql, params, errors, "file", Name);
}

void TBaseFile::updateDescription()
{
    ExecuteSQL(connection(), QLatin1String(kUpdateFileDescription), {textParam(Description), ID});
}

// Only the fields below change; Loaded is left as it was, because the base Load is not called.
void TBaseFile::Load()
{
    SqlQuery query(connection(), QLatin1String(kLoadFile), {ID});
    if (!query.next())
        return;
    // By position: FileID, FileName, Size, FileType, FileInfo, DateModified, Description,
    // ExtraInfo, Volumn, SerialNumber.
    Name = query.text(1);
    Size = query.int64(2);
    FileType = query.text(3);
    FileInfo = query.text(4);
    DateModified = query.dateTime(5);
    SetDescription(query.text(6));
    ExtraInfo = query.text(7);
    VolumnName = query.text(8);
    SerialNumber = query.text(9);
}

namespace
{

// The extensions of the music files other than MP3 and WMA, and of the video files.
constexpr std::array<const char*, 13> kMusicExtensions{
    ".flac", ".oga",  ".ogg",  ".opus", ".m4a", ".m4b", ".wav",
    ".aif",  ".aiff", ".aifc", ".ape",  ".wv",  ".mpc",
};
constexpr std::array<const char*, 10> kVideoExtensions{
    ".mp4", ".m4v", ".mov", ".3gp", ".mkv", ".webm", ".avi", ".mts", ".m2ts", ".m2t",
};

} // namespace

FileKind fileKindOf(const QString& fileName)
{
    // The image test comes first, so a name that imageFormatOf recognises is an Image before any
    // extension list is checked.
    if (imageFormatOf(fileName) != ImageFormat::None)
        return FileKind::Image;
    const QString extension = fileExtensionOf(fileName);
    if (extension == QLatin1String(".mp3"))
        return FileKind::MP3;
    if (extension == QLatin1String(".wma"))
        return FileKind::WMA;
    // For example, "song.flac" gives Music, "clip.mkv" gives Video, and "notes.txt" reaches Plain.
    for (const char* music : kMusicExtensions) {
        if (extension == QLatin1String(music))
            return FileKind::Music;
    }
    for (const char* video : kVideoExtensions) {
        if (extension == QLatin1String(video))
            return FileKind::Video;
    }
    return FileKind::Plain;
}

// Each test calls fileKindOf, so a name passes at most one of them.
bool IsImageFile(const QString& fileName)
{
    return fileKindOf(fileName) == FileKind::Image;
}

bool IsMP3File(const QString& fileName)
{
    return fileKindOf(fileName) == FileKind::MP3;
}

bool IsWMAFile(const QString& fileName)
{
    return fileKindOf(fileName) == FileKind::WMA;
}

bool IsMusicFile(const QString& fileName)
{
    return fileKindOf(fileName) == FileKind::Music;
}

bool IsVideoFile(const QString& fileName)
{
    return fileKindOf(fileName) == FileKind::Video;
}

QDateTime storedFileTime(qint64 secsSinceEpoch)
{
    // For example, 1999 becomes 1998 seconds after the epoch, which is then shown in local time.
    return QDateTime::fromSecsSinceEpoch(storedFileSeconds(secsSinceEpoch), Qt::LocalTime);
}

void GetFileTexts(DBConnection& connection, qint64 fileID, QString& fileInfo, QString& extraInfo,
                  QString& description)
{
    SqlQuery query(connection, QLatin1String(kFileTexts), {fileID});
    // With no row the caller's description is left untouched.
    if (!query.next()) {
        fileInfo = QString();
        extraInfo = QString();
        return;
    }
    fileInfo = query.text(0);
    extraInfo = query.text(1);
    description = query.text(2);
}

QString insertFilesStatement(const DBConnection& connection, int rows)
{
    // The same form insertRow uses, but for `rows` rows at once.
    return withNameKeyColumn(connection, filesInsertForm(rows));
}

void insertThumbnailRow(DBConnection& connection, qint64 fileID, const QByteArray& jpeg)
{
    connection.exec(QLatin1String(kInsertThumbnail), {fileID, jpeg});
}
