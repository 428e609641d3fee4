#include "app/NameOrder.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{

int sign(int n)
{
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

// The keys' order as an engine compares byte strings: unsigned bytes, a prefix first.
int compareKeys(const QByteArray& a, const QByteArray& b)
{
    const int common =
        std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (common != 0)
        return sign(common);
    return sign(int(a.size() > b.size()) - int(a.size() < b.size()));
}

void expectSameOrder(const QStringList& names)
{
    for (const QString& a : names) {
        const QByteArray keyA = nameOrderKey(a);
        for (const QString& b : names) {
            EXPECT_EQ(compareKeys(keyA, nameOrderKey(b)), sign(compareNames(a, b)))
                << "'" << a.toStdString() << "' against '" << b.toStdString() << "'";
        }
    }
}

} // namespace

TEST(NameOrderKeyTest, KeysOrderNamesAsTheComparisonDoesLevelByLevel)
{
    expectSameOrder({
        QString(),
        "a",
        "A",
        "apple",
        "Äpfel",
        "banana",
        "Banana",
        "Banana2",
        "banana10",
        "e",
        "E",
        "é",
        "É",
        QStringLiteral("e\u0301"),
        "ea",
        "éa",
        "eb",
        "straße",
        "strasse",
        "STRASSE",
        "x y",
        "x-y",
        "x_y",
        "x.y",
        "1",
        "10",
        "9",
        "IMG_0001.JPG",
        "img_0001.jpg",
        QStringLiteral("\u00e6"),
        QStringLiteral("\u0391\u03b8\u03ae\u03bd\u03b1"),
        QStringLiteral("\u03b1\u03b8\u03b7\u03bd\u03b1"),
        QStringLiteral("\u65e5\u672c"),
        QString::fromUcs4(U"\U0001D49C"),
        QString::fromUcs4(U"a\U0001F600"),
        QStringLiteral("\uFFFD"),
        QStringLiteral("\uFFFF"),
        QString(QChar(0xD800)) + "a",
        QStringLiteral("\uE080name"),
        QStringLiteral("\u0301"),
    });
}

TEST(NameOrderKeyTest, KeysOfManyMixedNamesSortAsTheComparisonSorts)
{
    // Names built from characters that differ at each level, in every mix.
    const QStringList alphabet = {"a",
                                  "A",
                                  "b",
                                  "B",
                                  "e",
                                  "E",
                                  "é",
                                  "É",
                                  QStringLiteral("\u0301"),
                                  "ß",
                                  "s",
                                  "1",
                                  "-",
                                  " ",
                                  QStringLiteral("\u00c5"),
                                  QString::fromUcs4(U"\U0001D49C"),
                                  QStringLiteral("\uFFFF")};
    QRandomGenerator random(29);
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        QString name;
        const int length = int(random.bounded(6));
        for (int c = 0; c < length; ++c)
            name += alphabet.at(int(random.bounded(alphabet.size())));
        names << name;
    }
    QStringList byComparison = names;
    std::stable_sort(byComparison.begin(), byComparison.end(),
                     [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
    QStringList byKey = names;
    std::stable_sort(byKey.begin(), byKey.end(), [](const QString& a, const QString& b) {
        return compareKeys(nameOrderKey(a), nameOrderKey(b)) < 0;
    });
    EXPECT_EQ(byKey, byComparison);
}
