/*
 * Picks a container by its first bytes. HEIF and AVIF are known by "ftyp" at offset 4 and a listed
 * brand at offset 8. JPEG XL is known by either its bare codestream start or its signature box.
 */
#include "metadata/ContainerSignatures.h"

bool looksLikeHeif(const QByteArray& head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = head.mid(8, 4);
    for (const char* known :
         {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"}) {
        if (brand == known)
            return true;
    }
    return false;
}

bool looksLikeJxl(const QByteArray& head)
{
    return head.startsWith(QByteArray("\xFF\x0A", 2)) ||
           head.startsWith(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12));
}
