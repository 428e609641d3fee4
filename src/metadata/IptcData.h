#pragma once

#include "metadata/TagEntry.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TimgData;

// The IPTC-IIM datasets of a JPEG file's APP13 (Photoshop) section, readable and editable
// by dataset name. Keywords and supplemental categories, which may repeat, are kept as one
// entry whose text joins the values with ",".
class TIPTCdata
{
public:
    explicit TIPTCdata(TimgData& owner);

    TimgData& Owner() const { return m_owner; }
    const std::vector<TTagEntry>& Datasets() const { return m_datasets; }

    int IndexOfDataset(const QString& name) const;
    void RemoveDataset(const QString& name);
    // Replaces the text of the dataset of that name (an empty value changes nothing) or adds
    // the dataset from the table; -1 for a name the table does not know.
    int SetDataset(const QString& name, const QString& value);
    // Like SetDataset for a new name; otherwise appends "," and the value.
    int AppendDataset(const QString& name, const QString& value);
    // Never needed by the program; behaves as SetDataset.
    int StoreDataset(const QString& name, const QString& value);
    QString DatasetText(const QString& name, const QString& defaultText = {}) const;
    // Reads the file with the owner and parses its first APP13 section; true when any
    // dataset was found.
    bool ReadFileIptc(const QString& path);

    // Parses the datasets of the IIM block that follows "Photoshop 3.0" in bytes.
    void ParseIim(const QByteArray& bytes);
    int AddDataset(const TTagEntry& entry);

private:
    TTagEntry readDataset(const QByteArray& bytes, int64_t& pos) const;

    TimgData& m_owner;
    std::vector<TTagEntry> m_datasets;
};
