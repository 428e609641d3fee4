/*
 * Builds a modal dialog with three tabs: thumbnail size and quality, the HTML export file name,
 * and the shared catalogue location. It fills the fields from the preferences object it is given
 * and keeps a reference to that object. Nothing is written back until OK passes btnOKClick's check
 * of the server location, so closing any other way leaves the settings as they were.
 * showPreferences creates the dialog on the stack and runs it.
 */
#include "ui/Form_Preferences.h"

#include "app/Messages.h"
#include "app/PixloreError.h"
#include "app/Preferences.h"
#include "app/ServerLocation.h"
#include "ui/DialogKit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmPreferences::TfrmPreferences(TPixlorePreferences& preferences, QWidget* parent)
    : QDialog(parent), m_preferences(preferences)
{
    setWindowTitle(QStringLiteral("Preferences"));
    m_ui.pages = new QTabWidget(this);

    auto* thumbnailPage = new QWidget(m_ui.pages);
    auto* thumbnailForm = new QFormLayout(thumbnailPage);
    m_ui.edtThumbnailSize = new ClampingSpinBox(thumbnailPage);
    // Both spin boxes have a lower bound of 1, so a size or quality of zero cannot be entered.
    m_ui.edtThumbnailSize->setRange(1, kMaxThumbnailSize);
    m_ui.edtQuality = new ClampingSpinBox(thumbnailPage);
    m_ui.edtQuality->setRange(1, kMaxQuality);
    // Every image gets a thumbnail, so the page offers no choice about it: the CreateThumbnail
    // setting is kept in the settings file as it stands and not consulted.
    dialogkit::addRow(thumbnailForm, QStringLiteral("&Size"), m_ui.edtThumbnailSize);
    dialogkit::addRow(thumbnailForm, QStringLiteral("Compression &Quality"), m_ui.edtQuality);
    m_ui.pages->addTab(thumbnailPage, QStringLiteral("Thumbnail"));

    auto* htmlPage = new QWidget(m_ui.pages);
    auto* htmlForm = new QFormLayout(htmlPage);
    m_ui.edtHTMLFileName = new QLineEdit(htmlPage);
    // About 30 average characters wide, measured in the dialog's own font.
    m_ui.edtHTMLFileName->setMinimumWidth(m_ui.edtHTMLFileName->fontMetrics().averageCharWidth() *
                                          30);
    dialogkit::addRow(htmlForm, QStringLiteral("&File Name"), m_ui.edtHTMLFileName);
    m_ui.pages->addTab(htmlPage, QStringLiteral("HTML"));

    auto* cataloguePage = new QWidget(m_ui.pages);
    auto* catalogueForm = new QFormLayout(cataloguePage);
    m_ui.edtServerCatalogue = new QLineEdit(cataloguePage);
    m_ui.edtServerCatalogue->setPlaceholderText(QStringLiteral("postgresql://user@host/database"));
    // Wide enough for a location with a host, a port and a database name.
    m_ui.edtServerCatalogue->setMinimumWidth(
        m_ui.edtServerCatalogue->fontMetrics().averageCharWidth() * 44);
    dialogkit::addRow(catalogueForm, QStringLiteral("Shared &catalogue"), m_ui.edtServerCatalogue);
    auto* hint = new QLabel(QStringLiteral("A catalogue on a PostgreSQL server, with its "
                                           "password in ~/.pgpass. Empty: the catalogue file "
                                           "in Pixlore's home. Opened at the next start."),
                            cataloguePage);
    hint->setWordWrap(true);
    catalogueForm->addRow(hint);
    m_ui.pages->addTab(cataloguePage, QStringLiteral("Catalogue"));
    // The dialog always opens on the Thumbnail tab, whichever tab was shown last time.
    m_ui.pages->setCurrentIndex(0);

    // OK runs btnOKClick rather than accepting directly, so the check of the server location can
    // keep the dialog open.
    const auto row = dialogkit::layOut(this, m_ui.pages, [this] { btnOKClick(); });
    m_ui.btnOK = row.ok;
    m_ui.btnCancel = row.cancel;
    dialogkit::fixSize(this);

    // FormCreate: the fields from the settings.
    m_ui.edtThumbnailSize->setValue(preferences.ThumbnailSize);
    m_ui.edtQuality->setValue(preferences.CompressionQuality);
    m_ui.edtHTMLFileName->setText(preferences.DefaultFileName);
    m_ui.edtServerCatalogue->setText(preferences.ServerCatalogue);
    m_ui.edtThumbnailSize->setFocus();
}

void TfrmPreferences::btnOKClick()
{
    // The text is trimmed, so a field holding only spaces counts as empty and means the local
    // catalogue file. The trimmed form is what gets stored.
    const QString server = m_ui.edtServerCatalogue->text().trimmed();
    if (!server.isEmpty()) {
        try {
            // The parsed result is discarded. The call only checks the location, throwing
            // PixloreError if the location cannot be used.
            parseServerLocation(server);
        } catch (const PixloreError& e) {
            // The edit's parent is the Catalogue page itself, so this switches to that tab before
            // focusing the field and showing the reason.
            m_ui.pages->setCurrentWidget(m_ui.edtServerCatalogue->parentWidget());
            m_ui.edtServerCatalogue->setFocus();
            ShowError(e.message());
            return;
        }
    }
    // Settings are written only after the server check has passed, so a refusal leaves every field
    // in the preferences untouched.
    m_preferences.ServerCatalogue = server;
    m_preferences.ThumbnailSize = m_ui.edtThumbnailSize->clampedValue();
    m_preferences.CompressionQuality = m_ui.edtQuality->clampedValue();
    m_preferences.DefaultFileName = m_ui.edtHTMLFileName->text();
    accept();
}

void showPreferences(TPixlorePreferences& preferences, QWidget* parent)
{
    // The result of exec is ignored because OK has already written into the preferences. The
    // preferences must outlive the call.
    TfrmPreferences dialog(preferences, parent);
    dialog.exec();
}
