#include "app/ServerLocation.h"

#include "app/DataProvider.h"

#include <QUrl>
#include <QUrlQuery>

namespace
{

[[noreturn]] void refuse(const QString& location, const QString& why)
{
    throw SqlError(
        QStringLiteral("The catalogue location '%1' cannot be used: %2").arg(location, why),
        QString());
}

// Port and connect_timeout both accept only 1 to 65535; e.g. "0", "-5", "70000" or "5s" are
// refused.
int numberOption(const QString& location, const QString& name, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0 || value > 65535)
        refuse(location, QStringLiteral("%1 must be a positive number.").arg(name));
    return value;
}

// Takes the options of the query part into `where`; every other name is refused, a password
// first of all.
void readOptions(const QUrlQuery& query, const QString& location, ServerLocation& where)
{
    // Items are fully decoded, so percent-encoded values reach the fields as plain text. A
    // repeated name overwrites the earlier value, so the last one wins.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items) {
        if (name == QLatin1String("host"))
            where.host = value;
        else if (name == QLatin1String("port"))
            where.port = numberOption(location, name, value);
        else if (name == QLatin1String("sslmode"))
            where.sslMode = value;
        else if (name == QLatin1String("connect_timeout"))
            where.connectTimeout = numberOption(location, name, value);
        else if (name == QLatin1String("password"))
            refuse(location, QStringLiteral("a password must not be part of it; put it in "
                                            "~/.pgpass (or the file PGPASSFILE names)."));
        else
            refuse(location, QStringLiteral("the option '%1' is not supported.").arg(name));
    }
}

// The location as a message may repeat it: without a password, in either of its places.
QString shownLocation(QUrl url)
{
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        url.setQuery(query);
    }
    // RemovePassword strips the password from the user part; the query removal above covers the
    // other place a password can appear.
    return url.toString(QUrl::RemovePassword);
}

} // namespace

bool isServerLocation(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

ServerLocation parseServerLocation(const QString& location)
{
    // StrictMode makes malformed percent-encoding and invalid characters leave the URL invalid.
    const QUrl url(location, QUrl::StrictMode);
    // The message never repeats a password the user put in by mistake.
    if (!url.isValid() || !isServerLocation(location))
        throw SqlError(QStringLiteral("The catalogue location is not of the form "
                                      "postgresql://[user@]host[:port]/database."),
                       QString());
    const QString shown = shownLocation(url);
    if (!url.password().isEmpty())
        refuse(shown, QStringLiteral("a password must not be part of it; put it in ~/.pgpass "
                                     "(or the file PGPASSFILE names)."));
    // A URL without a port gives 0. A host or port option in the query, read afterwards, overrides
    // the value taken from the URL.
    ServerLocation where;
    where.host = url.host();
    where.port = url.port(0);
    where.user = url.userName();
    where.database = url.path().mid(1);
    // The path without its leading slash must be one non-empty segment: /photos passes, while / or
    // /a/b are refused.
    if (where.database.isEmpty() || where.database.contains(QLatin1Char('/')))
        refuse(shown, QStringLiteral("it names no database (postgresql://host/database)."));
    readOptions(QUrlQuery(url), shown, where);
    return where;
}
