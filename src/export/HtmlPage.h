#pragma once

#include <QByteArray>
#include <QString>

// The pieces of an exported page. Names and info texts are given as the catalogue holds
// them; the pieces escape them for the page and percent-encode them in links. Every piece
// ends with its own line end (CR LF).
namespace HtmlPage
{

// The head: document type, title, style and the title paragraph with the page's name and,
// for a folder page, the up link; then an empty line.
QString head(const QString& name, const QString& upLink);
// The link to the parent's page, placed right after the name in a folder page's title.
QString upLink(const QString& pageFileName);
// The two lines for a subfolder: the folder picture and the link to its page.
// `directory` is the name of the subfolder's directory in the export.
QString subfolderLines(const QString& name, const QString& directory, const QString& pageFileName);
QString fileBlockStart();
// The picture of a file whose thumbnail is `imageFile` in "images/", with `altText` as its
// alternative text; then the spacer line that follows each picture.
QString pictureLine(const QString& imageFile, const QString& altText);
QString pictureSpacer();
QString fileBlockEnd();
QString end();

} // namespace HtmlPage

// One page file, built in memory and written in one piece by finish(). A page abandoned
// by an error (not finished) is still written with what it holds, so an interrupted export
// leaves its pages as far as they got.
class PageWriter
{
public:
    explicit PageWriter(const QString& path);
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    void write(const QString& text);
    // Writes the page; throws ExportError when it cannot be written.
    void finish();

private:
    bool save();

    QString m_path;
    QByteArray m_text;
    bool m_done = false;
};
