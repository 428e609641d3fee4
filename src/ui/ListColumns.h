#pragma once

#include <QList>
#include <QObject>

class QTreeView;

// The widths of the contents list's columns.
//
// While the list shows a folder, the columns have the widths the user gave them, the last
// one stretched by the header. While it shows a search's found files with their Location,
// the columns share the view's width so that every one shows without a horizontal scroll:
// when the user's widths do not fit, Type, Date and Size give up room down to the width of
// their texts, then Name and Location down to a share of the view, and at last Type, Date,
// Location, Name and Size down to their headers' titles; when they leave room, Location
// takes it. Names elide in the middle, keeping their endings.
//
// The user's widths, also those set while a search is shown, are the ones kept: they come
// back when the view grows again, and the window's layout saves them.
class ListColumns : public QObject
{
public:
    explicit ListColumns(QTreeView* view); // a child of the view

    // One width per column, Location's last.
    QList<int> userWidths() const { return m_userWidths; }
    // A width per column, or one fewer (a layout kept before the Location column).
    void setUserWidths(const QList<int>& widths);

    // Shows or hides the Location column; shown, the columns share the view's width.
    void showLocation(bool shown);
    bool locationShown() const;
    // Shares the view's width again (rows of another search have come).
    void fitToView();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyUserWidths();
    void keepUserWidth(int column, int width);
    QList<int> headerWidths() const;
    QList<int> textWidths() const;

    QTreeView* m_view;
    QList<int> m_userWidths;
    bool m_settingWidths = false; // the widths being set are this class's, not the user's
};
