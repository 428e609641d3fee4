// A store file that replaces a row the embedded engine's way.
const char* const kRecord = "INSERT OR REPLACE INTO VolumeFacts (VolumnID, Version) VALUES (?, ?)";
const char* const kHasTable = "SELECT count(*) FROM sqlite_master WHERE name = 'VolumeFacts'";
const char* const kSizes = "SELECT SUM([Size]) FROM Files";
