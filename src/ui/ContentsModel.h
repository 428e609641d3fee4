#pragma once

#include <QAbstractTableModel>
#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DBConnection;
class FileIcons;
class FileRows;
class FolderPlaces;

// The rows of the contents list: the folders and files of the selected volume or folder, or
// the files a search found. Rows are read from the catalogue with one query per kind and held
// compactly (a type text is kept once, a date as a number); the texts the view shows are made
// for the rows it paints. A search's rows are fetched in batches as the view scrolls, and
// each says where its file lies (the Location column: volume and folders, one text kept per
// folder).
class ContentsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, DateColumn, TypeColumn, LocationColumn, ColumnCount };

    explicit ContentsModel(FileIcons& icons, QObject* parent = nullptr);
    ~ContentsModel() override;

    // Empties the list.
    void clear();
    // The folders and then the files lying directly in a volume's root (volumnID positive)
    // or in a folder (folderID positive), read whole; ordered by the sort state when a header
    // has been clicked, else by name. Nothing when neither key is positive. May throw
    // SqlError; the rows read so far stay.
    void showContents(DBConnection& connection, qint64 volumnID, qint64 folderID);
    // File rows being read (a search's), with their key, folder, volume, name, size, date and
    // type, in the order they come: the first batch at once, the rest as the view asks for
    // them (all of them before a sort). Their locations are read on `connection` as their
    // batch comes. An error while reading ends the rows there and is shown.
    void showFileRows(DBConnection& connection, FileRows rows);
    // Whether the rows are a search's, which say where each file lies.
    bool showsLocations() const { return m_folderPlaces != nullptr; }

    // A header click: that column becomes the sort column, the direction flips, the whole
    // list is sorted (rows that compare equal keep their order).
    void columnClicked(int column);
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    // False until the first header click: fills show folders, then files, by name.
    bool isSorted() const { return m_sorted; }
    // Whether the rows shown follow the sort state (a search's rows come in the catalogue's
    // order until the next header click).
    bool rowsInSortOrder() const { return m_sorted && m_inSortOrder; }

    bool isFolderRow(int row) const;
    qint64 rowKey(int row) const; // FolderID or FileID
    // Where a search's row lies: its volume and folder (0 in the volume's root); 0 for both
    // on other rows.
    qint64 rowVolumnID(int row) const;
    qint64 rowFolderID(int row) const;
    QString rowName(int row) const;
    // The row texts as shown; Qt::DisplayRole of each column.
    QString text(int row, int column) const;
    // Reads the rest of a search's rows (before a sort, or for a test).
    void fetchAll();

    // The text of the Type column of a folder row; a row is a folder row exactly when its
    // type reads so.
    static const char* const kFolderRowType;
    static constexpr int kBatchRows = 2000;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Row {
        QString name;
        qint64 size = 0;   // bytes; folder rows 0
        qint64 stamp = -1; // yyyymmddhhmmss of the stored date, -1 when it has none
        qint64 key = 0;
        int type = 0;   // index into m_types; 0 is the folder row type
        int place = -1; // index into m_places; -1 when the row says nothing of it
    };
    // A folder, or a volume's root, where found files lie, and its text.
    struct Place {
        qint64 volumnID = 0;
        qint64 folderID = 0;
        QString text;
    };

    void listFolderRows(DBConnection& connection, qint64 volumnID, qint64 folderID,
                        std::vector<Row>& rows);
    void listFileRows(DBConnection& connection, qint64 volumnID, qint64 folderID,
                      std::vector<Row>& rows);
    // Appends up to `limit` of the file rows (all when negative), each with its place when
    // asked (a search's rows); false once they are exhausted.
    bool fillFileRows(FileRows& files, std::vector<Row>& rows, int limit, bool withPlaces);
    int typeIndex(const QString& type);
    int placeIndex(qint64 volumnID, qint64 folderID);
    // The rank of each place in the sorted order of their texts; equal texts share a rank.
    std::vector<int> placeRanks() const;
    void sortRows(std::vector<Row>& rows) const;
    // The rows' new order: entry i is the old index of the row that comes i-th.
    std::vector<int> sortOrder(const std::vector<Row>& rows, int column, bool ascending) const;
    static void applyOrder(std::vector<Row>& rows, const std::vector<int>& order);
    QString typeText(int type) const;
    void resetRows(std::vector<Row> rows);

    FileIcons& m_icons;
    std::vector<Row> m_rows;
    std::unique_ptr<FileRows> m_pending; // a search's rows not fetched yet
    QStringList m_types;
    QHash<QString, int> m_typeIndex;
    std::unique_ptr<FolderPlaces> m_folderPlaces; // a search's: reads the places of its rows
    std::vector<Place> m_places;
    QHash<qint64, int> m_placeIndex; // by FolderID, a volume's root by minus its VolumnID
    QCollator m_collator;
    int m_sortColumn = 0;
    bool m_sortAscending = false;
    bool m_sorted = false;
    bool m_inSortOrder = false;
};
