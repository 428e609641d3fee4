#include "ui/ListColumns.h"

#include "ui/ContentsModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace
{

// The first widths, before the user sets any: Name is wide enough for the names cameras
// and people give files.
const int kFirstWidths[ContentsModel::ColumnCount] = {320, 110, 150, 200, 300};

// The least share of the view Name and Location keep before the other columns give up
// their texts (never less than a few letters).
constexpr int kNameShare = 3;     // a third
constexpr int kLocationShare = 5; // a fifth
constexpr int kLeastLetters = 8;
// How many of the first rows' texts give Size, Date and Type their width, and the room left
// between a text and the next column.
constexpr int kMeasuredRows = 200;
constexpr int kCellSpace = 6;

// Draws a file's name elided in the middle, so that its ending (a number, the extension)
// stays in view.
class MiddleElidedText : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

// Takes up to `excess` pixels from the columns, in the order given, each down to its least
// width (one the user made narrower than that stays as it is); returns what is still to
// take.
int giveUp(QList<int>& widths, const QList<int>& least, std::initializer_list<int> columns,
           int excess)
{
    for (const int column : columns) {
        const int room = std::max(0, widths[column] - least[column]);
        const int taken = std::min(room, excess);
        widths[column] -= taken;
        excess -= taken;
    }
    return excess;
}

} // namespace

ListColumns::ListColumns(QTreeView* view)
    : QObject(view), m_view(view), m_userWidths(std::begin(kFirstWidths), std::end(kFirstWidths))
{
    m_view->setItemDelegateForColumn(ContentsModel::NameColumn, new MiddleElidedText(m_view));
    m_view->header()->setStretchLastSection(true);
    applyUserWidths();
    // Location is a search's column.
    m_view->setColumnHidden(ContentsModel::LocationColumn, true);
    connect(m_view->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { keepUserWidth(column, width); });
    m_view->viewport()->installEventFilter(this);
}

void ListColumns::setUserWidths(const QList<int>& widths)
{
    if (widths.size() != ContentsModel::ColumnCount &&
        widths.size() != ContentsModel::LocationColumn)
        return;
    for (int column = 0; column < widths.size(); ++column) {
        if (widths[column] > 0)
            m_userWidths[column] = widths[column];
    }
    if (locationShown())
        fitToView();
    else
        applyUserWidths();
}

bool ListColumns::locationShown() const
{
    return !m_view->isColumnHidden(ContentsModel::LocationColumn);
}

void ListColumns::showLocation(bool shown)
{
    if (shown == locationShown()) {
        if (shown)
            fitToView();
        return;
    }
    m_settingWidths = true;
    m_view->setColumnHidden(ContentsModel::LocationColumn, !shown);
    // Shown, Location's width is set here; hidden, Type is the last column and stretches.
    m_view->header()->setStretchLastSection(!shown);
    m_settingWidths = false;
    if (shown)
        fitToView();
    else
        applyUserWidths();
}

void ListColumns::applyUserWidths()
{
    m_settingWidths = true;
    for (int column = 0; column < ContentsModel::ColumnCount; ++column) {
        if (!m_view->isColumnHidden(column))
            m_view->setColumnWidth(column, m_userWidths[column]);
    }
    m_settingWidths = false;
}

void ListColumns::fitToView()
{
    if (!locationShown())
        return;
    QList<int> widths = m_userWidths;
    int total = 0;
    for (const int width : widths)
        total += width;
    const int room = m_view->viewport()->width();
    if (total <= room) {
        widths[ContentsModel::LocationColumn] += room - total;
    } else {
        // Down to the texts' widths first, then down to the headers' own. A size is a few
        // letters that say nothing once cut, so Name gives up its room before Size does.
        int excess =
            giveUp(widths, textWidths(),
                   {ContentsModel::TypeColumn, ContentsModel::DateColumn, ContentsModel::SizeColumn,
                    ContentsModel::NameColumn, ContentsModel::LocationColumn},
                   total - room);
        giveUp(widths, headerWidths(),
               {ContentsModel::TypeColumn, ContentsModel::DateColumn, ContentsModel::LocationColumn,
                ContentsModel::NameColumn, ContentsModel::SizeColumn},
               excess);
    }
    m_settingWidths = true;
    for (int column = 0; column < ContentsModel::ColumnCount; ++column)
        m_view->setColumnWidth(column, widths[column]);
    m_settingWidths = false;
}

// The width each column's header needs for its title.
QList<int> ListColumns::headerWidths() const
{
    QList<int> widths;
    for (int column = 0; column < ContentsModel::ColumnCount; ++column)
        widths << m_view->header()->sectionSizeHint(column);
    return widths;
}

// Size, Date and Type: the width of the texts of the first rows;
// Name and Location: a share of the view, and a few letters at least (Name beside its icon).
// Never less than the header's.
QList<int> ListColumns::textWidths() const
{
    QList<int> widths = headerWidths();
    const int letters = m_view->fontMetrics().averageCharWidth() * kLeastLetters;
    const int room = m_view->viewport()->width();
    widths[ContentsModel::NameColumn] =
        std::max({widths[ContentsModel::NameColumn], m_view->iconSize().width() + letters,
                  room / kNameShare});
    widths[ContentsModel::LocationColumn] =
        std::max({widths[ContentsModel::LocationColumn], letters, room / kLocationShare});
    // The texts of the first rows read (never more: asking the view for its rows' sizes
    // would make the model read on), as the item's drawing spaces them.
    const QAbstractItemModel* model = m_view->model();
    const int rows = std::min(model->rowCount(), kMeasuredRows);
    const int margins =
        2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) +
        kCellSpace;
    for (const int column :
         {ContentsModel::SizeColumn, ContentsModel::DateColumn, ContentsModel::TypeColumn}) {
        for (int row = 0; row < rows; ++row) {
            const QString text = model->index(row, column).data().toString();
            widths[column] =
                std::max(widths[column], m_view->fontMetrics().horizontalAdvance(text) + margins);
        }
    }
    return widths;
}

void ListColumns::keepUserWidth(int column, int width)
{
    // A hidden column reads as 0 wide; the header's own stretching of the last column
    // while a folder is shown counts as the user's, as it always has.
    if (m_settingWidths || width <= 0 || column < 0 || column >= ContentsModel::ColumnCount)
        return;
    m_userWidths[column] = width;
}

bool ListColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && locationShown())
        fitToView();
    return QObject::eventFilter(watched, event);
}
