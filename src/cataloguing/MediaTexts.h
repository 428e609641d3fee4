#pragma once

#include <QString>

// Texts shared by the music and video records' information.

// A length in whole seconds, rounded to the nearest: "m:ss" below an hour, "h:mm:ss" from
// one hour on. 3.4 s gives "0:03", 3725 s "1:02:05". Negative lengths read as 0.
QString durationText(double seconds);

// A position as "48.858400 N, 2.294500 E": six decimals and the hemisphere letters.
QString positionText(double latitude, double longitude);
