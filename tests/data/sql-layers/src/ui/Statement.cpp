// A front end that writes its own statement: scripts/check-sql-layers.sh must refuse it.
const char* const kNames = "SELECT FileName FROM Files WHERE FolderID = ?";
