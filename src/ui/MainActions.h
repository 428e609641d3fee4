#pragma once

#include <QAction>

class QMenu;
class QMenuBar;
class QObject;
class QToolBar;
class QWidget;

// Every action of the main window, made in one place with its caption and shortcut. The
// window binds the commands it carries out; the others stay disabled until their command is
// bound (setHandler enables an action).
struct MainActions {
    QAction* Action_NewCategory = nullptr;
    QAction* Action_AddVolumn = nullptr;
    QAction* Action_Delete = nullptr;
    QAction* Action_Properties = nullptr;
    QAction* Action_Preferences = nullptr;
    QAction* Action_Search = nullptr;
    QAction* Action_ShowThumbnail = nullptr;
    QAction* Action_ExportToHTML = nullptr;
    QAction* Action_Help = nullptr;
    QAction* Action_About = nullptr;
    QAction* Action_Exit = nullptr;
    QAction* Action_RestoreBackup = nullptr;
    QAction* Action_UpdateVolumn = nullptr; // walks the selected volume again
    QAction* Action_Rename = nullptr;       // renames the selected category or volume in place
    // Selects a found file's folder in the tree and the file in its list.
    QAction* Action_ShowInCatalogue = nullptr;
    // Opens the window that lists files with the same content.
    QAction* Action_FindDuplicates = nullptr;
    // Menu items with handlers of their own.
    QAction* miSearch = nullptr;     // Tools, Search (Ctrl+F): shows the Search page
    QAction* miHomePage = nullptr;   // Help, Home Page
    QAction* miExportHTML = nullptr; // Tools, Export to HTML File

    // The popup menu of the tree and its items.
    QMenu* RightPopMenu = nullptr;
    QAction* miNewCategory = nullptr;
    QAction* miDeleteCategory = nullptr;
    QAction* miExporttoHTMLFile = nullptr;
    QAction* miAddVolumn = nullptr;
    QAction* miUpdateVolumn = nullptr;
    QAction* miDeleteVolumn = nullptr;
    QAction* miProperties = nullptr;

    // The popup menu of a search's rows in the list.
    QMenu* ListPopMenu = nullptr;

    // Makes the actions (owned by `owner`), the main menu in `menuBar`, the tool bar's
    // buttons in `toolBar`, the tree's popup menu and the list's.
    void create(QWidget* owner, QMenuBar* menuBar, QToolBar* toolBar);
};

// Marks `action` as refused for `reason` (a catalogue opened read-only): the reason becomes
// its tool tip and status tip, and those of the menu items and buttons made for it.
void markRefused(QAction* action, const QString& reason);

// Binds `action` to `handler` and enables it.
template <typename Handler> void setHandler(QAction* action, QObject* context, Handler handler)
{
    QObject::connect(action, &QAction::triggered, context, handler);
    action->setEnabled(true);
}
