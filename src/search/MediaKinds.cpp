/*
 * Maps MIME types to the media kinds and serves, per kind, the sorted type comments that identify
 * it. kindOfMimeName reads a MIME name's top-level part. kindTableFromMimeDatabase groups every
 * non-empty comment under its kind and turns a comment shared by two kinds into Other.
 * typeTextsOfKind loads that table once per process through cachedKindTable, and for Other it
 * answers with the three kinds' texts merged. mediaKindName and mediaKindNamed convert between
 * kinds and their words through the same kKinds table.
 */
#include "search/MediaKinds.h"

#include "search/KindTable.h"

#include <QHash>
#include <QMimeDatabase>

#include <array>

namespace
{

// One row per named kind: its command-line word, and the top-level MIME name that selects it (null
// when no top selects the kind).
struct KindName {
    MediaKind kind;
    const char* name;
    const char* mimeTop; // the MIME names' first part
};

// Any has no row, so mediaKindName gives an empty string for it and mediaKindNamed uses it as the
// not-found result; Other's null top keeps kindOfMimeName from ever matching it.
constexpr std::array<KindName, 4> kKinds{{
    {MediaKind::Image, "image", "image"},
    {MediaKind::Music, "music", "audio"},
    {MediaKind::Video, "video", "video"},
    {MediaKind::Other, "other", nullptr},
}};

MediaKind kindOfMimeName(const QString& name)
{
    // Section 0 is the text before the first '/': "audio/mpeg" gives "audio"; a name with no '/'
    // is compared whole.
    const QString top = name.section(QLatin1Char('/'), 0, 0);
    for (const KindName& entry : kKinds) {
        if (entry.mimeTop && top == QLatin1String(entry.mimeTop))
            return entry.kind;
    }
    // Reached when no top matches, as for "application/pdf".
    return MediaKind::Other;
}

// The table and the three kinds' texts together, sorted, for Other.
struct KindTexts {
    KindTable table;
    QStringList media;
};

KindTexts readKindTexts()
{
    KindTexts texts;
    texts.table = cachedKindTable(kindTableCacheFile(), mimeDatabaseStamp());
    // Each list is sorted only within itself, so the joined list is sorted again.
    texts.media = texts.table.image + texts.table.music + texts.table.video;
    texts.media.sort();
    return texts;
}

} // namespace

KindTable kindTableFromMimeDatabase()
{
    // A comment that types of two kinds share tells neither: it counts as Other.
    QHash<QString, MediaKind> kindOfText;
    // Every comment takes the kind of the first type that has it; a later type of another kind
    // turns it into Other, and it stays Other whatever follows.
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        const QString text = type.comment();
        if (text.isEmpty())
            continue;
        const MediaKind kind = kindOfMimeName(type.name());
        auto it = kindOfText.find(text);
        if (it == kindOfText.end())
            kindOfText.insert(text, kind);
        else if (*it != kind)
            *it = MediaKind::Other;
    }
    KindTable table;
    for (auto it = kindOfText.cbegin(); it != kindOfText.cend(); ++it) {
        // Other comments have no list and are dropped here.
        QStringList* list = it.value() == MediaKind::Image   ? &table.image
                            : it.value() == MediaKind::Music ? &table.music
                            : it.value() == MediaKind::Video ? &table.video
                                                             : nullptr;
        if (list)
            list->append(it.key());
    }
    // QHash iterates in no defined order, so each list is sorted here.
    for (QStringList* list : {&table.image, &table.music, &table.video})
        list->sort();
    return table;
}

QString mediaKindName(MediaKind kind)
{
    for (const KindName& entry : kKinds) {
        if (entry.kind == kind)
            return QLatin1String(entry.name);
    }
    return QString();
}

MediaKind mediaKindNamed(const QString& name)
{
    for (const KindName& entry : kKinds) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.kind;
    }
    return MediaKind::Any;
}

QStringList typeTextsOfKind(MediaKind kind)
{
    // A function-local static is built once, on the first call, even with several threads calling.
    static const KindTexts texts = readKindTexts();
    switch (kind) {
    case MediaKind::Image:
        return texts.table.image;
    case MediaKind::Music:
        return texts.table.music;
    case MediaKind::Video:
        return texts.table.video;
    case MediaKind::Other:
        return texts.media;
    // Any, like any value outside the switch, ends with an empty list.
    case MediaKind::Any:
        break;
    }
    return QStringList();
}
