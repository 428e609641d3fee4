// The IPTC datasets of an APP13 section, and their editing by name.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// One dataset is built as a marker byte, the record, the number, a two-byte length with the high
// byte first, then the value. For example, dataset(2, 90, "Oslo") is 5 header bytes plus 4 value
// bytes.
QByteArray dataset(uint8_t record, uint8_t number, const QByteArray& value)
{
    QByteArray out;
    out += char(0x1C);
    out += char(record);
    out += char(number);
    out += char(value.size() >> 8);
    out += char(value.size() & 0xFF);
    return out + value;
}

// An APP13 payload as Photoshop writes it: signature, an 8BIM resource 0x0404, the IIM.
QByteArray photoshopBlock(const QByteArray& iim)
{
    // The payload is a 22-byte header (signature with its NUL, "8BIM", resource id, empty name),
    // then the IIM's size, the IIM and two zero bytes.
    return QByteArray("Photoshop 3.0\0"
                      "8BIM\x04\x04\0\0",
                      22) +
           char(iim.size() >> 8) + char(iim.size() & 0xFF) + QByteArray(2, '\0') + iim +
           QByteArray(2, '\0');
}

// Each dataset is formatted as "record:number name=text", in the order Datasets() holds them.
QStringList datasetList(const TIPTCdata& iptc)
{
    QStringList list;
    for (const TTagEntry& e : iptc.Datasets())
        list << QStringLiteral("%1:%2 %3=%4").arg(e.Record).arg(e.TagNumber).arg(e.TagName, e.Text);
    return list;
}

// A repeated dataset is joined with a comma into its first position, as 2:25 gives "sea,sun".
// Unknown numbers in record 2 or 8 become Custom_<number>. The 2:0 and record 3 datasets do not
// appear.
TEST(IptcTest, ParsesDatasetsJoiningRepeatableOnesAndKeepingUnknownOnesAsCustom)
{
    const QByteArray iim =
        dataset(2, 0, QByteArray("\0\4", 2)) + dataset(2, 5, "Harbour") + dataset(2, 25, "sea") +
        dataset(2, 20, "travel") + dataset(2, 25, "sun") + dataset(2, 200, "private") +
        dataset(8, 10, "01") + dataset(3, 5, "other record") + dataset(2, 20, "summer") +
        dataset(2, 116, "(c) Someone") + dataset(8, 25, "kept");
    TimgData owner;
    TIPTCdata iptc(owner);
    iptc.ParseIim(photoshopBlock(iim));
    EXPECT_EQ(
        datasetList(iptc),
        QStringList({"2:5 ObjectName=Harbour", "2:25 Keywords=sea,sun",
                     "2:20 SuppCategory=travel,summer", "2:200 Custom_200=private",
                     "8:10 Subfile=01", "2:116 Copyright=(c) Someone", "8:25 Custom_25=kept"}));
    // Index 3 is the custom dataset in list order. It gets the same MaxLength of 64 as ObjectName.
    const TTagEntry& custom = iptc.Datasets()[3];
    EXPECT_EQ(custom.Label, QStringLiteral("Custom_200"));
    EXPECT_EQ(custom.MaxLength, 64);
    EXPECT_EQ(iptc.Datasets()[0].Label, QStringLiteral("Object name"));
    EXPECT_EQ(iptc.Datasets()[0].MaxLength, 64);
}

TEST(IptcTest, FindsTheIimWithoutASignatureAndStopsAtTheEnd)
{
    TimgData owner;
    TIPTCdata iptc(owner);
    // No "Photoshop 3.0": the search starts at position 13.
    iptc.ParseIim(QByteArray(14, 'x') + dataset(2, 90, "Oslo"));
    EXPECT_EQ(datasetList(iptc), QStringList({"2:90 City=Oslo"}));
    // A length past the end gives the bytes there are.
    iptc.ParseIim(QByteArray(14, 'x') + dataset(2, 90, "Oslo").left(7));
    EXPECT_EQ(datasetList(iptc), QStringList({"2:90 City=Os"}));
    // Two bytes are too few for a dataset header, and empty input gives nothing. Both reparses
    // leave the list empty.
    iptc.ParseIim(QByteArray("\x1C\x02", 2));
    EXPECT_TRUE(iptc.Datasets().empty());
    iptc.ParseIim({});
    EXPECT_TRUE(iptc.Datasets().empty());
}

TEST(IptcTest, EditsDatasetsByName)
{
    TimgData owner;
    TIPTCdata iptc(owner);
    // Names match in any letter case. SetDataset returns 0 and stores the table's spelling,
    // "City".
    EXPECT_EQ(iptc.SetDataset(QStringLiteral("city"), QStringLiteral("Oslo")), 0);
    EXPECT_EQ(iptc.Datasets()[0].TagName, QStringLiteral("City"));
    // An empty value leaves the stored text as it was, so the city still reads "Oslo".
    EXPECT_EQ(iptc.SetDataset(QStringLiteral("City"), QString()), 0);
    EXPECT_EQ(iptc.DatasetText(QStringLiteral("CITY")), QStringLiteral("Oslo"));
    EXPECT_EQ(iptc.SetDataset(QStringLiteral("City"), QStringLiteral("Bergen")), 0);
    // Both an unknown name and "SKIP" give -1, and nothing is added.
    EXPECT_EQ(iptc.SetDataset(QStringLiteral("NoSuchName"), QStringLiteral("x")), -1);
    EXPECT_EQ(iptc.SetDataset(QStringLiteral("SKIP"), QStringLiteral("x")), -1);
    // AppendDataset returns 1 and joins values with a comma. Appending an empty value leaves "a,b"
    // as it was.
    EXPECT_EQ(iptc.AppendDataset(QStringLiteral("Keywords"), QStringLiteral("a")), 1);
    EXPECT_EQ(iptc.AppendDataset(QStringLiteral("Keywords"), QStringLiteral("b")), 1);
    EXPECT_EQ(iptc.AppendDataset(QStringLiteral("Keywords"), QString()), 1);
    // StoreDataset returns 2 here, and the new dataset goes to the end of the list.
    EXPECT_EQ(iptc.StoreDataset(QStringLiteral("Source"), QStringLiteral("me")), 2);
    EXPECT_EQ(datasetList(iptc),
              QStringList({"2:90 City=Bergen", "2:25 Keywords=a,b", "2:115 Source=me"}));
    // Removal matches in any letter case. The second call finds nothing left to remove and changes
    // nothing.
    iptc.RemoveDataset(QStringLiteral("keywords"));
    iptc.RemoveDataset(QStringLiteral("Keywords"));
    EXPECT_EQ(datasetList(iptc), QStringList({"2:90 City=Bergen", "2:115 Source=me"}));
    // When the name is absent, DatasetText returns the given default instead.
    EXPECT_EQ(iptc.DatasetText(QStringLiteral("Keywords"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST(IptcTest, ReadFileIptcReadsTheFirstApp13SectionThroughItsOwner)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("iptc.jpg"));
    testing_support::writeFile(
        path, jpegFile({jpegSection(0xED, photoshopBlock(dataset(2, 25, "sea"))),
                        jpegSection(0xED, photoshopBlock(dataset(2, 25, "not read")))}));
    TimgData owner;
    ASSERT_TRUE(owner.ReadImageFile(path));
    ASSERT_NE(owner.Iptc(), nullptr);
    // Called on the owner's own IPTC object, which the read replaces: it stays usable.
    TIPTCdata* iptc = owner.Iptc();
    EXPECT_TRUE(iptc->ReadFileIptc(path));
    EXPECT_EQ(owner.Iptc(), iptc);
    EXPECT_EQ(datasetList(*iptc), QStringList({"2:25 Keywords=sea"}));

    // A second object sharing the same owner reads the file too. A failed read of a missing file
    // returns false and leaves it with no datasets.
    TIPTCdata separate(owner);
    EXPECT_TRUE(separate.ReadFileIptc(path));
    EXPECT_FALSE(separate.ReadFileIptc(dir.filePath(QStringLiteral("missing.jpg"))));
    EXPECT_TRUE(separate.Datasets().empty());
}

} // namespace
