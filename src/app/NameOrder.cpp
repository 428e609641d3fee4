#include "app/NameOrder.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace
{

// Per character of the Basic Multilingual Plane: its letter with accents and case taken
// away (0 for a combining mark, which then counts only from the second level on), and its
// case-folded form.
struct Folding {
    std::vector<char16_t> primary;
    std::vector<char16_t> folded;

    Folding() : primary(0x10000), folded(0x10000)
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            const QChar ch{char16_t(c)};
            folded[c] = QChar::toCaseFolded(char16_t(c));
            char16_t base = char16_t(c);
            if (ch.decompositionTag() == QChar::Canonical) {
                const QString parts = ch.decomposition();
                if (!parts.isEmpty() && !parts.at(0).isSurrogate())
                    base = parts.at(0).unicode();
            }
            const QChar::Category category = QChar(base).category();
            primary[c] = category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
                             ? 0
                             : QChar::toCaseFolded(base);
        }
    }
};

const Folding& folding()
{
    static const Folding table;
    return table;
}

char32_t primaryOf(char32_t c)
{
    return c < 0x10000 ? folding().primary[c] : c;
}

char32_t foldedOf(char32_t c)
{
    return c < 0x10000 ? folding().folded[c] : QChar::toCaseFolded(c);
}

// Code points of a UTF-8 text; a byte that starts no valid sequence stands for itself
// above the Unicode range, so that such names still order repeatably.
struct Utf8Reader {
    const unsigned char* p;
    const unsigned char* end;
    bool atEnd() const { return p >= end; }
    char32_t next()
    {
        const unsigned char c = *p++;
        if (c < 0x80)
            return c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        if (extra < 0 || end - p < extra)
            return 0x110000 + c;
        char32_t value = c & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return 0x110000 + c;
            value = (value << 6) | (p[i] & 0x3F);
        }
        p += extra;
        return value;
    }
};

struct Utf16Reader {
    const QChar* p;
    const QChar* end;
    bool atEnd() const { return p >= end; }
    char32_t next()
    {
        const QChar c = *p++;
        if (c.isHighSurrogate() && p < end && p->isLowSurrogate())
            return QChar::surrogateToUcs4(c, *p++);
        return c.unicode();
    }
};

// Compares the next characters at one level, skipping those the level ignores.
template <typename Reader, typename Key> int compareLevel(Reader a, Reader b, Key key)
{
    for (;;) {
        char32_t ka = 0, kb = 0;
        while (ka == 0 && !a.atEnd())
            ka = key(a.next());
        while (kb == 0 && !b.atEnd())
            kb = key(b.next());
        if (ka != kb)
            return ka < kb ? -1 : 1;
        if (ka == 0)
            return 0; // both at their end
    }
}

template <typename Reader> int compareAllLevels(const Reader& a, const Reader& b)
{
    if (const int primary = compareLevel(a, b, primaryOf))
        return primary;
    if (const int secondary = compareLevel(a, b, foldedOf))
        return secondary;
    return compareLevel(a, b, [](char32_t c) { return c + 1; });
}

// A character as UTF-8, extended past the Unicode range in the same pattern (a byte that is
// not UTF-8 stands above it), so that the bytes keep the characters' order.
void appendOrderedUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One level's characters, skipping those the level ignores, as compareLevel reads them.
template <typename Key> void appendLevel(QByteArray& out, QStringView name, Key key)
{
    Utf16Reader reader{name.data(), name.data() + name.size()};
    while (!reader.atEnd()) {
        if (const char32_t k = key(reader.next()))
            appendOrderedUtf8(out, k);
    }
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

int compareUtf8(const char* a, int na, const char* b, int nb)
{
    // Most names are ASCII: compared at once, letter case aside, then as they stand.
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        const unsigned char ca = (unsigned char)a[i], cb = (unsigned char)b[i];
        if (ca >= 0x80 || cb >= 0x80)
            return compareAllLevels(
                Utf8Reader{(const unsigned char*)a, (const unsigned char*)a + na},
                Utf8Reader{(const unsigned char*)b, (const unsigned char*)b + nb});
        const char la = asciiLower(char(ca)), lb = asciiLower(char(cb));
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    for (int i = n; i < na; ++i) {
        if ((unsigned char)a[i] >= 0x80)
            return compareAllLevels(
                Utf8Reader{(const unsigned char*)a, (const unsigned char*)a + na},
                Utf8Reader{(const unsigned char*)b, (const unsigned char*)b + nb});
    }
    for (int i = n; i < nb; ++i) {
        if ((unsigned char)b[i] >= 0x80)
            return compareAllLevels(
                Utf8Reader{(const unsigned char*)a, (const unsigned char*)a + na},
                Utf8Reader{(const unsigned char*)b, (const unsigned char*)b + nb});
    }
    if (na != nb)
        return na < nb ? -1 : 1;
    const int binary = std::memcmp(a, b, size_t(n));
    return binary < 0 ? -1 : binary > 0 ? 1 : 0;
}

int collate(void*, int na, const void* a, int nb, const void* b)
{
    return compareUtf8(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

} // namespace

int compareNames(QStringView a, QStringView b)
{
    return compareAllLevels(Utf16Reader{a.data(), a.data() + a.size()},
                            Utf16Reader{b.data(), b.data() + b.size()});
}

QByteArray nameOrderKey(QStringView name)
{
    // Every level's characters are above zero, so a level that ends first (its zero byte)
    // orders first, as the comparison's end of a level does.
    QByteArray key;
    key.reserve(name.size() * 3 + 2);
    appendLevel(key, name, primaryOf);
    key += '\0';
    appendLevel(key, name, foldedOf);
    key += '\0';
    appendLevel(key, name, [](char32_t c) { return c + 1; });
    return key;
}

void registerNameCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, kNameCollation, SQLITE_UTF8, nullptr, collate, nullptr);
}
