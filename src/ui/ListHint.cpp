/*
 * Lays a hint frame over a list's viewport, centred and at most kWidth wide, with a wrapped label
 * above a row of buttons. showHint rebuilds the text and the buttons, then places, shows and
 * raises the frame. The event filter places it again on each resize of the viewport.
 */
#include "ui/ListHint.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kWidth = 560;
} // namespace

ListHint::ListHint(QAbstractScrollArea* list) : QFrame(list->viewport()), m_list(list)
{
    setObjectName(QStringLiteral("ListHint"));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    m_row = new QHBoxLayout;
    layout->addLayout(m_row);
    list->viewport()->installEventFilter(this);
    hide();
}

void ListHint::showHint(const QString& text, const QList<QAction*>& actions,
                        const QStringList& captions)
{
    m_text->setText(text);
    setAccessibleName(text);
    // Deleting the old buttons takes them out of the row; the loop then frees the stretches left
    // from the last call.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    while (QLayoutItem* spacer = m_row->takeAt(0))
        delete spacer;
    QHBoxLayout* row = m_row;
    row->addStretch(1);
    for (int i = 0; i < actions.size(); ++i) {
        auto* button = new QPushButton(captions.value(i, actions[i]->iconText()), this);
        button->setAccessibleName(button->text());
        button->setIcon(actions[i]->icon());
        button->setEnabled(actions[i]->isEnabled());
        connect(button, &QPushButton::clicked, actions[i], &QAction::trigger);
        connect(actions[i], &QAction::changed, button,
                [button, action = actions[i]] { button->setEnabled(action->isEnabled()); });
        row->addWidget(button);
        m_buttons << button;
    }
    row->addStretch(1);
    place();
    show();
    raise();
}

QString ListHint::text() const
{
    return m_text->text();
}

bool ListHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void ListHint::place()
{
    const QRect area = m_list->viewport()->rect();
    const int width = qMin(kWidth, area.width());
    // heightForWidth is -1 where the layout's height does not depend on its width, and sizeHint
    // serves instead; either way the height is capped to the area.
    const int height = qMin(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(),
                            area.height());
    // The frame is centred on the area: a viewport of 800 by 600 and a frame of 560 by 100 give a
    // top-left of (119, 249), QRect's centre being (399, 299).
    setGeometry(
        QRect(area.center().x() - width / 2, area.center().y() - height / 2, width, height));
}
