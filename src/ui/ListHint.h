#pragma once

#include <QFrame>

class QAbstractScrollArea;
class QAction;
class QHBoxLayout;
class QLabel;
class QPushButton;

// A short text over an empty list, in the middle of its area, with buttons for the
// commands it names: what to do first in an empty catalogue, or why a search found nothing.
// It follows the list's size and leaves the list itself as it is.
class ListHint : public QFrame
{
    Q_OBJECT
public:
    explicit ListHint(QAbstractScrollArea* list);

    // Shows `text` with a button for each action (its text and accessible name are
    // `captions`' entries); no action, no buttons.
    void showHint(const QString& text, const QList<QAction*>& actions = {},
                  const QStringList& captions = {});
    QString text() const;
    QList<QPushButton*> buttons() const { return m_buttons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QAbstractScrollArea* m_list;
    QLabel* m_text;
    QHBoxLayout* m_row;
    QList<QPushButton*> m_buttons;
};
