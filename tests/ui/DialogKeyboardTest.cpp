/*
 * Builds each dialog of the program over a small seeded catalogue and drives it by keyboard alone.
 * Alt with each listed letter must move the focus to the expected field, Escape must reject and
 * Enter must accept; a second test requires an accessible name on every input widget. builders()
 * returns one factory per dialog that pairs a freshly built dialog with its table of mnemonics, so
 * each pass of a test can start from a dialog that has not been closed yet.
 */
#include "DialogFixture.h"

#include "cataloguing/Manage_Files.h"
#include "ui/DialogKit.h"
#include "ui/Form_About.h"
#include "ui/Form_Catalog.h"
#include "ui/Form_Category.h"
#include "ui/Form_File.h"
#include "ui/Form_Folder.h"
#include "ui/Form_Preferences.h"
#include "ui/Form_Volumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace
{

// Every dialog works from the keyboard alone: Alt with a caption's underlined letter moves
// to its field, Enter is OK and Escape is Cancel.
class DialogKeyboard : public DialogTest
{
protected:
    // One Alt shortcut: the letter pressed with Alt and the widget that must hold the focus
    // afterwards.
    struct Mnemonic {
        Qt::Key key;
        QWidget* target;
    };
    struct Built {
        std::unique_ptr<QDialog> dialog;
        std::vector<Mnemonic> mnemonics;
    };

    // Seeds one category, one volume in it, one folder and one file at the volume's root (folder
    // 0); the dialogs below show these rows.
    void SetUp() override
    {
        DialogTest::SetUp();
        const int photos = insertCategory(0, "Photos");
        disc = insertVolume(photos, "Disc");
        insertFolder(disc, 0, "DCIM");
        file = insertFile(disc, 0, "a.jpg", 100);
    }

    // The factories capture this and call catalog(), so the catalogue is built from the rows SetUp
    // wrote, at the first factory call.
    std::vector<std::function<Built()>> builders()
    {
        return {
            [this] {
                auto d = std::make_unique<TfrmCategory>();
                // Photos is the only category SetUp wrote, so front() is it.
                d->ShowCategory(*catalog().Categories.front());
                auto& ui = d->ui();
                return Built{
                    std::move(d),
                    {{Qt::Key_T, ui.cboType}, {Qt::Key_P, ui.cboParent}, {Qt::Key_N, ui.edtName}}};
            },
            [this] {
                auto d = std::make_unique<TfrmVolumn>(preferences);
                d->ShowVolumn(*catalog().findVolume(disc), false, &catalog());
                auto& ui = d->ui();
                return Built{std::move(d),
                             {{Qt::Key_C, ui.cboCategory},
                              {Qt::Key_N, ui.edtName},
                              {Qt::Key_D, ui.edtDescription}}};
            },
            [this] {
                auto d = std::make_unique<TfrmFolder>();
                // DCIM is the volume's only folder, so front() is it.
                d->ShowFolder(*catalog().findVolume(disc)->Folders.front());
                auto& ui = d->ui();
                return Built{std::move(d),
                             {{Qt::Key_D, ui.edtDesc}, {Qt::Key_A, ui.chkApplyToAll}}};
            },
            [this] {
                auto d = std::make_unique<TfrmFile>();
                // The file is held by the fixture rather than by the lambda, so it lives as long
                // as the dialog that shows it.
                m_file = std::make_unique<TFile>(db);
                m_file->SetID(file);
                m_file->Load();
                d->ShowFile(*m_file);
                auto& ui = d->ui();
                return Built{std::move(d), {{Qt::Key_D, ui.edtDesc}}};
            },
            [this] {
                auto d = std::make_unique<TfrmPreferences>(preferences);
                auto& ui = d->ui();
                return Built{std::move(d),
                             {{Qt::Key_S, ui.edtThumbnailSize}, {Qt::Key_Q, ui.edtQuality}}};
            },
            [this] {
                auto d = std::make_unique<TfrmCatalog>();
                d->ShowCatalog(catalog());
                // No mnemonics are listed, so only Enter and Escape are checked for the catalogue
                // dialog and the About box.
                return Built{std::move(d), {}};
            },
            [] {
                return Built{std::make_unique<TfrmAbout>(), {}};
            },
        };
    }

    int disc = 0;
    int file = 0;
    std::unique_ptr<TFile> m_file;
};

TEST_F(DialogKeyboard, MnemonicsReachTheFieldsEnterAcceptsAndEscapeCancels)
{
    for (const auto& build : builders()) {
        // A fresh dialog is built for each closing key, because the first key closes the dialog it
        // is sent to.
        for (const Qt::Key close : {Qt::Key_Escape, Qt::Key_Return}) {
            Built built = build();
            QDialog& dialog = *built.dialog;
            SCOPED_TRACE(dialog.windowTitle().toStdString());
            dialog.show();
            // Waits until the dialog is the active window, so the key events and focusWidget()
            // refer to this dialog and not to an earlier one.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            // Remembers the widget the dialog focused on opening; Enter is sent from there later.
            QWidget* first = QApplication::focusWidget();
            for (const Mnemonic& m : built.mnemonics) {
                QTest::keyClick(&dialog, m.key, Qt::AltModifier);
                EXPECT_EQ(QApplication::focusWidget(), m.target)
                    << "Alt+" << QKeySequence(m.key).toString().toStdString();
                // A check box's caption letter also ticks it.
                if (auto* box = qobject_cast<QCheckBox*>(m.target)) {
                    // The tick comes only when the box is no longer pressed, so the test waits for
                    // that before reading the check state.
                    QTRY_VERIFY(!box->isDown());
                    EXPECT_TRUE(box->isChecked());
                }
            }
            // Enter from where the dialog put the focus (a multi-line field takes it as a
            // line break).
            if (close == Qt::Key_Return)
                first->setFocus();
            // Escape goes to the last field the mnemonics reached; Enter goes to the first widget,
            // because a multi-line field reached by a mnemonic would take Enter as a line break.
            QTest::keyClick(QApplication::focusWidget(), close);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(),
                      close == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
        }
    }
}

TEST_F(DialogKeyboard, EveryFieldIsNamedForScreenReaders)
{
    for (const auto& build : builders()) {
        Built built = build();
        SCOPED_TRACE(built.dialog->windowTitle().toStdString());
        const auto widgets = built.dialog->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            // Counts as a field: a line edit, combo box, plain text edit, tool button or spin box.
            const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QToolButton*>(w) ||
                               qobject_cast<QAbstractSpinBox*>(w);
            // Widgets inside a line edit, spin box or combo box, such as a combo box's own editor,
            // are skipped; only the outer widget must carry a name.
            if (!field || qobject_cast<QLineEdit*>(w->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        }
    }
}

} // namespace
