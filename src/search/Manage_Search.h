#pragma once

#include "app/DataProvider.h"
#include "model/CatalogueStore.h"
#include "search/MediaKinds.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The size criterion: none, or a bound on the file's size that the bound itself meets.
enum class SizeCondition { Any, AtLeast, AtMost };
// The unit of the size bound: 1024 or 1048576 bytes.
enum class SizeUnit { Kilobytes, Megabytes };
// The date criterion: none, or the modification date between DateFrom and DateTo, both
// included.
enum class DateCondition { Any, Range };

// Finds catalogued files across all volumes by what the Files table holds (a file-name
// pattern, a description pattern, a size bound, a modification date range, the kind told
// by the type text) and by the files' typed facts (camera, date taken, artist, album,
// title, rating, keyword, position, duration). A file is found when it meets every
// criterion that is set; a file without stored facts meets none of the facts' criteria.
// In the patterns "*" (and "%") stands for any run of characters; without one a pattern
// matches the whole value; letter case never matters. Every value reaches the engine as a
// bound parameter.
class TSearch
{
public:
    explicit TSearch(DBConnection& connection);

    void SetFileName(const QString& pattern) { m_fileName = pattern; }
    void SetDescription(const QString& pattern) { m_description = pattern; }
    void SetSizeCondition(SizeCondition condition) { m_sizeCondition = condition; }
    void SetSizeValue(qint32 value) { m_sizeValue = value; }
    void SetSizeUnit(SizeUnit unit) { m_sizeUnit = unit; }
    void SetDateCondition(DateCondition condition) { m_dateCondition = condition; }
    void SetDateFrom(const QDateTime& from) { m_dateFrom = from; }
    void SetDateTo(const QDateTime& to) { m_dateTo = to; }
    // Image, music, video or other, as MediaKinds tells it from the type text; Any: no
    // criterion.
    void SetKind(MediaKind kind) { m_kind = kind; }
    // Matched against the camera's model and its make; a file is found when either matches.
    void SetCamera(const QString& pattern) { m_camera = pattern; }
    // The date a photo or video was taken, from and to, each bound included and each
    // optional: a null date-time leaves that end open. Milliseconds are dropped, so a bound
    // of 23:59:59.999 takes in 23:59:59.
    void SetTakenFrom(const QDateTime& from) { m_takenFrom = from; }
    void SetTakenTo(const QDateTime& to) { m_takenTo = to; }
    void SetArtist(const QString& pattern) { m_artist = pattern; }
    void SetAlbum(const QString& pattern) { m_album = pattern; }
    void SetTitle(const QString& pattern) { m_title = pattern; }
    // The least rating a file has (-1 rejected, 0 to 5 stars); files without a rating never
    // meet it. None: no criterion.
    void SetRatingAtLeast(std::optional<int> rating) { m_ratingAtLeast = rating; }
    // One of the file's keywords, whole, letter case aside; empty: no criterion.
    void SetKeyword(const QString& keyword) { m_keyword = keyword; }
    // Only files that know where they were taken.
    void SetHasPosition(bool has) { m_hasPosition = has; }
    // Bounds of the play time in seconds, each included and each optional.
    void SetDurationAtLeast(std::optional<double> seconds) { m_durationAtLeast = seconds; }
    void SetDurationAtMost(std::optional<double> seconds) { m_durationAtMost = seconds; }
    // Also read each file's VolumnID, for callers that name the volume.
    void SetWithVolumn(bool with) { m_withVolumn = with; }

    SizeCondition sizeCondition() const { return m_sizeCondition; }
    SizeUnit sizeUnit() const { return m_sizeUnit; }
    DateCondition dateCondition() const { return m_dateCondition; }

    // The statement the criteria give and its parameters, in order. Throws PixloreError
    // (Usage) when the date range is in use and a bound is not a valid date-time, or when a
    // bound of the date taken is neither null nor valid.
    using Statement = SearchStatement;
    Statement buildQuery() const;

    // Runs the query; the caller reads the rows as the engine finds them, in no defined
    // order, with each file's key, folder, name, size, type, info, date and description
    // (and volume, when asked for). The rows must not outlive the connection. Errors of
    // the engine reach the caller as SqlError.
    FileRows Execute();

private:
    // The criteria in the engine's terms; throws as buildQuery does.
    SearchCriteria criteria() const;

    DBConnection& m_connection;
    QString m_fileName;
    QString m_description;
    // A fresh search has no criteria.
    SizeCondition m_sizeCondition = SizeCondition::Any;
    qint32 m_sizeValue = 0;
    SizeUnit m_sizeUnit = SizeUnit::Kilobytes;
    DateCondition m_dateCondition = DateCondition::Any;
    QDateTime m_dateFrom;
    QDateTime m_dateTo;
    MediaKind m_kind = MediaKind::Any;
    QString m_camera;
    QDateTime m_takenFrom;
    QDateTime m_takenTo;
    QString m_artist;
    QString m_album;
    QString m_title;
    std::optional<int> m_ratingAtLeast;
    QString m_keyword;
    bool m_hasPosition = false;
    std::optional<double> m_durationAtLeast;
    std::optional<double> m_durationAtMost;
    bool m_withVolumn = false;
};

// The engine's form of a search text: every "*" becomes the wildcard "%".
QString searchPattern(const QString& text);
