// The media tests' builders of small JPEG, GIF, TIFF and ASF files, compiled into this
// suite too rather than copied.
#include "../media/MediaFixtures.cpp"
