#pragma once

#include <QByteArray>
#include <QStringView>

struct sqlite3;

// The order in which folder and file names are listed: letter case and accents aside first
// ("apple" < "Äpfel" < "banana" < "Banana2"), then accents ("e" before "é"), then case, so
// that the order is total and repeatable. Names that differ only in case or accents stand
// side by side.
int compareNames(QStringView a, QStringView b);

// The name's order key: bytes whose plain byte order is the order of compareNames, for an
// engine that orders a column by its bytes and cannot call the comparison. The three levels
// of the comparison one after the other, each as the UTF-8 bytes of its characters (whose
// byte order is the characters' order), a zero byte after the first two.
QByteArray nameOrderKey(QStringView name);

// The same order as the collation pixlore_name of a catalogue connection:
//   SELECT ... ORDER BY FolderName COLLATE pixlore_name
// It is never used in the catalogue's schema, so other tools can still read every table.
inline const char* const kNameCollation = "pixlore_name";
void registerNameCollation(sqlite3* db);
