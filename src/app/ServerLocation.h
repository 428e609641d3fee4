#pragma once

#include <QString>

// Where a catalogue kept on a PostgreSQL server is, as the user names it:
//   postgresql://[user@]host[:port]/database
//   postgresql://[user@]/database?host=/run/postgresql[&port=5432]   (a local socket folder)
// with sslmode and connect_timeout as the only other options. A password never appears in it:
// the client library reads it from ~/.pgpass (or the file PGPASSFILE names), so the settings
// and the command lines that hold the location hold no secret.
struct ServerLocation {
    QString host;     // a host name or a socket folder; "" for the client library's default
    int port = 0;     // 0 for the default port
    QString user;     // "" for the login name
    QString database; // never empty
    QString sslMode;
    int connectTimeout = 0; // seconds; 0 for the default
};

// Whether the location names a server (postgresql:// or postgres://), not a catalogue file.
bool isServerLocation(const QString& location);

// The parts of a server location. Throws SqlError, whose message names the location, when it
// is malformed, holds a password or names an option this program does not pass on.
ServerLocation parseServerLocation(const QString& location);
