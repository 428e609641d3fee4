/*
 * Creates or edits a category in a modal dialog. ShowCategory binds the dialog to a category and
 * an optional catalogue, fills the parent list and copies the category's fields in. btnOKClick
 * checks the name, then writes the fields back. It saves either through the catalogue's
 * MoveCategory or through the category's own Save, and restores the old fields when saving fails.
 * EditCategory connects these steps and reports whether the dialog closed with OK.
 */
#include "ui/Form_Category.h"

#include "app/Messages.h"
#include "model/DisplayText.h"
#include "model/Manage_Objects.h"
#include "model/ObjectEdits.h"
#include "ui/DialogKit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The position in this list is the type's combo index and the category's ImageIndex, 0 to 3, and
// each item also stores that index as its data.
const char* const kTypeNames[] = {"Image", "Music", "Video", "Other"};

} // namespace

TfrmCategory::TfrmCategory(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Category"));
    auto* group = new QGroupBox(QStringLiteral("Category"), this);
    auto* form = new QFormLayout(group);
    m_ui.lblInfo = dialogkit::valueLabel(QStringLiteral("Contains"), group);
    m_ui.cboType = new QComboBox(group);
    for (int i = 0; i < 4; ++i)
        m_ui.cboType->addItem(dialogkit::categoryTypeIcon(i), QLatin1String(kTypeNames[i]), i);
    m_ui.cboParent = new QComboBox(group);
    m_ui.cboParent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ui.cboParent->setMinimumContentsLength(24);
    m_ui.edtName = new QLineEdit(group);
    form->addRow(dialogkit::caption(QStringLiteral("Contains:"), m_ui.lblInfo, group),
                 m_ui.lblInfo);
    dialogkit::addRow(form, QStringLiteral("&Type:"), m_ui.cboType);
    dialogkit::addRow(form, QStringLiteral("&Parent Category:"), m_ui.cboParent);
    dialogkit::addRow(form, QStringLiteral("&Name:"), m_ui.edtName);

    const auto row = dialogkit::layOut(this, group, [this] { btnOKClick(); });
    m_ui.btnOK = row.ok;
    m_ui.btnCancel = row.cancel;
    dialogkit::tabOrder({m_ui.cboType, m_ui.cboParent, m_ui.edtName, m_ui.btnOK, m_ui.btnCancel});
    dialogkit::fixSize(this);
}

void TfrmCategory::ShowCategory(TCategory& category, TCatalog* catalog)
{
    m_category = &category;
    m_catalog = catalog;
    // This must come after m_category is set, because FillParentList takes the database connection
    // from it.
    FillParentList(category.ID);
    const int parentAt = m_ui.cboParent->findData(category.ParentCategoryID);
    // If the stored parent is not among the choices, findData gives -1 and "None" at index 0 is
    // shown.
    m_ui.cboParent->setCurrentIndex(parentAt < 0 ? 0 : parentAt);
    if (!category.IsNew())
        setWindowTitle(QStringLiteral("Category - %1").arg(category.Name));
    m_ui.lblInfo->setText(QStringLiteral("%1 Volumns, %2 Folders, %3 Files")
                              .arg(numberText(category.VolumnCount(), 0),
                                   numberText(category.FolderCount(), 0),
                                   numberText(category.FileCount(), 0)));
    m_ui.edtName->setText(category.Name);
    // ImageIndex is clamped to the four types: 7 shows as Other and -1 as Image.
    m_ui.cboType->setCurrentIndex(qBound(0, category.ImageIndex, 3));
    m_ui.edtName->setFocus();
}

void TfrmCategory::FillParentList(qint64 categoryID)
{
    m_ui.cboParent->clear();
    // "None" carries ID 0, which is what gets saved as the parent when it is chosen.
    m_ui.cboParent->addItem(QStringLiteral("None"), 0);
    // The category itself and those below it cannot become its parent.
    for (const CategoryChoice& choice : categoryChoices(m_category->connection(), categoryID))
        m_ui.cboParent->addItem(dialogkit::categoryTypeIcon(choice.imageIndex), choice.name,
                                choice.id);
}

void TfrmCategory::btnOKClick()
{
    if (m_ui.edtName->text().isEmpty()) {
        ShowError(QStringLiteral("Category name can not be empty."));
        m_ui.edtName->setFocus();
        return;
    }
    TCategory& category = *m_category;
    const QString oldName = category.Name;
    const int oldType = category.ImageIndex;
    const qint64 oldParent = category.ParentCategoryID;
    const qint64 newParent = m_ui.cboParent->currentData().toLongLong();
    category.Name = m_ui.edtName->text();
    category.ImageIndex = m_ui.cboType->currentIndex();

    bool saved = false;
    try {
        // Only an existing category whose parent changed, and only with a catalogue given, goes
        // through MoveCategory. A new category, or one edited without a catalogue, gets its parent
        // set directly and is saved on its own.
        if (!category.IsNew() && m_catalog && newParent != oldParent) {
            saved = m_catalog->MoveCategory(category, newParent);
        } else {
            category.ParentCategoryID = newParent;
            saved = category.Save(WriteErrors::Report);
        }
    } catch (const CategoryCycleError& e) {
        // A cycle is reported here. For other exceptions, saved stays false and the rollback below
        // still runs.
        ShowError(QString::fromUtf8(e.what()));
    } catch (const std::exception&) {
        // The database layer has shown what failed.
    }
    if (!saved) {
        // All three fields are restored, even when MoveCategory failed partway, so a failed OK
        // leaves the object as it was and the dialog stays open.
        category.Name = oldName;
        category.ImageIndex = oldType;
        category.ParentCategoryID = oldParent;
        return;
    }
    accept();
}

bool EditCategory(TCategory& category, TCatalog* catalog, QWidget* parent, const QString& refusal)
{
    TfrmCategory dialog(parent);
    dialog.ShowCategory(category, catalog);
    // The refusal is applied after the dialog has been filled and before it runs.
    dialogkit::refuseSaving({dialog.ui().btnOK, dialog.ui().btnCancel}, refusal);
    return dialog.exec() == QDialog::Accepted;
}
