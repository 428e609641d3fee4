#include "app/SystemError.h"

#include <cstring>

QString systemErrorText(int error)
{
    char buffer[256] = {};
    // The GNU form returns the text, in the buffer or in a constant string of its own.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}
