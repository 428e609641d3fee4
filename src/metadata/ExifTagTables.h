#pragma once

#include "metadata/TagEntry.h"

#include <cstddef>
#include <cstdint>

// One row of a tag table, kept as constant data. label nullptr means: for the EXIF and GPS
// tables, a label made from the name by the label rule; for the maker tables, the name
// itself. legend and pattern nullptr mean none.
struct TagRow {
    uint16_t tag;
    const char* name;
    const char* label;
    const char* legend;
    const char* pattern;
    Decoder decoder;
};

// A table searched from its first row on.
struct TagTable {
    const TagRow* rows;
    std::size_t count;
};

// The main table's 250 searched rows (IFD0, EXIF, interoperability and thumbnail
// directories) in ascending tag order, and the 31 rows of the GPS table.
TagTable mainTagTable();
TagTable gpsTagTable();

// The first row of the table with this tag, or nullptr.
const TagRow* findTagRow(const TagTable& table, uint16_t tag);

// The label rule of the EXIF and GPS tables: a blank before every capital A-Z that follows
// a character that is not a capital ("ISOSpeedRatings" gives "ISOSpeed Ratings").
QString labelFromName(const QString& name);

// A list entry copied from a row of the EXIF or GPS table (labels by the label rule).
TTagEntry exifEntryFromRow(const TagRow& row);

// A list entry copied from a row of a maker table (labels default to the name).
TTagEntry makerEntryFromRow(const TagRow& row);
