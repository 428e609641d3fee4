/*
 * Builds the main window's actions, menus, tool bar and two popup menus in one pass. Every action
 * starts disabled and belongs to the owner, and its window scope makes its shortcut work anywhere
 * in the window. Menus, tool bar and popups then hold either the actions themselves or items made
 * by itemFor. Each such item triggers its action and copies the action's enabling and refusal
 * reason through the changed signal. The header's setHandler enables an action once it is bound,
 * and markRefused gives it a reason that reaches all of its items.
 */
#include "ui/MainActions.h"

#include "ui/Icons.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace
{

// The action is also added to the owner, so its shortcut works even for actions that sit in no
// menu or tool bar, such as Action_Search. It stays disabled until setHandler binds it.
QAction* makeAction(QWidget* owner, const QString& caption, const QKeySequence& shortcut = {})
{
    auto* action = new QAction(caption, owner);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setEnabled(false);
    owner->addAction(action);
    return action;
}

// An item with its own caption (and tool tip, if given) that runs another action and follows
// its enabling and the reason it is refused (see markRefused).
QAction* itemFor(QAction* action, const QString& caption, QObject* parent,
                 const QString& toolTip = QString())
{
    auto* item = new QAction(caption, parent);
    item->setIcon(action->icon());
    item->setToolTip(toolTip);
    item->setEnabled(action->isEnabled());
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    // The item follows later changes too: a non-empty status tip, set by markRefused, becomes its
    // tool tip, and an empty one gives back the tool tip it was made with. Its caption is never
    // updated from the action.
    QObject::connect(action, &QAction::changed, item, [item, action, toolTip] {
        item->setEnabled(action->isEnabled());
        const QString reason = action->statusTip();
        item->setStatusTip(reason);
        item->setToolTip(reason.isEmpty() ? toolTip : reason);
    });
    return item;
}

// A menu item with its own caption for `action`, showing the action's shortcut; the
// shortcut itself stays the action's (the item's copy only works while the menu has the
// focus, where it does the same).
QAction* menuItemFor(QAction* action, const QString& caption, QMenu* menu)
{
    QAction* item = itemFor(action, caption, menu);
    // Qt::WidgetShortcut keeps the copy from clashing with the action's window-wide shortcut; two
    // window shortcuts on the same keys would be ambiguous, and neither would run.
    item->setShortcuts(action->shortcuts());
    item->setShortcutContext(Qt::WidgetShortcut);
    menu->addAction(item);
    return item;
}

// Takes a named icon from the desktop theme, or the style's standard picture where the theme has
// none.
QIcon glyph(const char* themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName),
                            QApplication::style()->standardIcon(fallback));
}

} // namespace

void MainActions::create(QWidget* owner, QMenuBar* menuBar, QToolBar* toolBar)
{
    // The underlined letters reach each item from its open menu; the keys work anywhere
    // in the window.
    Action_NewCategory =
        makeAction(owner, QStringLiteral("&New Category"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Action_AddVolumn =
        makeAction(owner, QStringLiteral("Add"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    Action_AddVolumn->setToolTip(QStringLiteral("Add Volumn"));
    Action_Delete = makeAction(owner, QStringLiteral("&Delete"), QKeySequence(Qt::Key_Delete));
    Action_Properties = makeAction(owner, QStringLiteral("P&roperties"));
    // Two keys: Return on the main keyboard and Enter on the keypad, both with Alt.
    Action_Properties->setShortcuts(
        {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    Action_Preferences = makeAction(owner, QStringLiteral("&Preferences"));
    Action_Search = makeAction(owner, QStringLiteral("Search"));
    Action_ShowThumbnail =
        makeAction(owner, QStringLiteral("Show &Thumbnail"), QKeySequence(Qt::CTRL | Qt::Key_T));
    Action_ExportToHTML = makeAction(owner, QStringLiteral("&Export to HTML File"));
    Action_Help = makeAction(owner, QStringLiteral("&Help"), QKeySequence(Qt::Key_F1));
    Action_About = makeAction(owner, QStringLiteral("About"));
    Action_Exit = makeAction(owner, QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    Action_RestoreBackup = makeAction(owner, QStringLiteral("&Restore Backup..."));
    Action_UpdateVolumn = makeAction(owner, QStringLiteral("&Update Volumn"));
    Action_Rename = makeAction(owner, QStringLiteral("Re&name"), QKeySequence(Qt::Key_F2));
    // Ctrl+F belongs to the Tools menu's Search item, which shows the Search page.
    miSearch = makeAction(owner, QStringLiteral("&Search"), QKeySequence(Qt::CTRL | Qt::Key_F));
    miHomePage = makeAction(owner, QStringLiteral("Home &Page"));
    Action_FindDuplicates =
        makeAction(owner, QStringLiteral("Find &Duplicates"), QKeySequence(Qt::CTRL | Qt::Key_D));

    Action_NewCategory->setIcon(glyph("folder-new", QStyle::SP_FileDialogNewFolder));
    // The themes' disk and properties pictures are grey, which reads as disabled: Add and
    // Properties show pictures of their own.
    Action_AddVolumn->setIcon(QIcon(QStringLiteral(":/icons/add-volume.svg")));
    Action_Delete->setIcon(glyph("edit-delete", QStyle::SP_TrashIcon));
    Action_Properties->setIcon(QIcon(QStringLiteral(":/icons/properties.svg")));
    Action_Preferences->setIcon(glyph("preferences-system", QStyle::SP_ComputerIcon));

    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setToolTipsVisible(true); // a disabled item says why
    file->addAction(Action_NewCategory);
    file->addSeparator();
    file->addAction(Action_RestoreBackup);
    file->addSeparator();
    file->addAction(Action_Exit);
    // The commands on the selected node, so that the keyboard reaches each of them.
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
    edit->setToolTipsVisible(true);
    menuItemFor(Action_AddVolumn, QStringLiteral("&Add Volumn..."), edit);
    edit->addAction(Action_UpdateVolumn);
    edit->addAction(Action_Rename);
    edit->addAction(Action_Delete);
    edit->addSeparator();
    edit->addAction(Action_Properties);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    tools->addAction(miSearch);
    tools->addAction(Action_FindDuplicates);
    tools->addAction(Action_ShowThumbnail);
    tools->addSeparator();
    // miExportHTML and Action_ExportToHTML are one action, so a handler bound through either name
    // enables both the Tools item and the tree popup's item.
    miExportHTML = Action_ExportToHTML;
    tools->addAction(miExportHTML);
    tools->addSeparator();
    tools->addAction(Action_Preferences);
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->addAction(Action_Help);
    help->addAction(miHomePage);
    help->addSeparator();
    help->addAction(itemFor(Action_About, QStringLiteral("&About Pixlore"), help));

    // Tool bar: glyph above caption; "New" runs New Category.
    QAction* newButton =
        itemFor(Action_NewCategory, QStringLiteral("New"), toolBar, QStringLiteral("New Category"));
    QAction* addButton =
        itemFor(Action_AddVolumn, QStringLiteral("Add"), toolBar, QStringLiteral("Add Volumn"));
    toolBar->addAction(newButton);
    toolBar->addAction(addButton);
    toolBar->addAction(Action_Delete);
    toolBar->addSeparator();
    toolBar->addSeparator();
    toolBar->addAction(Action_Properties);
    toolBar->addSeparator();
    toolBar->addAction(Action_Preferences);
    toolBar->addSeparator();
    // This runs after every button exists, since widgetForAction only finds the buttons of actions
    // already added. The accessible name drops the mnemonic ampersand, so &Delete reads as Delete.
    for (QAction* action : toolBar->actions()) {
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action))) {
            button->setMinimumSize(58, 43);
            button->setAccessibleName(action->text().remove(QLatin1Char('&')));
        }
    }

    // In the tree popup, both Delete items run Action_Delete and differ only in caption, so they
    // are enabled and refused together.
    RightPopMenu = new QMenu(owner);
    RightPopMenu->setObjectName(QStringLiteral("RightPopMenu"));
    RightPopMenu->setToolTipsVisible(true);
    // Captions copied here from the action's text stay as they are if that text later changes.
    miNewCategory = itemFor(Action_NewCategory, Action_NewCategory->text(), RightPopMenu);
    miDeleteCategory = itemFor(Action_Delete, QStringLiteral("&Delete Category"), RightPopMenu);
    miExporttoHTMLFile = itemFor(Action_ExportToHTML, Action_ExportToHTML->text(), RightPopMenu);
    miAddVolumn = itemFor(Action_AddVolumn, QStringLiteral("&Add"), RightPopMenu);
    miUpdateVolumn = itemFor(Action_UpdateVolumn, Action_UpdateVolumn->text(), RightPopMenu);
    miDeleteVolumn = itemFor(Action_Delete, QStringLiteral("&Delete Volumn"), RightPopMenu);
    miProperties = itemFor(Action_Properties, Action_Properties->text(), RightPopMenu);
    RightPopMenu->addAction(miNewCategory);
    RightPopMenu->addAction(miDeleteCategory);
    RightPopMenu->addSeparator();
    RightPopMenu->addAction(miExporttoHTMLFile);
    RightPopMenu->addAction(miAddVolumn);
    RightPopMenu->addAction(miUpdateVolumn);
    RightPopMenu->addAction(miDeleteVolumn);
    RightPopMenu->addSeparator();
    RightPopMenu->addAction(miProperties);

    // Only the list's popup offers this action; like every action from makeAction, it stays
    // disabled until it is bound.
    Action_ShowInCatalogue = makeAction(owner, QStringLiteral("&Show in Catalogue"));
    ListPopMenu = new QMenu(owner);
    ListPopMenu->setObjectName(QStringLiteral("ListPopMenu"));
    ListPopMenu->addAction(Action_ShowInCatalogue);
    ListPopMenu->addSeparator();
    ListPopMenu->addAction(itemFor(Action_Properties, Action_Properties->text(), ListPopMenu));
}

// Leaves the action's enabling as it is. Setting the tips makes the action emit changed, which is
// how the items from itemFor take up the reason; an empty reason clears it and gives those items
// back their own tool tips.
void markRefused(QAction* action, const QString& reason)
{
    action->setToolTip(reason);
    action->setStatusTip(reason);
}
