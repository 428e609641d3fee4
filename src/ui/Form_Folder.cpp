/*
 * Builds the folder properties dialog, fills it from a TFolder, and on OK saves the description
 * together with the state of the "Apply description to all files" box. EditFolder shows the
 * folder, applies any refusal, runs the dialog modally and reports whether the description
 * changed. The dialog keeps a pointer to the folder from ShowFolder, and btnOKClick writes through
 * it.
 */
#include "ui/Form_Folder.h"

#include "model/DisplayText.h"
#include "model/Manage_Objects.h"
#include "model/ObjectEdits.h"
#include "ui/DialogKit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFolder::TfrmFolder(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Folder"));
    auto* group = new QGroupBox(QStringLiteral("Folder"), this);
    auto* form = new QFormLayout(group);
    m_ui.lblName = dialogkit::elidedValueLabel(QStringLiteral("Name"), group);
    m_ui.lblSubordinate = dialogkit::valueLabel(QStringLiteral("Contains"), group);
    m_ui.lblSize = dialogkit::valueLabel(QStringLiteral("Size"), group);
    m_ui.edtDesc = dialogkit::descriptionEdit(QStringLiteral("Description"), 0, 5, group);
    // The description box is made at least about 44 average characters wide, so that the
    // fixed-size dialog is not too narrow for typing.
    m_ui.edtDesc->setMinimumWidth(m_ui.edtDesc->fontMetrics().averageCharWidth() * 44);
    form->addRow(QStringLiteral("Name:"), m_ui.lblName);
    form->addRow(QStringLiteral("Contains:"), m_ui.lblSubordinate);
    form->addRow(QStringLiteral("Size:"), m_ui.lblSize);
    dialogkit::addRow(form, QStringLiteral("&Description:"), m_ui.edtDesc);

    m_ui.chkApplyToAll = new QCheckBox(QStringLiteral("&Apply description to all files"), this);
    m_ui.chkApplyToAll->setAccessibleName(QStringLiteral("Apply description to all files"));
    // The checkbox is handed to layOut, which places it in the button row. OK runs btnOKClick.
    const auto row = dialogkit::layOut(
        this, group, [this] { btnOKClick(); }, m_ui.chkApplyToAll);
    m_ui.btnOK = row.ok;
    m_ui.btnCancel = row.cancel;
    // Tab starts in the description, the only editable field, and moves to the checkbox and then
    // to the buttons.
    dialogkit::tabOrder({m_ui.edtDesc, m_ui.chkApplyToAll, m_ui.btnOK, m_ui.btnCancel});
    dialogkit::fixSize(this);
}

void TfrmFolder::ShowFolder(TFolder& folder)
{
    // Only a pointer is kept. EditFolder's caller owns the folder and must keep it alive through
    // exec.
    m_folder = &folder;
    m_ui.lblName->setFullText(folder.Name);
    // Size, sub-folder count and file count come from the folder object's own totals; the database
    // is not queried.
    m_ui.lblSize->setText(kilobyteText(folder.TotalSize()));
    m_ui.lblSubordinate->setText(folderFileCountText(folder.SubFolderCount(), folder.FileCount()));
    dialogkit::setStoredText(m_ui.edtDesc, folder.Description);
    m_ui.btnOK->setFocus();
}

void TfrmFolder::btnOKClick()
{
    // The checkbox state goes to changeFolderDescription with the new text. The dialog closes only
    // if that call returns.
    changeFolderDescription(*m_folder, dialogkit::storedText(m_ui.edtDesc),
                            m_ui.chkApplyToAll->isChecked());
    accept();
}

bool EditFolder(TFolder& folder, QWidget* parent, const QString& refusal)
{
    TfrmFolder dialog(parent);
    dialog.ShowFolder(folder);
    dialogkit::refuseSaving({dialog.ui().btnOK, dialog.ui().btnCancel}, refusal);
    // The copy taken before exec lets the result tell an edited description from OK pressed on
    // unchanged text.
    const QString before = folder.Description;
    return dialog.exec() == QDialog::Accepted && folder.Description != before;
}
