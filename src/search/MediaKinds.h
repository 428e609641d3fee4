#pragma once

#include <QString>
#include <QStringList>

// What a file is, as the search tells it from the file's stored type text.
enum class MediaKind { Any, Image, Music, Video, Other };

// The kind's word as the command line takes it ("image", "music", "video", "other"); none
// for Any.
QString mediaKindName(MediaKind kind);
// The kind a word names, letter case aside; Any when it names none.
MediaKind mediaKindNamed(const QString& name);

// The stored type texts that make a file an image, music or a video. The type text of a
// file is the comment the MIME database gives the file's type (Manage_Utilities), so the
// rule follows the MIME names: a text is an image's when a type under "image/" has it as
// its comment, music's under "audio/", a video's under "video/", and no type under another
// top-level name has the same comment (a "Media playlist" is both audio/ and application/,
// and is none of the three). Every other text, and a file without one, is Other. The texts
// are the comments in the program's language, as the scan stored them.
//
// For Other the list is every text of the three kinds, which an Other file's text is not.
// Empty for Any. Computed once in a process, and kept between runs in the user's cache folder
// for as long as the MIME database and the languages stay the same (KindTable.h); safe to
// call from any thread.
QStringList typeTextsOfKind(MediaKind kind);
