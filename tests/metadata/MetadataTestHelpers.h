#pragma once

#include "TestSupport.h"

#include "metadata/ImgData.h"

#include <QStringList>

#include <memory>

// A reader with fixed number and date formats, so texts do not depend on the machine.
inline std::unique_ptr<TimgData> newReader()
{
    auto data = std::make_unique<TimgData>(255);
    data->formatting.decimalPoint = QLatin1Char('.');
    data->formatting.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    return data;
}

inline std::unique_ptr<TimgData> readBytes(const QByteArray& bytes,
                                           const QString& name = QStringLiteral("IMG.JPG"))
{
    auto data = newReader();
    data->ReadImageBytes(bytes, name);
    return data;
}

// "TagName=Text" of every list entry, in list order.
inline QStringList entryList(const TimgData& data)
{
    QStringList list;
    if (data.Exif()) {
        for (const TTagEntry& e : data.Exif()->Entries())
            list << e.TagName + QLatin1Char('=') + e.Text;
    }
    return list;
}
