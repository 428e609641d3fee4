#include "ui/Form_Preferences.h"

#include "app/Preferences.h"
#include "ui/DialogKit.h"

#include <QFormLayout>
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
    m_ui.edtHTMLFileName->setMinimumWidth(m_ui.edtHTMLFileName->fontMetrics().averageCharWidth() *
                                          30);
    dialogkit::addRow(htmlForm, QStringLiteral("&File Name"), m_ui.edtHTMLFileName);
    m_ui.pages->addTab(htmlPage, QStringLiteral("HTML"));
    m_ui.pages->setCurrentIndex(0);

    const auto row = dialogkit::layOut(this, m_ui.pages, [this] { btnOKClick(); });
    m_ui.btnOK = row.ok;
    m_ui.btnCancel = row.cancel;
    dialogkit::fixSize(this);

    // FormCreate: the fields from the settings.
    m_ui.edtThumbnailSize->setValue(preferences.ThumbnailSize);
    m_ui.edtQuality->setValue(preferences.CompressionQuality);
    m_ui.edtHTMLFileName->setText(preferences.DefaultFileName);
    m_ui.edtThumbnailSize->setFocus();
}

void TfrmPreferences::btnOKClick()
{
    m_preferences.ThumbnailSize = m_ui.edtThumbnailSize->clampedValue();
    m_preferences.CompressionQuality = m_ui.edtQuality->clampedValue();
    m_preferences.DefaultFileName = m_ui.edtHTMLFileName->text();
    accept();
}

void showPreferences(TPixlorePreferences& preferences, QWidget* parent)
{
    TfrmPreferences dialog(preferences, parent);
    dialog.exec();
}
