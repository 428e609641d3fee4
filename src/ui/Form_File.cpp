/*
 * Builds the file properties dialog, fills it from a loaded file record, lists the same content on
 * other volumes and saves the edited description on OK. ShowFileProperties is the usual path: it
 * loads the TFile by key, calls ShowFile and then ShowCopies on a new TfrmFile, applies any
 * refusal, runs it modally and reports whether the description changed. The dialog keeps a pointer
 * to the file passed to ShowFile, and btnOKClick writes through that pointer. copiesOnOtherVolumes
 * turns a catalogue without a digest table, a file without a digest, and any thrown std::exception
 * into "not known".
 */
#include "ui/Form_File.h"

#include "app/Log.h"
#include "app/PixloreError.h"
#include "cataloguing/Manage_Files.h"
#include "model/DisplayText.h"
#include "model/ObjectEdits.h"
#include "ui/DialogKit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ShowFile must run before OK can be clicked: btnOKClick dereferences the file pointer that
// ShowFile stores, which starts out null.
TfrmFile::TfrmFile(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New File"));
    auto* group = new QGroupBox(QStringLiteral("File"), this);
    auto* form = new QFormLayout(group);
    m_ui.lblVolumn = dialogkit::elidedValueLabel(QStringLiteral("Volumn"), group);
    m_ui.lblSerialNumber = dialogkit::valueLabel(QStringLiteral("Serial Number"), group);
    m_ui.lblName = dialogkit::elidedValueLabel(QStringLiteral("File Name"), group);
    m_ui.lblType = dialogkit::valueLabel(QStringLiteral("Type"), group);
    m_ui.lblSize = dialogkit::valueLabel(QStringLiteral("Size"), group);
    m_ui.lblInfo = dialogkit::readOnlyText(QStringLiteral("Info"), 2, group);
    m_ui.lblExtra = dialogkit::readOnlyText(QStringLiteral("Extra"), 8, group);
    m_ui.edtDesc = dialogkit::descriptionEdit(QStringLiteral("Description"), 0, 4, group);
    m_ui.lblCopies = dialogkit::readOnlyText(QStringLiteral("Copies on other volumes"), 3, group);
    m_ui.lblCopies->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The eight-line Extra box is made at least about 60 average characters wide, which also
    // widens the form, because fixSize then sets the dialog's size from its contents.
    m_ui.lblExtra->setMinimumWidth(m_ui.lblExtra->fontMetrics().averageCharWidth() * 60);

    // Serial number beside the volume, size beside the type.
    auto pair = [group](QWidget* left, const QString& caption, QWidget* right) {
        auto* box = new QWidget(group);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(left, 1);
        row->addSpacing(12);
        row->addWidget(new QLabel(caption, box));
        row->addWidget(right);
        return box;
    };
    form->addRow(QStringLiteral("Volumn:"),
                 pair(m_ui.lblVolumn, QStringLiteral("Serial Number:"), m_ui.lblSerialNumber));
    form->addRow(QStringLiteral("File Name:"), m_ui.lblName);
    form->addRow(QStringLiteral("Type:"),
                 pair(m_ui.lblType, QStringLiteral("Size:"), m_ui.lblSize));
    form->addRow(QStringLiteral("Info:"), m_ui.lblInfo);
    form->addRow(QStringLiteral("Extra"), m_ui.lblExtra);
    dialogkit::addRow(form, QStringLiteral("&Description:"), m_ui.edtDesc);
    form->addRow(QStringLiteral("Copies on other volumes:"), m_ui.lblCopies);

    // layOut connects OK to btnOKClick and returns the two buttons, which are kept in m_ui so that
    // the tab order and refuseSaving can reach them.
    const auto row = dialogkit::layOut(this, group, [this] { btnOKClick(); });
    m_ui.btnOK = row.ok;
    m_ui.btnCancel = row.cancel;
    // Tab starts on the buttons, then moves through the text boxes. The value labels are left out
    // of the list.
    dialogkit::tabOrder(
        {m_ui.btnOK, m_ui.btnCancel, m_ui.lblInfo, m_ui.lblExtra, m_ui.edtDesc, m_ui.lblCopies});
    dialogkit::fixSize(this);
}

void TfrmFile::ShowFile(TBaseFile& file)
{
    // Only a pointer is kept, so the file must outlive the dialog. ShowFileProperties keeps it on
    // the stack for the whole exec.
    m_file = &file;
    m_ui.lblVolumn->setFullText(file.VolumnName);
    m_ui.lblSerialNumber->setText(file.SerialNumber);
    m_ui.lblName->setFullText(file.Name);
    m_ui.lblType->setText(file.FileType);
    m_ui.lblSize->setText(fileSizeInUnitsText(file.Size));
    dialogkit::setStoredText(m_ui.lblInfo, file.FileInfo);
    dialogkit::setStoredText(m_ui.lblExtra, file.ExtraInfo);
    dialogkit::setStoredText(m_ui.edtDesc, file.Description);
    setWindowTitle(QStringLiteral("File - %1").arg(file.Name));
    m_ui.btnOK->setFocus();
}

// Each case gives a fixed text: nullopt gives the "not known" line, an empty list gives "None",
// and otherwise each copy gives one "location / name" line. For example, a copy named a.jpg at
// location Disc2/Photos gives "Disc2/Photos / a.jpg".
void TfrmFile::ShowCopies(const std::optional<std::vector<DuplicateFile>>& copies)
{
    QStringList lines;
    if (!copies) {
        lines << QStringLiteral("Not known: update the volume to compare its files.");
    } else if (copies->empty()) {
        lines << QStringLiteral("None");
    } else {
        for (const DuplicateFile& copy : *copies)
            lines << QStringLiteral("%1 / %2").arg(copy.location, copy.name);
    }
    m_ui.lblCopies->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmFile::btnOKClick()
{
    // The description is saved through the stored file, and the dialog is accepted only if
    // changeFileDescription returns instead of throwing.
    changeFileDescription(*m_file, dialogkit::storedText(m_ui.edtDesc));
    accept();
}

std::optional<std::vector<DuplicateFile>> copiesOnOtherVolumes(DBConnection& connection,
                                                               qint64 fileID)
{
    try {
        DigestStore store(connection);
        // A missing table, or a failed read of this file's digest, both mean the copies cannot be
        // told. This is different from an empty list, which means none were found.
        if (!store.hasTable() || !store.read(fileID))
            return std::nullopt;
        return store.copiesOnOtherVolumes(fileID);
    } catch (const std::exception& error) {
        WriteLog(errorText(error));
        return std::nullopt;
    }
}

bool ShowFileProperties(DBConnection& connection, qint64 fileID, QWidget* parent,
                        const QString& refusal)
{
    TFile file(connection);
    file.SetID(fileID);
    file.Load();
    // The description is copied before the dialog runs so that the result can tell a real change.
    // Pressing OK without editing the text returns false.
    const QString before = file.Description;
    TfrmFile dialog(parent);
    dialog.ShowFile(file);
    // An empty file is compared with nothing (its digest would say nothing).
    dialog.ShowCopies(file.Size > 0 ? copiesOnOtherVolumes(connection, fileID)
                                    : std::vector<DuplicateFile>());
    dialogkit::refuseSaving({dialog.ui().btnOK, dialog.ui().btnCancel}, refusal);
    // The result is true only when OK was pressed and the stored description now differs from the
    // copy taken before.
    return dialog.exec() == QDialog::Accepted && file.Description != before;
}
