#pragma once

#include "model/DigestStore.h"

#include <QAbstractItemModel>

#include <vector>

// The groups of duplicate files the Find Duplicates window lists, largest waste first: one
// row per group (its size, number of copies, the space the extra copies take, and whether
// it is only probably identical) with a row per file beneath it (name, size, location).
// The groups are held as the store gave them; texts are made for the rows the view paints.
class DuplicatesModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        SizeColumn,
        CopiesColumn,
        WasteColumn,
        MatchColumn,
        LocationColumn,
        ColumnCount
    };

    explicit DuplicatesModel(QObject* parent = nullptr);

    void setGroups(std::vector<DuplicateGroup> groups);
    void clear();
    const std::vector<DuplicateGroup>& groups() const { return m_groups; }
    // The space all the groups' extra copies take.
    qint64 totalWaste() const;

    // The file of a file row; none for a group row or an invalid index.
    const DuplicateFile* fileAt(const QModelIndex& index) const;
    // The group of a group row or of a file row beneath it.
    const DuplicateGroup* groupAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A size as this window writes it: bytes below a kilobyte, else as the file dialog does.
    static QString sizeText(qint64 bytes);

private:
    QString groupText(const DuplicateGroup& group, int column) const;
    QString fileText(const DuplicateGroup& group, const DuplicateFile& file, int column) const;

    std::vector<DuplicateGroup> m_groups;
};
