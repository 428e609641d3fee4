#include "cataloguing/AddVolume.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/Manage_Utilities.h"
#include "app/VolumeMark.h"
#include "metadata/SourceFile.h"
#include "model/FactsStore.h"
#include "model/Manage_Objects.h"
#include "model/VolumeMedium.h"

#include <QScopeGuard>

void readVolumeMedium(TVolumn& volumn, const QString& path)
{
    QString name = VolumeLabel(path);
    if (name.isEmpty() || name == QString(QChar(1))) {
        QString trimmed = path;
        while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
            trimmed.chop(1);
        // A folder name that is not UTF-8 is named as the files in it are ("caf\xE9").
        name = trimmed == QLatin1String("/") ? QString()
                                             : fileNameText(trimmed.section(QLatin1Char('/'), -1));
    }
    volumn.Name = name;
    volumn.Description.clear();
    volumn.SerialNumber = VolumeSerialText(path);
    volumn.Path = IncludeTrailingBackslash(path);
    volumn.VolumnType = DriveTypeText(path);
}

AddVolumeJob::AddVolumeJob(DBConnection& connection, TVolumn& volumn, const ScanSettings& settings,
                           QObject* parent)
    : VolumeJob(settings, parent), m_connection(connection), m_volumn(volumn),
      m_databasePath(connection.path())
{
}

AddVolumeJob::~AddVolumeJob()
{
    stopThread();
}

bool AddVolumeJob::start()
{
    try {
        // The row and its marks go together: a volume is never stored without the mark of an
        // unfinished scan until its scan has finished, and no other desktop sees it unmarked
        // as being worked on here.
        runTransaction(m_connection, [this] {
            m_mark.reset(); // a try the server gave up on leaves no mark
            m_volumn.ID = 0;
            m_volumn.Store(WriteErrors::Throw);
            m_mark = std::make_unique<VolumeMark>(m_connection, m_volumn.ID);
            markScanUnfinished(m_connection, m_volumn.ID);
            ensureFactsTables(m_connection);
            FactsStore(m_connection).setVolumeVersion(m_volumn.ID, kFactsVersion);
        });
    } catch (const SqlError& e) {
        m_mark.reset();
        m_volumn.ID = 0;
        WriteLog(e.message());
        m_startError = e.message(); // the front end shows it
        return false;
    }
    // Where the volume lies on its medium, so that adding it again is recognised.
    try {
        recordVolumeMedium(m_connection, m_volumn.ID, mediumPlaceOf(m_volumn.Path));
    } catch (const SqlError& e) {
        WriteLog(e.message());
    }
    startWalk(QStringLiteral("volume scan"));
    return true;
}

void AddVolumeJob::walk()
{
    DBConnection connection;
    // The folders the walk adds to the volume are built on this connection, which closes
    // when the walk ends: they go over to the owner's connection before it does, however the
    // walk ends and whether or not finish() is ever called.
    const auto handOver = qScopeGuard([this] { m_volumn.rebindConnection(m_connection); });
    try {
        connection.open(m_databasePath);
    } catch (const SqlError& e) {
        QMutexLocker lock(&m_mutex);
        m_error = e.message();
        WriteLog(m_error);
        return;
    }
    TVolumnPopulator populator(m_volumn.Path, connection);
    populator.Volumn = &m_volumn;
    populator.ReaderThreads = settings().readerThreads;
    populator.BatchSize = settings().batchSize;
    populator.DigestRunRows = settings().digestRunRows;
    populator.ThumbnailSize = settings().thumbnailSize;
    populator.CompressionQuality = settings().compressionQuality;
    populator.FullDigests = settings().fullDigests;
    populator.CancelRequest = &cancelRequest();
    populator.OnProgress = [this](const ScanProgress& p) { setProgress(p); };
    if (settings().holdAtFile > 0)
        populator.ProgressInterval = {};
    populator.Execute();
    setProgress(ScanProgress{progress().path, populator.FolderCount.load(),
                             populator.FileCount.load(), populator.ErrorCount.load()});
    QMutexLocker lock(&m_mutex);
    m_error = populator.FatalError;
    // A cancel that came after the last entry, while the last files were still being read,
    // is a cancel all the same: the user asked for the volume to go.
    m_cancelled = populator.Cancelled.load() || cancelRequest().load();
}

AddVolumeResult AddVolumeJob::finish()
{
    wait();
    AddVolumeResult result;
    result.counts = progress();
    {
        QMutexLocker lock(&m_mutex);
        result.cancelled = m_cancelled;
        result.error = m_error;
    }
    if (result.cancelled)
        WriteLog(QStringLiteral("The scan of %1 was cancelled; the volume was removed.")
                     .arg(fileNameText(m_volumn.Path)));
    if (result.cancelled || !result.error.isEmpty()) {
        // Its folders, files and thumbnails go with it, and its mark.
        result.discarded = true;
        try {
            deleteVolumn(m_connection, m_volumn.ID, WriteErrors::Throw);
        } catch (const SqlError& e) {
            WriteLog(QStringLiteral("The unfinished volume %1 could not be removed now (%2); it "
                                    "will be at the next start.")
                         .arg(m_volumn.ID)
                         .arg(e.message()));
        }
    }
    m_mark.reset();
    return result;
}
