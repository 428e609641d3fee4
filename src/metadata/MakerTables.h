#pragma once

#include "metadata/ExifTagTables.h"

// The tag tables of the camera makers whose maker notes the reader decodes. Rows labelled
// "Skip" (in any case) are passed over by the maker-note walk.
TagTable nikonType1Table();
TagTable nikonType23Table();
TagTable olympusTable();
TagTable casioTable();
TagTable fujifilmTable();
TagTable canonTable();
TagTable seikoEpsonTable();
TagTable sanyoTable();
TagTable minoltaTable();

// The last row of the table with this tag, or nullptr (its legend is the one used).
const TagRow* findLastTagRow(const TagTable& table, uint16_t tag);
