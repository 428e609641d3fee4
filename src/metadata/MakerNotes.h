#pragma once

#include <cstdint>

class TImageInfo;

// Decodes the maker note (EXIF tag 0x927C) of eight camera makes, chosen from a table by the
// first five letters of the Make text, into the image's tag list (entries with Origin 1).
// Made for one MakerNote entry and dropped right after.
class TmsInfo
{
public:
    TmsInfo(bool fromTiff, TImageInfo& image);

    // True when the make was recognised and its directory walked. An error inside the walk
    // ends only the walk and is reported in the reader's status text.
    bool DecodeMakerNote();

private:
    bool FromTiff;
    TImageInfo& Image;
    int64_t MakerBase;
};
