// A store file that orders and filters names the embedded engine's way.
const char* const kByName = "SELECT FileID FROM Files ORDER BY FileName COLLATE pixlore_name";
const char* const kOfTypes = "SELECT FileID FROM Files WHERE FileType IN (SELECT value FROM json_each(?))";
