/*
 * Shows duplicate groups as a two-level tree for a view: each top row is a group, and its children
 * are the group's files. An index's internal id tells the levels apart, 0 for a group and the
 * group's row plus one for a file, so index, parent, groupAt and fileAt all decode the same
 * scheme. The groups are replaced whole through a model reset, and data turns each cell into the
 * group's or the file's text, tool tip, font or alignment.
 */
#include "ui/DuplicatesModel.h"

#include "model/DisplayText.h"

#include <QFont>

namespace
{

// A group row's internal id is 0; a file row's is its group's row + 1.
constexpr quintptr kGroupRow = 0;

QString matchText(const DuplicateGroup& group)
{
    return group.probablyIdentical ? QStringLiteral("probably identical")
                                   : QStringLiteral("identical");
}

QString matchTip(const DuplicateGroup& group)
{
    return group.probablyIdentical
               ? QStringLiteral("Same size and same first and last 64 KB. Update the volumes "
                                "with \"Compute full digests\" to compare the whole files.")
               : QStringLiteral("Same size and same content throughout.");
}

// Numbers line up at the right; the match stands apart from the waste beside it.
QVariant alignment(int column)
{
    // Used for cells and headers alike, so each caption lines up with its column.
    switch (column) {
    case DuplicatesModel::SizeColumn:
    case DuplicatesModel::CopiesColumn:
    case DuplicatesModel::WasteColumn:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case DuplicatesModel::MatchColumn:
        return QVariant(Qt::AlignCenter);
    default:
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace

// 1 gives "1 byte" and 512 gives "512 bytes"; from 1024 the units text takes over.
QString DuplicatesModel::sizeText(qint64 bytes)
{
    // Below a kilobyte in bytes, where "0.0 KB" would hide what is there.
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte")
                          : QStringLiteral("%1 bytes").arg(numberText(double(bytes), 0));
    return fileSizeInUnitsText(bytes);
}

DuplicatesModel::DuplicatesModel(QObject* parent) : QAbstractItemModel(parent) {}

void DuplicatesModel::setGroups(std::vector<DuplicateGroup> groups)
{
    // The reset drops every index into the old groups, whose ids name their rows.
    beginResetModel();
    m_groups = std::move(groups);
    endResetModel();
}

void DuplicatesModel::clear()
{
    setGroups({});
}

qint64 DuplicatesModel::totalWaste() const
{
    qint64 total = 0;
    for (const DuplicateGroup& group : m_groups)
        total += group.waste();
    return total;
}

const DuplicateFile* DuplicatesModel::fileAt(const QModelIndex& index) const
{
    // Example: the third file of group 5 has id 6 and row 2, so it reads m_groups[5].files[2].
    if (!index.isValid() || index.internalId() == kGroupRow)
        return nullptr;
    const DuplicateGroup& group = m_groups[index.internalId() - 1];
    return &group.files[size_t(index.row())];
}

const DuplicateGroup* DuplicatesModel::groupAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // A group row names its group by its row, a file row by its id less one.
    const size_t row =
        index.internalId() == kGroupRow ? size_t(index.row()) : index.internalId() - 1;
    return &m_groups[row];
}

QModelIndex DuplicatesModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return size_t(row) < m_groups.size() ? createIndex(row, column, kGroupRow) : QModelIndex();
    // File rows have no children; only group rows do.
    if (parent.internalId() != kGroupRow)
        return {};
    const DuplicateGroup& group = m_groups[size_t(parent.row())];
    if (size_t(row) >= group.files.size())
        return {};
    // Plus one keeps 0 free for group rows.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex DuplicatesModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupRow)
        return {};
    // The parent group is rebuilt at column 0, where rowCount gives the children.
    return createIndex(int(child.internalId() - 1), 0, kGroupRow);
}

int DuplicatesModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Only column 0 of a group row has children, matching parent.
    if (parent.column() != 0 || parent.internalId() != kGroupRow)
        return 0;
    return int(m_groups[size_t(parent.row())].files.size());
}

int DuplicatesModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QString DuplicatesModel::groupText(const DuplicateGroup& group, int column) const
{
    switch (column) {
    case NameColumn:
        // The first file's name stands for the group; an empty group shows none.
        return group.files.empty() ? QString() : group.files.front().name;
    case SizeColumn:
        return sizeText(group.size);
    case CopiesColumn:
        return numberText(double(group.files.size()), 0);
    case WasteColumn:
        return sizeText(group.waste());
    case MatchColumn:
        return matchText(group);
    default:
        return QString();
    }
}

QString DuplicatesModel::fileText(const DuplicateGroup& group, const DuplicateFile& file,
                                  int column) const
{
    // The size comes from the group, since its files share it; Copies, Waste and Match stay blank
    // on file rows.
    switch (column) {
    case NameColumn:
        return file.name;
    case SizeColumn:
        return sizeText(group.size);
    case LocationColumn:
        return file.location;
    default:
        return QString();
    }
}

QVariant DuplicatesModel::data(const QModelIndex& index, int role) const
{
    const DuplicateGroup* group = groupAt(index);
    if (!group)
        return {};
    const DuplicateFile* file = fileAt(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Screen readers get the same text as the display.
        return file ? fileText(*group, *file, index.column()) : groupText(*group, index.column());
    case Qt::ToolTipRole:
        // The full location on file rows; on group rows the Match column explains the match.
        if (file && index.column() == LocationColumn)
            return file->location;
        if (!file && index.column() == MatchColumn)
            return matchTip(*group);
        return {};
    case Qt::FontRole:
        // Group rows are bold in the default font.
        if (!file) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        return alignment(index.column());
    default:
        return {};
    }
}

QVariant DuplicatesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // Captions in the order of the Column enum; a section outside it gets nothing.
        static const char* const captions[ColumnCount] = {"Name",  "Size",  "Copies",
                                                          "Waste", "Match", "Location"};
        return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section])
                                                     : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return alignment(section);
    return {};
}
