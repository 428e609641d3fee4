// The window from the keyboard alone: each key reaches its command, the menus open by their
// underlined letters, Enter and the popup keys act on the selected node.
#include "DialogFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

namespace
{

// Window fixture for keyboard tests. TearDown drops any pending modal steps before the base
// fixture tears the window down.
class KeyboardMap : public WindowTest
{
protected:
    void TearDown() override
    {
        dropPendingModalSteps();
        WindowTest::TearDown();
    }
    // Finds a menu-bar menu by its exact caption, ampersand included, such as "&Edit". It returns
    // null when no top-level action has that text.
    QMenu* menu(const QString& caption) const
    {
        for (QAction* action : window->menuBar()->actions()) {
            if (action->text() == caption)
                return action->menu();
        }
        return nullptr;
    }
};

} // namespace

// Each case checks only that the key, pressed in the tree view, reaches its action once. Ctrl+Q,
// for example, counts a signal without exiting.
TEST_F(KeyboardMap, EachKeyTriggersItsCommand)
{
    start();
    MainActions& actions = window->actions;
    const struct {
        const char* name;
        QKeySequence key;
        QAction* action;
    } cases[] = {
        {"Ctrl+N", QKeySequence(Qt::CTRL | Qt::Key_N), actions.Action_NewCategory},
        {"Ctrl+Shift+N", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), actions.Action_AddVolumn},
        {"Delete", QKeySequence(Qt::Key_Delete), actions.Action_Delete},
        {"F2", QKeySequence(Qt::Key_F2), actions.Action_Rename},
        {"Alt+Enter", QKeySequence(Qt::ALT | Qt::Key_Return), actions.Action_Properties},
        {"Alt+Enter (keypad)", QKeySequence(Qt::ALT | Qt::Key_Enter), actions.Action_Properties},
        {"F1", QKeySequence(Qt::Key_F1), actions.Action_Help},
        {"Ctrl+Q", QKeySequence(Qt::CTRL | Qt::Key_Q), actions.Action_Exit},
        {"Ctrl+F", QKeySequence(Qt::CTRL | Qt::Key_F), actions.miSearch},
        {"Ctrl+T", QKeySequence(Qt::CTRL | Qt::Key_T), actions.Action_ShowThumbnail},
        {"Ctrl+D", QKeySequence(Qt::CTRL | Qt::Key_D), actions.Action_FindDuplicates},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is pressed where the user works: the tree, with a volume selected.
        select(volumeNode());
        focus(window->TreeView);
        // Only the key's arrival is looked at: the command itself does not run.
        QObject::disconnect(c.action, &QAction::triggered, nullptr, nullptr);
        // The action is forced enabled, because a disabled action ignores its shortcut.
        c.action->setEnabled(true);
        QSignalSpy triggered(c.action, &QAction::triggered);
        // A QKeySequence can hold several combinations. Only the first is sent, split into key and
        // modifiers for keyClick.
        const QKeyCombination key = c.key[0];
        QTest::keyClick(window->TreeView, key.key(), key.keyboardModifiers());
        EXPECT_EQ(triggered.count(), 1);
    }
}

TEST_F(KeyboardMap, MenusOpenByTheirUnderlinedLetterAndEditHoldsTheNodeCommands)
{
    start();
    QStringList captions;
    for (QAction* action : window->menuBar()->actions())
        captions << action->text();
    // The captions are compared with their ampersands, which mark the Alt letters tested below.
    EXPECT_EQ(captions, QStringList({"&File", "&Edit", "&Tools", "&Help"}));

    QStringList editItems;
    // Separators are skipped and ampersands removed, so only the visible item names are compared.
    // They must match exactly, including the spelling "Volumn".
    for (QAction* item : menu("&Edit")->actions()) {
        if (!item->isSeparator())
            editItems << item->text().remove('&');
    }
    EXPECT_EQ(editItems,
              QStringList({"Add Volumn...", "Update Volumn", "Rename", "Delete", "Properties"}));

    for (const auto& [letter, caption] : {std::pair{Qt::Key_F, "&File"},
                                          {Qt::Key_E, "&Edit"},
                                          {Qt::Key_T, "&Tools"},
                                          {Qt::Key_H, "&Help"}}) {
        SCOPED_TRACE(caption);
        focus(window->TreeView);
        QTest::keyClick(window->TreeView, letter, Qt::AltModifier);
        QMenu* opened = menu(caption);
        // Menus open asynchronously, so visibility is polled for up to two seconds. Each menu is
        // closed and seen hidden before the next letter, so two menus never overlap.
        EXPECT_TRUE(QTest::qWaitFor([opened] { return opened->isVisible(); }, 2000));
        opened->close();
        EXPECT_TRUE(QTest::qWaitFor([opened] { return !opened->isVisible(); }, 2000));
    }
}

TEST_F(KeyboardMap, ShiftF10AndTheMenuKeyOpenThePopupAtTheSelectedNode)
{
    start();
    select(volumeNode());
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
          {Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        focus(window->TreeView);
        // A fresh spy for each key starts counting at zero, and exactly one aboutToShow is
        // expected.
        QSignalSpy shown(window->actions.RightPopMenu, &QMenu::aboutToShow);
        QTest::keyClick(window->TreeView, key, modifiers);
        EXPECT_EQ(shown.count(), 1) << key;
        EXPECT_EQ(window->TreeView->currentItem(), volumeNode()) << "the selection stays";
        // The popup is closed so the next key has to open it anew.
        window->actions.RightPopMenu->close();
    }
}

TEST_F(KeyboardMap, EnterOnANodeExpandsItAndF2RenamesItInPlace)
{
    start();
    QTreeWidgetItem* volume = volumeNode();
    select(volume);
    volume->setExpanded(false);
    focus(window->TreeView);
    // Return on the collapsed volume must expand it.
    QTest::keyClick(window->TreeView, Qt::Key_Return);
    EXPECT_TRUE(volume->isExpanded());

    QTest::keyClick(window->TreeView, Qt::Key_F2);
    auto* editor = window->TreeView->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // Typing waits until the inline editor holds focus.
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->hasFocus(); }, 2000));
    editor->selectAll();
    QTest::keyClicks(editor, "Summer Disc");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once the key's handling has ended.
    EXPECT_TRUE(QTest::qWaitFor([volume] { return volume->text(0) == "Summer Disc"; }, 2000));
    // The new name reaches status field 1 and the Volumns table, not just the tree item.
    EXPECT_EQ(window->statusText(1), "Summer Disc");
    EXPECT_EQ(QueryValue(session.connection(), "SELECT VolumnName FROM Volumns").toString(),
              "Summer Disc");
    // The old editor must be gone before the next F2; otherwise findChild could return it in place
    // of the new one.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return window->TreeView->findChild<QLineEdit*>() == nullptr; }, 2000));

    // An empty name changes nothing.
    QTest::keyClick(window->TreeView, Qt::Key_F2);
    editor = window->TreeView->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // An emptied editor confirmed with Return leaves the earlier name in place.
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return window->TreeView->findChild<QLineEdit*>() == nullptr; }, 2000));
    EXPECT_EQ(volume->text(0), "Summer Disc");
}
