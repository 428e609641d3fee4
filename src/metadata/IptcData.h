#pragma once

#include "metadata/TagEntry.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TimgData;

// The IPTC-IIM datasets of a JPEG file's APP13 (Photoshop) section, readable and editable
// by dataset name.
class TIPTCdata
{
public:
    explicit TIPTCdata(TimgData& owner);

    TimgData& Owner() const { return m_owner; }

    const std::vector<TTagEntry>& Datasets() const { return m_datasets; }

private:
    TimgData& m_owner;
    std::vector<TTagEntry> m_datasets;
};
