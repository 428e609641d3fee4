/*
 * Parses the IPTC-IIM datasets of an APP13 block into a list of TTagEntry values that can be
 * looked up, changed and added to by dataset name. A fixed table gives each known record and
 * dataset number its name, label and maximum length; numbers the table lacks become "Custom_N"
 * entries. ParseIim scans for the first 0x1C marker of record 2 or 8 after "Photoshop 3.0", then
 * readDataset walks the datasets one after another. Repeatable keywords and supplemental
 * categories are merged into one entry through AppendDataset; every other dataset is added as its
 * own entry, even when its name repeats.
 */
#include "metadata/IptcData.h"

#include "metadata/ByteReader.h"
#include "metadata/ImgData.h"
#include "metadata/TextHelpers.h"

namespace
{

// One known dataset. The name is the lookup key and is compared without case; maxLength is only
// copied into entries, and parsing never shortens a text to it.
struct DatasetRow {
    uint16_t record;
    uint16_t dataset;
    const char* name;
    const char* label;
    int32_t maxLength;
};

// Searched in this order. Record version (2:0) is named SKIP, so it is never stored.
constexpr DatasetRow kDatasets[] = {
    {2, 0, "SKIP", "Record Version", 64},
    {2, 3, "ObjectType", "Object Type Ref", 67},
    {2, 4, "ObjectAttr", "Object Attribute Ref", 67},
    {2, 5, "ObjectName", "Object name", 64},
    {2, 7, "EditStatus", "Edit Status", 64},
    {2, 8, "EditorialUpdate", "Editorial Update", 2},
    {2, 10, "Urgency", "Urgency", 1},
    {2, 12, "SubRef", "Subject Reference", 236},
    {2, 15, "Category", "Category", 3},
    {2, 20, "SuppCategory", "Supplemental category", 32},
    {2, 22, "FixtureID", "Fixture ID", 32},
    {2, 25, "Keywords", "Keywords", 64},
    {2, 26, "ContentLocCode", "Content Location Code", 3},
    {2, 27, "ContentLocName", "Content Location Name", 64},
    {2, 30, "ReleaseDate", "Release Date", 8},
    {2, 35, "ReleaseTime", "Release Time", 11},
    {2, 37, "ExpireDate", "Expiration Date", 8},
    {2, 38, "ExpireTime", "Expiration Time", 11},
    {2, 40, "SpecialInstru", "Special Instructions", 256},
    {2, 42, "ActionAdvised", "Action Advised", 2},
    {2, 45, "RefService", "Reference Service", 10},
    {2, 47, "RefDate", "Reference Date", 8},
    {2, 50, "RefNumber", "Reference Number", 8},
    {2, 55, "DateCreated", "Date created", 8},
    {2, 60, "TimeCreated", "Time created", 11},
    {2, 62, "DigitizeDate", "Digital Creation Date", 8},
    {2, 63, "DigitizeTime", "Digital Creation Time", 11},
    {2, 65, "OriginatingProgram", "Originating Program", 32},
    {2, 70, "ProgramVersion", "Program version", 10},
    {2, 75, "ObjectCycle", "Object Cycle", 1},
    {2, 80, "ByLine", "ByLine", 32},
    {2, 85, "ByLineTitle", "ByLine Title", 32},
    {2, 90, "City", "City", 32},
    {2, 92, "SubLocation", "Sublocation", 32},
    {2, 95, "State", "Province/State", 32},
    {2, 100, "LocationCode", "Country/Primary Location Code", 3},
    {2, 101, "LocationName", "Country/Primary Location Name", 64},
    {2, 103, "TransmissionRef", "Original Transmission Reference", 32},
    {2, 105, "ImageHeadline", "Image headline", 256},
    {2, 110, "ImageCredit", "Image credit", 32},
    {2, 115, "Source", "Source", 32},
    {2, 116, "Copyright", "Copyright Notice", 128},
    {2, 118, "Contact", "Contact", 128},
    {2, 120, "ImageCaption", "Image caption", 2000},
    {2, 122, "ImageCaptionWriter", "Image caption writer", 32},
    {2, 130, "ImageType", "Image type", 2},
    {2, 131, "Orientation", "Image Orientation", 1},
    {2, 135, "LangID", "Language ID", 3},
    {8, 10, "Subfile", "Subfile", 2},
};
static_assert(sizeof kDatasets / sizeof kDatasets[0] == 49, "the dataset table has 49 rows");

// Repeatable datasets: supplemental category and keywords.
bool isRepeatable(uint16_t dataset)
{
    // Only record-2 datasets are merged; ParseIim checks the record itself.
    return dataset == 20 || dataset == 25;
}

// A crafted block cannot make the list longer than this.
constexpr std::size_t kMaxDatasets = 10000;

// Text stays empty; callers fill it in.
TTagEntry entryFromRow(const DatasetRow& row)
{
    TTagEntry entry;
    entry.Record = row.record;
    entry.TagNumber = row.dataset;
    entry.TagName = QLatin1String(row.name);
    entry.Label = QLatin1String(row.label);
    entry.MaxLength = row.maxLength;
    return entry;
}

// Linear search for the first row that matches both numbers; nullptr for any pair not in the
// table, such as 2:200.
const DatasetRow* rowByNumber(uint16_t record, uint16_t dataset)
{
    for (const DatasetRow& row : kDatasets) {
        if (row.record == record && row.dataset == dataset)
            return &row;
    }
    return nullptr;
}

const DatasetRow* rowByName(const QString& name)
{
    for (const DatasetRow& row : kDatasets) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

// Positions are 1-based: byteAt(bytes, 1) is the first byte.
uint8_t byteAt(const QByteArray& bytes, int64_t pos)
{
    return static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(pos - 1)));
}

} // namespace

TIPTCdata::TIPTCdata(TimgData& owner) : m_owner(owner) {}

// The first entry whose name matches without case; -1 when there is none.
int TIPTCdata::IndexOfDataset(const QString& name) const
{
    for (std::size_t i = 0; i < m_datasets.size(); ++i) {
        if (m_datasets[i].TagName.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TIPTCdata::RemoveDataset(const QString& name)
{
    const int index = IndexOfDataset(name);
    // Only the first entry of that name is removed.
    if (index >= 0)
        m_datasets.erase(m_datasets.begin() + index);
}

int TIPTCdata::AddDataset(const TTagEntry& entry)
{
    // TagNumber 0 is refused, which also drops the "Custom_0" entry that the record version (2:0)
    // becomes. The cap makes any further dataset fail with -1.
    if (entry.TagNumber == 0 || m_datasets.size() >= kMaxDatasets)
        return -1;
    m_datasets.push_back(entry);
    return static_cast<int>(m_datasets.size() - 1);
}

int TIPTCdata::SetDataset(const QString& name, const QString& value)
{
    const int index = IndexOfDataset(name);
    if (index >= 0) {
        if (!value.isEmpty())
            m_datasets[index].Text = value;
        return index;
    }
    // A new name is added from the table even when the value is empty.
    const DatasetRow* row = rowByName(name);
    if (!row)
        return -1;
    TTagEntry entry = entryFromRow(*row);
    entry.Text = value;
    return AddDataset(entry);
}

int TIPTCdata::AppendDataset(const QString& name, const QString& value)
{
    const int index = IndexOfDataset(name);
    if (index < 0)
        return SetDataset(name, value);
    if (!value.isEmpty())
        m_datasets[index].Text += QLatin1Char(',') + value;
    return index;
}

int TIPTCdata::StoreDataset(const QString& name, const QString& value)
{
    return SetDataset(name, value);
}

QString TIPTCdata::DatasetText(const QString& name, const QString& defaultText) const
{
    const int index = IndexOfDataset(name);
    return index < 0 ? defaultText : m_datasets[index].Text;
}

bool TIPTCdata::ReadFileIptc(const QString& path)
{
    m_datasets.clear();
    // A read frees the owner's IPTC object, which may be this one: it is held aside during
    // the read and stays the owner's IPTC object afterwards.
    std::unique_ptr<TIPTCdata> self = m_owner.detachIptc(this);
    // The read replaces the owner's sections, so IptcSection refers to this file's APP13 section,
    // or is null when the file has none and the list stays empty.
    m_owner.ReadImageFile(path);
    if (m_owner.IptcSection)
        ParseIim(m_owner.IptcSection->SectionBytes);
    // self is null when this object was not the owner's IPTC object, and then nothing is
    // reattached.
    if (self)
        m_owner.attachIptc(std::move(self));
    return !m_datasets.empty();
}

void TIPTCdata::ParseIim(const QByteArray& bytes)
{
    m_datasets.clear();
    const int64_t length = bytes.size();
    const int64_t p = findBytes(bytes, QByteArray("Photoshop 3.0"));
    // The first record-2 or record-8 marker from there on.
    int64_t i = std::max<int64_t>(p + 13, 1);
    while (i < length &&
           !(byteAt(bytes, i) == 0x1C && (byteAt(bytes, i + 1) == 2 || byteAt(bytes, i + 1) == 8)))
        ++i;
    // pos is set to the record byte that follows the 0x1C marker. For example, with 1C 02 19 00 05
    // "hello" starting at i, readDataset reads Keywords (2:25) with length 5, and moves pos to
    // i+11, the record byte after the next marker at i+10.
    int64_t pos = i + 1;
    // Each round reads one dataset and moves pos past it. The loop stops once pos reaches the last
    // two bytes.
    while (pos < length - 2) {
        const TTagEntry entry = readDataset(bytes, pos);
        // Keywords and supplemental categories are joined into one entry; all other datasets are
        // added one by one.
        if (isRepeatable(entry.TagNumber) && entry.Record == 2)
            AppendDataset(entry.TagName, entry.Text);
        else
            AddDataset(entry);
    }
}

TTagEntry TIPTCdata::readDataset(const QByteArray& bytes, int64_t& pos) const
{
    const uint16_t record = byteAt(bytes, pos);
    const uint16_t dataset = byteAt(bytes, pos + 1);
    // The length is big-endian: the bytes 01 2C give 300.
    const int64_t length = byteAt(bytes, pos + 2) * 256 + byteAt(bytes, pos + 3);
    pos += 4;
    TTagEntry entry;
    if (record == 2 || record == 8) {
        const QString text = ansiToString(boundedCopy(bytes, pos, length));
        const DatasetRow* row = rowByNumber(record, dataset);
        // The record version row is named SKIP, so it falls to the custom branch with TagNumber 0,
        // and AddDataset then refuses it.
        if (row && qstrcmp(row->name, "SKIP") != 0) {
            entry = entryFromRow(*row);
        } else {
            // An unknown pair such as 2:200 becomes "Custom_200" with a maximum length of 64. A
            // record other than 2 or 8 leaves the entry default-built, with its text skipped.
            entry.TagName = entry.Label = QStringLiteral("Custom_%1").arg(dataset);
            entry.TagNumber = dataset;
            entry.Record = record;
            entry.MaxLength = 64;
        }
        entry.Text = text;
    }
    // Also passes over the next dataset's 0x1C marker without looking at it.
    pos += length + 1;
    return entry;
}
