#include "DialogFixture.h"

#include "app/Manage_Utilities.h"
#include "ui/DialogKit.h"
#include "ui/Form_About.h"
#include "ui/Form_Catalog.h"
#include "ui/Form_Preferences.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

namespace
{

using CatalogDialog = DialogTest;

TEST_F(CatalogDialog, CountsOncePerRunAndShowsTheCatalogueFile)
{
    {
        Transaction transaction(db);
        const int top = insertCategory(0, "Photos");
        insertCategory(top, "Trips");
        for (int i = 0; i < 1500; ++i)
            insertVolume(top, QStringLiteral("Disc %1").arg(i));
        transaction.commit();
    }
    TCatalog& root = catalog();
    TfrmCatalog first;
    first.ShowCatalog(root);
    EXPECT_EQ(first.windowTitle(), "Catalog");
    EXPECT_EQ(first.ui().lblContains->text(), localNumber("2 categories, 1,500 volumns"));
    EXPECT_EQ(first.ui().lblDatabase->toPlainText(), db.path());
    EXPECT_EQ(first.ui().lblSize->text(), kilobyteText(QFileInfo(db.path()).size()));
    EXPECT_NE(first.ui().lblSize->text(), "0 KB");

    // A category added later in the run does not change the numbers.
    auto added = std::make_unique<TCategory>(db);
    added->Name = "Music";
    added->Save(WriteErrors::Report);
    root.addCategory(std::move(added));
    TfrmCatalog second;
    second.ShowCatalog(root);
    EXPECT_EQ(second.ui().lblContains->text(), localNumber("2 categories, 1,500 volumns"));
}

using PreferencesDialog = DialogTest;

TEST_F(PreferencesDialog, FreshSettingsShowTheDefaultsOnTheThumbnailPage)
{
    TPixlorePreferences fresh;
    fresh.Load(home.path());
    TfrmPreferences dialog(fresh);
    const auto& ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_EQ(ui.pages->tabText(ui.pages->currentIndex()), "Thumbnail");
    EXPECT_EQ(ui.pages->tabText(1), "HTML");
    EXPECT_EQ(ui.edtThumbnailSize->value(), 160);
    EXPECT_EQ(ui.edtQuality->value(), 70);
    EXPECT_EQ(ui.edtHTMLFileName->text(), "index.htm");
}

TEST_F(PreferencesDialog, OffersNoThumbnailChoiceAndOkKeepsTheStoredSettingAsItWas)
{
    // Every image gets a thumbnail: the page shows no box that would say otherwise.
    for (const bool stored : {false, true}) {
        preferences.CreateThumbnail = stored;
        TfrmPreferences dialog(preferences);
        EXPECT_TRUE(dialog.findChildren<QCheckBox*>().isEmpty());
        QTest::mouseClick(dialog.ui().btnOK, Qt::LeftButton);
        EXPECT_EQ(preferences.CreateThumbnail, stored);
    }
}

TEST_F(PreferencesDialog, TypedNumbersAreClampedToTheirBoundsOnOk)
{
    struct Case {
        const char* typedSize;
        const char* typedQuality;
        int size;
        int quality;
    } cases[] = {
        {"240", "85", 240, 85},         {"", "", 1, 1},
        {"0", "500", 1, 100},           {"99999999", "0", 999999, 1},
        {"999999", "100", 999999, 100},
    };
    for (const Case& c : cases) {
        TfrmPreferences dialog(preferences);
        dialog.show();
        const auto& ui = dialog.ui();
        for (auto [spin, text] : {std::pair{ui.edtThumbnailSize, c.typedSize},
                                  std::pair{ui.edtQuality, c.typedQuality}}) {
            spin->setFocus();
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Backspace);
            QTest::keyClicks(spin, QString::fromUtf8(text));
        }
        ui.edtHTMLFileName->setText("");
        QTest::mouseClick(ui.btnOK, Qt::LeftButton);
        EXPECT_EQ(preferences.ThumbnailSize, c.size) << c.typedSize;
        EXPECT_EQ(preferences.CompressionQuality, c.quality) << c.typedQuality;
        EXPECT_EQ(preferences.DefaultFileName, "");
    }
}

TEST_F(PreferencesDialog, LeavingAFieldClampsWhatWasTyped)
{
    TfrmPreferences dialog(preferences);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ClampingSpinBox* quality = dialog.ui().edtQuality;
    quality->setFocus();
    quality->selectAll();
    QTest::keyClicks(quality, "500");
    EXPECT_EQ(quality->text(), "500");
    QTest::keyClick(quality, Qt::Key_Tab);
    EXPECT_EQ(quality->text(), "100");
    // Letters cannot be typed at all.
    quality->setFocus();
    quality->selectAll();
    QTest::keyClicks(quality, "x");
    EXPECT_EQ(quality->text(), "100");
}

TEST_F(PreferencesDialog, CancelAfterEditingEveryFieldChangesNoSetting)
{
    TfrmPreferences dialog(preferences);
    const auto& ui = dialog.ui();
    ui.edtThumbnailSize->setValue(300);
    ui.edtQuality->setValue(20);
    ui.edtHTMLFileName->setText("start.html");
    QTest::mouseClick(ui.btnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(preferences.ThumbnailSize, 160);
    EXPECT_EQ(preferences.CompressionQuality, 70);
    EXPECT_EQ(preferences.DefaultFileName, "index.htm");
}

// The shared catalogue's field goes to the settings and back; emptied, it stands for the
// catalogue file.
TEST_F(PreferencesDialog, TheSharedCatalogueFieldRoundTripsThroughTheSettings)
{
    TPixlorePreferences stored;
    stored.Load(home.path());
    {
        TfrmPreferences dialog(stored);
        QLineEdit* field = dialog.ui().edtServerCatalogue;
        EXPECT_EQ(field->accessibleName(), "Shared catalogue");
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(dialog.ui().pages->tabText(2), "Catalogue");
        typeInto(field, "  postgresql://ann@db.example/pixlore ");
        QTest::mouseClick(dialog.ui().btnOK, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored.ServerCatalogue, "postgresql://ann@db.example/pixlore");
    ASSERT_TRUE(stored.Save(home.path()));

    TPixlorePreferences reloaded;
    reloaded.Load(home.path());
    EXPECT_EQ(reloaded.DatabasePath, "postgresql://ann@db.example/pixlore");
    {
        TfrmPreferences dialog(reloaded);
        EXPECT_EQ(dialog.ui().edtServerCatalogue->text(), "postgresql://ann@db.example/pixlore");
        dialog.ui().edtServerCatalogue->clear();
        QTest::mouseClick(dialog.ui().btnOK, Qt::LeftButton);
    }
    ASSERT_TRUE(reloaded.Save(home.path()));
    TPixlorePreferences fileAgain;
    fileAgain.Load(home.path());
    EXPECT_EQ(fileAgain.ServerCatalogue, "");
    EXPECT_EQ(fileAgain.DatabasePath, home.path() + "/Data/Data.mdb");
}

TEST_F(PreferencesDialog, ALocationThatCannotBeUsedIsRefusedOnOkWithTheReason)
{
    const struct {
        const char* typed;
        const char* reason;
    } cases[] = {
        {"postgresql://ann:s3cret@db.example/pixlore", "~/.pgpass"},
        {"postgresql://db.example/pixlore?password=s3cret", "~/.pgpass"},
        {"postgresql://db.example", "names no database"},
        {"postgresql://db.example/pixlore?application=x", "'application' is not supported"},
        {"/home/ann/Photos.mdb", "is not of the form"},
    };
    preferences.ServerCatalogue = "postgresql://db.example/kept";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        sink().messages.clear();
        TfrmPreferences dialog(preferences);
        dialog.show();
        dialog.ui().edtServerCatalogue->setText(QString::fromUtf8(c.typed));
        dialog.ui().pages->setCurrentIndex(0);
        dialog.ui().edtThumbnailSize->setValue(300);
        QTest::mouseClick(dialog.ui().btnOK, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(sink().count("error"), 1);
        const QString shown = sink().messages.back().text;
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
        EXPECT_FALSE(shown.contains("s3cret")) << shown.toStdString();
        // The page with the field is shown, and nothing was taken over.
        EXPECT_EQ(dialog.ui().pages->currentIndex(), 2);
        EXPECT_EQ(preferences.ServerCatalogue, "postgresql://db.example/kept");
        EXPECT_EQ(preferences.ThumbnailSize, 160);
    }
}

TEST(AboutDialog, ShowsTheVersionAndOpensTheHomePageThroughTheOpener)
{
    QList<QUrl> opened;
    dialogkit::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    {
        TfrmAbout dialog;
        EXPECT_EQ(dialog.windowTitle(), "About Pixlore");
        EXPECT_EQ(dialog.ui().lblVersion->text(), "Version 1.2");
        EXPECT_TRUE(dialog.ui().lblHomePage->text().contains(homePageAddress()));
        EXPECT_FALSE(dialog.ui().txtCredits->toPlainText().isEmpty());
        dialog.ui().lblHomePage->linkActivated(homePageAddress());
        EXPECT_EQ(opened, QList<QUrl>({QUrl(homePageAddress())}));
        QTest::mouseClick(dialog.ui().btnOK, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    dialogkit::setUrlOpener({});
}

} // namespace
