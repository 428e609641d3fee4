#include "ui/WindowLayout.h"

#include "app/IniFile.h"

#include <QStringList>

#include <utility>

namespace
{

const char* const kSection = "Window";
const char* const kColumnWidths = "ColumnWidths";
const char* const kPaneSizes = "PaneSizes";
const char* const kFrameSizes = "FrameSizes";
constexpr int kLargestSize = 100000;

// "230,120,150" to sizes; anything that is not a list of positive sizes gives none.
QList<int> sizesFrom(const QString& text)
{
    QList<int> sizes;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int size = part.trimmed().toInt(&ok);
        if (!ok || size <= 0 || size > kLargestSize)
            return {};
        sizes << size;
    }
    return sizes;
}

QString sizesText(const QList<int>& sizes)
{
    QStringList parts;
    for (int size : sizes)
        parts << QString::number(size);
    return parts.join(QLatin1Char(','));
}

} // namespace

WindowLayout WindowLayout::load(const QString& iniPath)
{
    const IniFile ini = IniFile::load(iniPath);
    const QString section = QLatin1String(kSection);
    WindowLayout layout;
    layout.columnWidths = sizesFrom(ini.value(section, QLatin1String(kColumnWidths)));
    layout.paneSizes = sizesFrom(ini.value(section, QLatin1String(kPaneSizes)));
    layout.frameSizes = sizesFrom(ini.value(section, QLatin1String(kFrameSizes)));
    return layout;
}

bool WindowLayout::save(const QString& iniPath) const
{
    IniFile ini = IniFile::load(iniPath);
    if (ini.isMalformed())
        return false;
    const std::pair<const char*, const QList<int>*> entries[] = {
        {kColumnWidths, &columnWidths}, {kPaneSizes, &paneSizes}, {kFrameSizes, &frameSizes}};
    for (const auto& [key, sizes] : entries) {
        if (!sizes->isEmpty())
            ini.setValue(QLatin1String(kSection), QLatin1String(key), sizesText(*sizes));
    }
    return ini.save(iniPath);
}
