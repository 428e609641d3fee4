/*
 * Table model for the contents list: one row per subfolder or file, with name, size, date, type
 * and location columns. showContents reads a folder's rows in one pass. Search results come
 * through showFileRows and are read kBatchRows at a time as the view calls fetchMore. Type and
 * location texts are interned in m_types and m_places, and rows hold indexes into them; type 0 is
 * reserved for folder rows. sortOrder computes a permutation and applyOrder carries it out, both
 * for fresh fills and when a header is clicked.
 */
#include "ui/ContentsModel.h"

#include "app/DataProvider.h"
#include "app/LocaleText.h"
#include "app/Messages.h"
#include "model/CatalogueStore.h"
#include "model/FolderPlaces.h"
#include "search/ListTexts.h"
#include "ui/Icons.h"

#include <algorithm>
#include <numeric>

// The Type text of folder rows; the constructor gives it type index 0.
const char* const ContentsModel::kFolderRowType = "File Folder";

namespace
{

// Indexed by the column enum, so its order must follow the column numbers.
const char* const kCaptions[ContentsModel::ColumnCount] = {"Name", "Size", "Date Modified", "Type",
                                                           "Location"};

// A three-way comparison that uses only <: -1, 0 or 1. It is used for sizes, dates and ranks.
template <typename T> int compareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

ContentsModel::ContentsModel(FileIcons& icons, QObject* parent)
    : QAbstractTableModel(parent), m_icons(icons)
{
    // Names compare as a person reads them: letter case and accents aside ("apple",
    // "Ärger", "Banana"), in the user's language. The C locale's collation is the plain
    // order of code points, which puts "Banana" before "apple" and "Ärger" after "zebra":
    // there the common order of the Latin script stands in.
    const QLocale locale = displayLocale();
    m_collator = QCollator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The folder type is interned first, so it gets index 0, which isFolderRow, text and sortOrder
    // take to mean a folder row.
    m_types << QLatin1String(kFolderRowType);
    m_typeIndex.insert(m_types.front(), 0);
}

ContentsModel::~ContentsModel() = default;

void ContentsModel::clear()
{
    resetRows({});
}

void ContentsModel::resetRows(std::vector<Row> rows)
{
    beginResetModel();
    // A read still pending from an earlier search is dropped, so none of its rows can be appended
    // after the reset. m_types is kept, so type indexes stay valid.
    m_pending.reset();
    m_folderPlaces.reset();
    m_places.clear();
    m_placeIndex.clear();
    m_rows = std::move(rows);
    m_rows.shrink_to_fit();
    endResetModel();
}

// Interns a type text: a new text is appended and gets the next index. For example, the first
// "JPEG image" after the folder type gets 1.
int ContentsModel::typeIndex(const QString& type)
{
    auto found = m_typeIndex.constFind(type);
    if (found != m_typeIndex.constEnd())
        return *found;
    const int index = int(m_types.size());
    m_types << type;
    m_typeIndex.insert(type, index);
    return index;
}

int ContentsModel::placeIndex(qint64 volumnID, qint64 folderID)
{
    // The key is the folder id, or the negated volume id for a volume's root, so root files of
    // volume 3 share the key -3 and never collide with a folder id.
    const qint64 key = folderID > 0 ? folderID : -volumnID;
    auto found = m_placeIndex.constFind(key);
    if (found != m_placeIndex.constEnd())
        return *found;
    Place place;
    place.volumnID = volumnID;
    // A root is stored with folder id 0.
    place.folderID = std::max<qint64>(folderID, 0);
    // m_folderPlaces exists only after showFileRows; places are resolved only when fillFileRows is
    // called with withPlaces, which only fetchMore does.
    place.text = m_folderPlaces->placeText(volumnID, place.folderID);
    const int index = int(m_places.size());
    m_places.push_back(std::move(place));
    m_placeIndex.insert(key, index);
    return index;
}

void ContentsModel::listFolderRows(DBConnection& connection, qint64 volumnID, qint64 folderID,
                                   std::vector<Row>& rows)
{
    // With neither a folder nor a volume there is nothing to list.
    if (folderID <= 0 && volumnID <= 0)
        return;
    for (FolderEntry& folder :
         CatalogueStore(connection).subfolders(volumnID, std::max<qint64>(folderID, 0))) {
        Row row;
        row.key = folder.id;
        row.name = std::move(folder.name);
        rows.push_back(std::move(row));
    }
}

void ContentsModel::listFileRows(DBConnection& connection, qint64 volumnID, qint64 folderID,
                                 std::vector<Row>& rows)
{
    if (folderID <= 0 && volumnID <= 0)
        return;
    FileRows files = CatalogueStore(connection).folderFiles(volumnID, folderID);
    // A limit of -1 reads every file, and folder listings get no location.
    fillFileRows(files, rows, -1, false);
}

bool ContentsModel::fillFileRows(FileRows& files, std::vector<Row>& rows, int limit,
                                 bool withPlaces)
{
    // A negative limit means no limit. The result is false once the rows run out, and true when
    // the limit was reached first.
    for (int n = 0; limit < 0 || n < limit; ++n) {
        if (!files.next())
            return false;
        Row row;
        row.key = files.fileID();
        row.name = files.name();
        row.size = files.size();
        row.stamp = storedDateStamp(files.dateText());
        // A file whose stored type reads "File Folder" would pass for a folder row; its
        // own type index keeps it a file row.
        const QString typeText = files.type();
        // A file typed "File Folder" is interned as "File Folder" plus a NUL character, so it gets
        // an index other than 0. typeText strips the NUL again for display.
        row.type = typeText == QLatin1String(kFolderRowType) ? typeIndex(typeText + QChar(0))
                                                             : typeIndex(typeText);
        if (withPlaces)
            row.place = placeIndex(files.volumnID(), files.folderID());
        rows.push_back(std::move(row));
    }
    return true;
}

void ContentsModel::showContents(DBConnection& connection, qint64 volumnID, qint64 folderID)
{
    std::vector<Row> rows;
    try {
        listFolderRows(connection, volumnID, folderID, rows);
        listFileRows(connection, volumnID, folderID, rows);
    } catch (...) {
        sortRows(rows);
        resetRows(std::move(rows));
        throw;
    }
    sortRows(rows);
    resetRows(std::move(rows));
    m_inSortOrder = true;
}

void ContentsModel::showFileRows(DBConnection& connection, FileRows rows)
{
    resetRows({});
    // Created before the first fetch, because each batch resolves its rows' places as it is read.
    m_folderPlaces = std::make_unique<FolderPlaces>(connection);
    m_inSortOrder = false;
    m_pending = std::make_unique<FileRows>(std::move(rows));
    // The first batch is read at once, not left until the view asks.
    fetchMore(QModelIndex());
}

bool ContentsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_pending != nullptr;
}

void ContentsModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_pending)
        return;
    std::vector<Row> batch;
    bool more = false;
    try {
        // more is true only when a full batch was read, so there may be more rows to read.
        more = fillFileRows(*m_pending, batch, kBatchRows, true);
    } catch (const SqlError& error) {
        // The view asks for rows from its own events, where nothing may be thrown: the rows
        // read so far stay, and the error is shown.
        more = false;
        ShowError(error.message());
    }
    // Once this is reset, canFetchMore returns false and the view stops asking.
    if (!more)
        m_pending.reset();
    if (batch.empty())
        return;
    // With 100 rows and a batch of 50, the rows inserted are 100 to 149.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + batch.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
    endInsertRows();
}

void ContentsModel::fetchAll()
{
    while (m_pending)
        fetchMore(QModelIndex());
}

void ContentsModel::columnClicked(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    // The direction flips on every click, including a click that changes the column.
    m_sortAscending = !m_sortAscending;
    m_sorted = true;
    // Every pending row is read first, so the sort covers the whole result and no later batch
    // lands out of order.
    fetchAll();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = sortOrder(m_rows, m_sortColumn, m_sortAscending);
    // order lists old rows by new position, so this inverts it: order [2,0,1] gives newRowOf
    // [1,2,0].
    std::vector<int> newRowOf(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        newRowOf[size_t(order[i])] = int(i);
    // The selection and the current row follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << this->index(newRowOf[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    applyOrder(m_rows, order);
    m_inSortOrder = true;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ContentsModel::sortRows(std::vector<Row>& rows) const
{
    // Before the first header click a fill reads as the queries give it: folders, then
    // files, each by name.
    if (m_sorted)
        applyOrder(rows, sortOrder(rows, m_sortColumn, m_sortAscending));
    else
        applyOrder(rows, sortOrder(rows, NameColumn, true));
}

// order must be a permutation of the row indexes; each row is moved exactly once.
void ContentsModel::applyOrder(std::vector<Row>& rows, const std::vector<int>& order)
{
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (int from : order)
        sorted.push_back(std::move(rows[size_t(from)]));
    rows = std::move(sorted);
}

std::vector<int> ContentsModel::sortOrder(const std::vector<Row>& rows, int column,
                                          bool ascending) const
{
    // Folder rows first, by name whatever the column; file rows by the column, names and
    // types as a person reads them, sizes and dates by their values. Descending reverses
    // the whole order, folders included.
    const size_t n = rows.size();
    // keyOf gives a row's index into nameKeys, or -1 for a row that has no name key.
    std::vector<int> keyOf(n, -1);
    std::vector<QCollatorSortKey> nameKeys;
    for (size_t i = 0; i < n; ++i) {
        // Name keys are built only where they are compared: for every row when sorting by name,
        // otherwise only for folder rows.
        if (column == NameColumn || rows[i].type == 0) {
            keyOf[i] = int(nameKeys.size());
            nameKeys.push_back(m_collator.sortKey(rows[i].name));
        }
    }
    const std::vector<int> placeRank = column == LocationColumn ? placeRanks() : std::vector<int>();
    std::vector<int> typeRank;
    if (column == TypeColumn) {
        std::vector<int> types(size_t(m_types.size()));
        std::iota(types.begin(), types.end(), 0);
        // Types are ranked by collated text, and equal texts share a rank, so a marked "File
        // Folder" file ties with the folder type text.
        std::stable_sort(types.begin(), types.end(), [&](int a, int b) {
            return m_collator.compare(typeText(a), typeText(b)) < 0;
        });
        typeRank.resize(types.size());
        int rank = 0;
        for (size_t i = 0; i < types.size(); ++i) {
            if (i > 0 && m_collator.compare(typeText(types[i - 1]), typeText(types[i])) != 0)
                ++rank;
            typeRank[size_t(types[i])] = rank;
        }
    }
    // Rows compare with the sort state; negative when row a comes first.
    const auto ListViewCompare = [&](int a, int b) {
        const Row& ra = rows[size_t(a)];
        const Row& rb = rows[size_t(b)];
        const bool folderA = ra.type == 0;
        const bool folderB = rb.type == 0;
        int result = 0;
        // Folders come before files; since descending negates the result, folders come last in
        // descending order.
        if (folderA != folderB)
            result = folderA ? -1 : 1;
        else if (folderA || column == NameColumn)
            result = nameKeys[size_t(keyOf[size_t(a)])].compare(nameKeys[size_t(keyOf[size_t(b)])]);
        else if (column == SizeColumn)
            result = compareValues(ra.size, rb.size);
        else if (column == DateColumn)
            result = compareValues(ra.stamp, rb.stamp);
        else if (column == LocationColumn)
            result = compareValues(ra.place < 0 ? -1 : placeRank[size_t(ra.place)],
                                   rb.place < 0 ? -1 : placeRank[size_t(rb.place)]);
        else
            result = compareValues(typeRank[size_t(ra.type)], typeRank[size_t(rb.type)]);
        return ascending ? result : -result;
    };
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps the reading order among rows that compare equal.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return ListViewCompare(a, b) < 0; });
    return order;
}

std::vector<int> ContentsModel::placeRanks() const
{
    // Few places hold many rows: each text is compared once per place, not per row.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_places.size());
    for (const Place& place : m_places)
        keys.push_back(m_collator.sortKey(place.text));
    std::vector<int> places(m_places.size());
    std::iota(places.begin(), places.end(), 0);
    std::stable_sort(places.begin(), places.end(),
                     [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    std::vector<int> rank(m_places.size());
    int next = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        // Places with equal collated texts share a rank, so they compare equal in sortOrder.
        if (i > 0 && keys[size_t(places[i - 1])].compare(keys[size_t(places[i])]) != 0)
            ++next;
        rank[size_t(places[i])] = next;
    }
    return rank;
}

bool ContentsModel::isFolderRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].type == 0;
}

qint64 ContentsModel::rowKey(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].key : 0;
}

qint64 ContentsModel::rowVolumnID(int row) const
{
    // Rows without a place, which are all rows of a folder listing, give 0.
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].place < 0)
        return 0;
    return m_places[size_t(m_rows[size_t(row)].place)].volumnID;
}

qint64 ContentsModel::rowFolderID(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].place < 0)
        return 0;
    return m_places[size_t(m_rows[size_t(row)].place)].folderID;
}

QString ContentsModel::rowName(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].name : QString();
}

QString ContentsModel::typeText(int type) const
{
    const QString& text = m_types[type];
    // A file typed "File Folder" carries a marker in its type key (see fillFileRows).
    return text.endsWith(QChar(0)) ? text.chopped(1) : text;
}

QString ContentsModel::text(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return QString();
    const Row& r = m_rows[size_t(row)];
    const bool folder = r.type == 0;
    switch (column) {
    case NameColumn:
        return r.name;
    case SizeColumn:
        // Folder rows show no size or date.
        return folder ? QString() : fileSizeText(r.size);
    case DateColumn:
        return folder ? QString() : dateTimeText(dateOfStoredStamp(r.stamp));
    case TypeColumn:
        return typeText(r.type);
    case LocationColumn:
        return r.place < 0 ? QString() : m_places[size_t(r.place)].text;
    default:
        return QString();
    }
}

int ContentsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ContentsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty value.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(index.row(), index.column());
    case Qt::DecorationRole:
        if (index.column() != NameColumn)
            return QVariant();
        // Only the Name column shows an icon; file icons are looked up by the file's name.
        return isFolderRow(index.row()) ? m_icons.folderIcon()
                                        : m_icons.fileIcon(m_rows[size_t(index.row())].name);
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant ContentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns have no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QLatin1String(kCaptions[section]);
    if (role == Qt::TextAlignmentRole && section == SizeColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}
