/*
 * Caps libjpeg's working memory through the JPEGMEM environment variable.
 */
#include "pictures/picture_limits.h"

#include <QByteArray>

namespace korvan::pictures {

void limitJpegWorkingMemory()
{
    // Without the M, libjpeg would count in thousands of bytes.
    qputenv("JPEGMEM", QByteArray::number(kJpegWorkingMegabytes) + 'M');
}

} // namespace korvan::pictures
