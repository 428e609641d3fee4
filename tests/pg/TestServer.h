#pragma once

// Where the throwaway PostgreSQL server of the pg_server fixture listens.

#include <QFile>
#include <QString>

namespace testing_support
{

// The location the fixture wrote, "" when no server runs (its setup was skipped).
inline QString testServerUrl()
{
    QFile file(QStringLiteral(PIXLORE_PG_TEST_DIR "/url"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace testing_support
