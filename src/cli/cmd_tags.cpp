// pixlore-cli tags FILE: the image's whole tag list, one "TagName<TAB>Label<TAB>Text" line
// per entry.
#include "cli/CliCommand.h"
#include "cli/OutputText.h"
#include "metadata/ImgData.h"
#include "metadata/SourceFile.h"

#include <QFileInfo>
#include <QTextStream>

namespace
{

// Texts may hold line breaks (the Canon decoders write several lines), tabs and control
// codes; they are shown escaped so that every entry stays on one line of three columns.
void printEntry(QTextStream& out, const QString& prefix, const TTagEntry& entry)
{
    out << prefix << oneLineText(entry.TagName) << '\t' << oneLineText(entry.Label) << '\t'
        << oneLineText(entry.Text) << '\n';
}

// The EXIF list in reading order (maker-note entries marked by the prefix "MakerNote."
// where the walk met them), then the IPTC datasets with the prefix "IPTC.".
void printTagList(QTextStream& out, TimgData& data)
{
    if (data.Exif()) {
        for (const TTagEntry& entry : data.Exif()->Entries())
            printEntry(out, entry.Origin == 1 ? QStringLiteral("MakerNote.") : QString(), entry);
    }
    if (data.Iptc() && data.IptcSection) {
        data.Iptc()->ParseIim(data.IptcSection->SectionBytes);
        for (const TTagEntry& entry : data.Iptc()->Datasets())
            printEntry(out, QStringLiteral("IPTC."), entry);
    }
}

int runTags(CliContext& ctx)
{
    if (ctx.args.size() != 1)
        return cliUsageError(ctx, QStringLiteral("tags"), QStringLiteral("tags takes one FILE"));
    const QString path = ctx.args.at(0);
    if (pathKindOf(path) != PathKind::File)
        return cliFileFailure(ctx, fileNameText(path) + QStringLiteral(": no such file"));
    TimgData data;
    data.ReadImageFile(path);
    printTagList(ctx.out, data);
    return CliOk;
}

} // namespace

PIXLORE_CLI_COMMAND(QStringLiteral("tags"),
                    QStringLiteral("tags FILE                 the image's full tag list: EXIF, "
                                   "GPS, maker-note and IPTC entries"),
                    65, false, runTags);
