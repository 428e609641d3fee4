#include "app/Preferences.h"

#include "app/IniFile.h"
#include "app/Manage_Utilities.h"
#include "app/PixloreError.h"
#include "app/ServerLocation.h"

#include <QDir>

using namespace PrefKeys;

namespace
{

QString iniPath(const QString& homeDir)
{
    return IncludeTrailingBackslash(homeDir) + QStringLiteral("Pixlore.ini");
}

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

bool TPixlorePreferences::Load(const QString& homeDir)
{
    const IniFile ini = IniFile::load(iniPath(homeDir));
    const QString home = IncludeTrailingBackslash(homeDir);

    // The catalogue's path is always taken below the home, even when written absolute;
    // a value written with backslashes is read with slashes.
    DatabaseFromSettings = ini.contains(latin(kMain), latin(kDatabase1));
    QString database = ini.value(latin(kMain), latin(kDatabase1), latin(kDefaultDatabase));
    // A server location is taken as it is; opening it checks it (and refuses a password).
    ServerCatalogue = isServerLocation(database) ? database : QString();
    m_serverCatalogueLoaded = ServerCatalogue;
    if (!ServerCatalogue.isEmpty()) {
        DatabasePath = ServerCatalogue;
    } else {
        database.replace(QLatin1Char('\\'), QLatin1Char('/'));
        DatabasePath = QDir::cleanPath(home + database);
    }

    LastOpenedFolder = ini.value(latin(kMain), latin(kLastOpenedFolder), home);
    FullDigests = parseIniInteger(ini.value(latin(kMain), latin(kFullDigests)), 0) != 0;
    CreateThumbnail =
        parseIniInteger(ini.value(latin(kThumbnail), latin(kCreateThumbnail)), 0) != 0;
    ThumbnailSize =
        parseIniInteger(ini.value(latin(kThumbnail), latin(kThumbnailSize)), kDefaultThumbnailSize);
    CompressionQuality = parseIniInteger(ini.value(latin(kThumbnail), latin(kCompressionQuality)),
                                         kDefaultCompressionQuality);
    DefaultFileName = ini.value(latin(kHtml), latin(kDefaultFileName), latin(kDefaultHtmlFileName));
    return !ini.isMalformed();
}

bool TPixlorePreferences::Save(const QString& homeDir, QString* error) const
{
    const QString path = iniPath(homeDir);
    if (!ServerCatalogue.isEmpty() && ServerCatalogue != m_serverCatalogueLoaded) {
        // A location with a password in it is never written to the settings.
        try {
            parseServerLocation(ServerCatalogue);
        } catch (const PixloreError& e) {
            if (error)
                *error = e.message();
            return false;
        }
    }
    IniFile ini = IniFile::load(path);
    if (ini.isMalformed()) {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(path);
        return false;
    }
    ini.setValue(latin(kMain), latin(kLastOpenedFolder), LastOpenedFolder);
    // A file that never had the option keeps its five keys alone while it is off.
    if (FullDigests || ini.contains(latin(kMain), latin(kFullDigests)))
        ini.setValue(latin(kMain), latin(kFullDigests),
                     FullDigests ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(latin(kThumbnail), latin(kCreateThumbnail),
                 CreateThumbnail ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(latin(kThumbnail), latin(kThumbnailSize), QString::number(ThumbnailSize));
    ini.setValue(latin(kThumbnail), latin(kCompressionQuality),
                 QString::number(CompressionQuality));
    ini.setValue(latin(kHtml), latin(kDefaultFileName), DefaultFileName);
    if (ServerCatalogue != m_serverCatalogueLoaded) {
        if (ServerCatalogue.isEmpty())
            ini.remove(latin(kMain), latin(kDatabase1));
        else
            ini.setValue(latin(kMain), latin(kDatabase1), ServerCatalogue);
    }
    return ini.save(path, error);
}
