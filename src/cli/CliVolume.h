#pragma once

#include <QString>

class DBConnection;

// The volume a command argument names: its key when the text is a number that is one,
// otherwise the one volume of that name. 0 with `error` filled when there is none, or when
// several volumes share the name (the key tells them apart).
qint64 resolveVolumeArgument(DBConnection& connection, const QString& argument, QString& error);
