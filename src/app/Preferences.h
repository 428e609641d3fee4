#pragma once

#include <QString>

// Setting keys and defaults, in one place.
namespace PrefKeys
{
inline const char* const kMain = "Main";
inline const char* const kThumbnail = "Thumbnail";
inline const char* const kHtml = "HTML";
inline const char* const kDatabase1 = "Database1";
inline const char* const kLastOpenedFolder = "LastOpenedFolder";
inline const char* const kCreateThumbnail = "CreateThumbnail";
inline const char* const kThumbnailSize = "ThumbnailSize";
inline const char* const kCompressionQuality = "CompressionQuality";
inline const char* const kDefaultFileName = "DefaultFileName";
inline const char* const kFullDigests = "FullDigests";

inline const char* const kDefaultDatabase = "Data/Data.mdb";
constexpr int kDefaultThumbnailSize = 160;
constexpr int kDefaultCompressionQuality = 70;
inline const char* const kDefaultHtmlFileName = "index.htm";
} // namespace PrefKeys

// The program's settings, kept in <home>/Pixlore.ini.
class TPixlorePreferences
{
public:
    QString DatabasePath;
    bool CreateThumbnail = false;
    int ThumbnailSize = 0;
    int CompressionQuality = 0;
    QString DefaultFileName;
    QString LastOpenedFolder;
    // Adding and updating a volume also digests each file's whole content (the volume
    // dialog's "Compute full digests"), so that duplicates are told for certain.
    bool FullDigests = false;

    // The catalogue on a PostgreSQL server that Database1 names (postgresql://...), "" when
    // the catalogue is a file. Set, it is also DatabasePath. Preferences changes it; the
    // new location is opened at the next start.
    QString ServerCatalogue;

    // True when Pixlore.ini names its own catalogue (Main/Database1); then a missing file is
    // an error rather than a first start.
    bool DatabaseFromSettings = false;

    // Reads <homeDir>/Pixlore.ini; a missing file, section or key gives the default.
    // Returns false (every field at its default) when the file is not a text file.
    bool Load(const QString& homeDir);
    // Writes the five keys back, and FullDigests where it is set or the file has it, keeping
    // every other line of the file. Database1 is written only when ServerCatalogue was
    // changed since Load: the new location, or, emptied, no key (the catalogue file). Returns false
    // and fills `error` ("Unable to write to <path>") when the file cannot be written.
    bool Save(const QString& homeDir, QString* error = nullptr) const;

private:
    QString m_serverCatalogueLoaded; // ServerCatalogue as Load read it
};
