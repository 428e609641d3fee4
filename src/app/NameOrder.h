#pragma once

#include <QStringView>

struct sqlite3;

// The order in which folder and file names are listed: letter case and accents aside first
// ("apple" < "Äpfel" < "banana" < "Banana2"), then accents ("e" before "é"), then case, so
// that the order is total and repeatable. Names that differ only in case or accents stand
// side by side.
int compareNames(QStringView a, QStringView b);

// The same order as the collation pixlore_name of a catalogue connection:
//   SELECT ... ORDER BY FolderName COLLATE pixlore_name
// It is never used in the catalogue's schema, so other tools can still read every table.
inline const char* const kNameCollation = "pixlore_name";
void registerNameCollation(sqlite3* db);
