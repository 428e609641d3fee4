/*
 * Fills and shows the read-only catalogue summary. The constructor lays out empty fields, and
 * ShowCatalog counts the catalogue's contents if that has not been done yet, then fills them.
 * ShowCatalogSummary runs both and then shows the dialog modally.
 */
#include "ui/Form_Catalog.h"

#include "model/DisplayText.h"
#include "model/Manage_Objects.h"
#include "ui/DialogKit.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCatalog::TfrmCatalog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Catalog"));
    auto* group = new QGroupBox(QStringLiteral("Catalog"), this);
    auto* form = new QFormLayout(group);
    m_ui.lblContains = dialogkit::valueLabel(QStringLiteral("Contains"), group);
    m_ui.lblSize = dialogkit::valueLabel(QStringLiteral("Size"), group);
    m_ui.lblDatabase = dialogkit::readOnlyText(QStringLiteral("Database"), 3, group);
    m_ui.lblDatabase->setMinimumWidth(m_ui.lblDatabase->fontMetrics().averageCharWidth() * 48);
    form->addRow(QStringLiteral("Contains:"), m_ui.lblContains);
    form->addRow(QStringLiteral("Size:"), m_ui.lblSize);
    form->addRow(QStringLiteral("Database:"), m_ui.lblDatabase);

    const auto row = dialogkit::layOut(this, group, [this] { accept(); });
    m_ui.btnOK = row.ok;
    m_ui.btnCancel = row.cancel;
    dialogkit::fixSize(this);
}

void TfrmCatalog::ShowCatalog(TCatalog& catalog)
{
    // The counting runs only once. After that the Counted flag keeps the stored counts, even if
    // the catalogue has changed.
    if (!catalog.Counted)
        catalog.CountContents();
    m_ui.lblContains->setText(
        QStringLiteral("%1 categories, %2 volumns")
            .arg(numberText(catalog.CategoryCount, 0), numberText(catalog.VolumnCount, 0)));
    m_ui.lblDatabase->setPlainText(catalog.DatabasePath);
    // The file as it stands now: it grows with every volume added since the start.
    const QFileInfo file(catalog.DatabasePath);
    // The file's current size is used when it exists at the path. Otherwise the stored
    // DatabaseSize is shown instead.
    m_ui.lblSize->setText(kilobyteText(file.exists() ? file.size() : catalog.DatabaseSize));
    m_ui.btnOK->setFocus();
}

void ShowCatalogSummary(TCatalog& catalog, QWidget* parent)
{
    TfrmCatalog dialog(parent);
    dialog.ShowCatalog(catalog);
    dialog.exec();
}
