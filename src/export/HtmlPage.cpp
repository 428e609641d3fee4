/*
 * Builds the pieces of an export page from fixed HTML fragments with CR LF line ends, escaping
 * names with htmlText and encoding link parts with urlElement. PageWriter collects a page as UTF-8
 * in memory from write() calls: head, subfolder lines, file block, then end. finish() saves it in
 * one piece. The destructor saves a page that was never finished, so a page abandoned by an
 * exception still reaches the disk with what it holds.
 */
#include "export/HtmlPage.h"

#include "export/ExportNames.h"
#include "export/Manage_HTMLExport.h"

#include <QFile>

namespace
{

const char* const kLineEnd = "\r\n";
const char* const kHeadStart =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
    "<html>\r\n"
    "<head><title>";
const char* const kHeadMiddle =
    "</title></head>\r\n"
    "<style><!--\r\n"
    ".title{font-size: 24pt; color:maroon; font-weight:bold; font-family: arial,sans-serif}\r\n"
    "//-->\r\n"
    "</style>\r\n"
    "<body>\r\n"
    "<p class=\"title\">";
const char* const kHeadEnd = "</p>\r\n\r\n";
const char* const kUpLinkStart = "&nbsp;&nbsp;<a href=\"../";
const char* const kUpLinkEnd =
    "\"><img src=\"Up.jpg\" border=\"0\" align=\"absmiddle\" alt=\"Up\"></a>";
const char* const kFolderPicture =
    "<img src=\"Folder.jpg\" border=\"0\" align=\"absmiddle\" alt=\"Click to open\">\r\n";
const char* const kPictureStart = "<img src=\"images/";
const char* const kPictureMiddle = "\" border=\"0\" align=\"absmiddle\" alt=\"";
const char* const kPictureEnd = "\"></td>\r\n";
const char* const kPictureSpacer = "&nbsp;\r\n";
const char* const kBlockStart = "<p>\r\n";
const char* const kBlockEnd = "</p>\r\n";
const char* const kEnd = "</body>\r\n</html>\r\n";

} // namespace

namespace HtmlPage
{

QString head(const QString& name, const QString& upLink)
{
    const QString title = htmlText(name);
    // The title is escaped once and used for both the window title and the title paragraph. upLink
    // goes in unescaped because it is already markup.
    return QLatin1String(kHeadStart) + title + QLatin1String(kHeadMiddle) + title + upLink +
           QLatin1String(kHeadEnd);
}

QString upLink(const QString& pageFileName)
{
    // The link leads to the page of the same file name in the parent directory.
    return QLatin1String(kUpLinkStart) + urlElement(pageFileName) + QLatin1String(kUpLinkEnd);
}

QString subfolderLines(const QString& name, const QString& directory, const QString& pageFileName)
{
    // Directory and page name are encoded separately, so the slash between them stays a path
    // separator.
    return QLatin1String(kFolderPicture) + QStringLiteral("<a href=\"") + urlElement(directory) +
           QLatin1Char('/') + urlElement(pageFileName) + QStringLiteral("\">") + htmlText(name) +
           QStringLiteral("</a>&nbsp;") + QLatin1String(kLineEnd);
}

QString fileBlockStart()
{
    return QLatin1String(kBlockStart);
}

QString pictureLine(const QString& imageFile, const QString& altText)
{
    return QLatin1String(kPictureStart) + urlElement(imageFile) + QLatin1String(kPictureMiddle) +
           htmlText(altText) + QLatin1String(kPictureEnd);
}

QString pictureSpacer()
{
    return QLatin1String(kPictureSpacer);
}

QString fileBlockEnd()
{
    return QLatin1String(kBlockEnd);
}

QString end()
{
    return QLatin1String(kEnd);
}

} // namespace HtmlPage

PageWriter::PageWriter(const QString& path) : m_path(path) {}

PageWriter::~PageWriter()
{
    if (!m_done)
        save(); // an error is already on its way; this page stays as far as it got
}

void PageWriter::write(const QString& text)
{
    m_text += text.toUtf8();
}

bool PageWriter::save()
{
    // m_done is set before writing, so the destructor does not retry a save that failed in
    // finish().
    m_done = true;
    QFile file(m_path);
    // An existing file is truncated. The save fails when opening, writing every byte or flushing
    // fails.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(m_text) == m_text.size() && file.flush();
}

void PageWriter::finish()
{
    // Once saved, whether it succeeded or not, a page is not written again.
    if (m_done)
        return;
    if (!save())
        throw ExportError(QStringLiteral("Cannot write the page %1.").arg(m_path));
}
