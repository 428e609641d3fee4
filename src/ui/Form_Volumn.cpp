/*
 * Catalogues a new volume from a folder or mounted medium the user picks, or edits the name,
 * description and category of one already catalogued. EditVolumn creates the dialog and calls
 * ShowVolumn, which binds it to the caller's TVolumn and switches between new and existing mode.
 * Every way of picking a path (a click on the field, the browse button, the media list) ends in
 * ReadPath, which fills the volume object and refreshes the fields from it. On OK, a new volume is
 * checked first. The user may then update a matching catalogued volume instead, or the volume is
 * walked and stored. An existing volume is stored or moved to another category. browseForFolder
 * and listMedia are replaceable function members, and the dialog writes LastOpenedFolder and
 * FullDigests back into the preferences.
 */
#include "ui/Form_Volumn.h"

#include "app/Manage_Utilities.h"
#include "app/Messages.h"
#include "app/Preferences.h"
#include "cataloguing/AddVolume.h"
#include "cataloguing/UpdateVolume.h"
#include "metadata/SourceFile.h"
#include "model/DisplayText.h"
#include "model/Manage_Objects.h"
#include "model/ObjectEdits.h"
#include "model/VolumeMedium.h"
#include "ui/DialogKit.h"
#include "ui/Form_AddingVolumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

const char* const kBrowseTitle = "Select a Disk or Folder";

// For example, a medium labelled Photos mounted at /media/card becomes "Photos - /media/card
// (kind)". With no label, or a label equal to the mount point, it becomes "/media/card (kind)".
QString mediumText(const MountedMedium& medium)
{
    const QString kind = driveKindText(medium.kind);
    if (medium.label.isEmpty() || medium.label == medium.mountPoint)
        return QStringLiteral("%1 (%2)").arg(medium.mountPoint, kind);
    return QStringLiteral("%1 - %2 (%3)").arg(medium.label, medium.mountPoint, kind);
}

// A click on the read-only path field opens the folder browser, as its button does.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick))
    {
    }

protected:
    // The base result is returned, so the release still reaches the line edit. The filter only
    // adds the callback and never swallows the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_onClick();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

TfrmVolumn::TfrmVolumn(TPixlorePreferences& preferences, QWidget* parent)
    : QDialog(parent), m_preferences(preferences)
{
    // These defaults can be replaced after construction and before ShowVolumn runs. edtPathClick
    // and FillMediaList both cope with an empty function.
    browseForFolder = [](QWidget* owner, const QString& startIn) {
        return QFileDialog::getExistingDirectory(owner, QLatin1String(kBrowseTitle), startIn);
    };
    listMedia = [] { return pickableMedia(readMountTable()); };

    setWindowTitle(QStringLiteral("New Volumn"));
    auto* group = new QGroupBox(QStringLiteral("Volumn"), this);
    auto* form = new QFormLayout(group);

    m_pathRowField = new QWidget(group);
    auto* pathRow = new QHBoxLayout(m_pathRowField);
    pathRow->setContentsMargins(0, 0, 0, 0);
    m_ui.edtPath = new QLineEdit(m_pathRowField);
    // The path is picked, never typed: the field reads as a label does, without a frame
    // or an edit field's background.
    m_ui.edtPath->setReadOnly(true);
    m_ui.edtPath->setFrame(false);
    m_ui.edtPath->setBackgroundRole(QPalette::Window);
    QPalette flat = m_ui.edtPath->palette();
    flat.setBrush(QPalette::Base, flat.brush(QPalette::Window));
    m_ui.edtPath->setPalette(flat);
    m_ui.edtPath->setMinimumWidth(m_ui.edtPath->fontMetrics().averageCharWidth() * 40);
    // The filter is parented to the edit, so it is destroyed along with the edit.
    m_ui.edtPath->installEventFilter(new ClickFilter(m_ui.edtPath, [this] { edtPathClick(); }));
    m_ui.btnBrowse = new QToolButton(m_pathRowField);
    m_ui.btnBrowse->setText(QStringLiteral("..."));
    m_ui.btnBrowse->setAccessibleName(QStringLiteral("Browse"));
    m_ui.btnBrowse->setToolTip(QLatin1String(kBrowseTitle));
    m_ui.btnBrowse->setFocusPolicy(Qt::StrongFocus);
    // This label takes the place of the edit and the browse button when an existing volume is
    // shown. It stays hidden until ShowVolumn decides the mode.
    m_ui.lblPath = dialogkit::elidedValueLabel(QStringLiteral("Path"), m_pathRowField);
    pathRow->addWidget(m_ui.edtPath, 1);
    pathRow->addWidget(m_ui.btnBrowse);
    pathRow->addWidget(m_ui.lblPath, 1);
    m_ui.lblPath->hide();
    m_ui.edtPath->setAccessibleName(QStringLiteral("Path"));
    form->addRow(dialogkit::caption(QStringLiteral("&Path:"), m_ui.btnBrowse, group),
                 m_pathRowField);
    m_ui.btnBrowse->setAccessibleName(QStringLiteral("Browse"));

    m_ui.cboMedia = new QComboBox(group);
    m_ui.cboMedia->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ui.cboMedia->setMinimumContentsLength(30);
    dialogkit::addRow(form, QStringLiteral("&Media:"), m_ui.cboMedia);

    m_ui.lblSerialNumber = dialogkit::valueLabel(QStringLiteral("Serial Number"), group);
    m_ui.lblLabel = dialogkit::valueLabel(QStringLiteral("Label"), group);
    m_ui.lblType = dialogkit::valueLabel(QStringLiteral("Type"), group);
    m_ui.lblSubordinate = dialogkit::valueLabel(QStringLiteral("Contains"), group);
    m_ui.lblSize = dialogkit::valueLabel(QStringLiteral("Size"), group);
    form->addRow(QStringLiteral("Serial Number:"), m_ui.lblSerialNumber);
    // The medium's label, what is written on it: shown only when it has one.
    form->addRow(QStringLiteral("Label:"), m_ui.lblLabel);
    form->addRow(QStringLiteral("Type:"), m_ui.lblType);
    form->addRow(QStringLiteral("Contains:"), m_ui.lblSubordinate);
    form->addRow(QStringLiteral("Size:"), m_ui.lblSize);

    m_ui.cboCategory = new QComboBox(group);
    m_ui.cboCategory->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_ui.cboCategory->setMinimumContentsLength(24);
    dialogkit::addRow(form, QStringLiteral("&Category:"), m_ui.cboCategory);
    m_ui.edtName = new QLineEdit(group);
    m_ui.edtName->setMaxLength(kMaxNameLength);
    dialogkit::addRow(form, QStringLiteral("&Name:"), m_ui.edtName);
    m_ui.edtDescription =
        dialogkit::descriptionEdit(QStringLiteral("Description"), kMaxDescriptionLength, 4, group);
    dialogkit::addRow(form, QStringLiteral("&Description:"), m_ui.edtDescription);
    m_ui.chkFullDigests = new QCheckBox(QStringLiteral("Compute &full digests"), group);
    m_ui.chkFullDigests->setToolTip(
        QStringLiteral("Reads every file whole when volumes are added or updated, so that "
                       "duplicates are certain rather than probable. Takes as long as copying "
                       "the files."));
    form->addRow(QString(), m_ui.chkFullDigests);

    const auto row = dialogkit::layOut(this, group, [this] { btnOKClick(); });
    m_ui.btnOK = row.ok;
    m_ui.btnCancel = row.cancel;
    dialogkit::tabOrder({m_ui.edtPath, m_ui.btnBrowse, m_ui.cboMedia, m_ui.cboCategory,
                         m_ui.edtName, m_ui.edtDescription, m_ui.chkFullDigests, m_ui.btnOK,
                         m_ui.btnCancel});

    connect(m_ui.btnBrowse, &QToolButton::clicked, this, [this] { edtPathClick(); });
    // activated is emitted only for a choice the user makes, so the programmatic reset to index -1
    // in FillMediaList never reads a path.
    connect(m_ui.cboMedia, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { mediumPicked(index); });
    dialogkit::fixSize(this);
}

// The dialog keeps a pointer to volumn, and btnOKClick writes into it, so the object must outlive
// the dialog. This must be called before exec.
void TfrmVolumn::ShowVolumn(TVolumn& volumn, bool isNew, TCatalog* catalog)
{
    m_volumn = &volumn;
    m_isNew = isNew;
    m_catalog = catalog;
    // FillCategoryList reads categories through m_volumn's connection, so m_volumn has to be set
    // first.
    FillCategoryList(volumn.CategoryID);
    m_ui.chkFullDigests->setChecked(m_preferences.FullDigests);
    if (!isNew)
        setWindowTitle(QStringLiteral("Volumn - %1").arg(volumn.Name));

    // Existing volumes have no Media row, and their path is shown read-only in lblPath, because
    // only a new volume can be given a path.
    auto* form = qobject_cast<QFormLayout*>(m_ui.cboMedia->parentWidget()->layout());
    form->setRowVisible(m_ui.cboMedia, isNew);
    m_ui.edtPath->setVisible(isNew);
    m_ui.btnBrowse->setVisible(isNew);
    m_ui.lblPath->setVisible(!isNew);
    // The label row is cleared first. A new volume gets it back from ReadPath, and an existing one
    // from its stored medium.
    showLabel(QString());
    if (isNew) {
        FillMediaList();
        // The folder picked last, while it is still there; otherwise the user picks one.
        const QString last = m_preferences.LastOpenedFolder;
        // If the last folder has been removed or its medium unmounted, isDir is false. No path is
        // read and the counts shown are those of the volume object as it stands.
        if (!last.isEmpty() && QFileInfo(last).isDir()) {
            ReadPath(last);
        } else {
            showCounts();
        }
    } else {
        m_ui.edtName->setText(volumn.Name);
        dialogkit::setStoredText(m_ui.edtDescription, volumn.Description);
        m_ui.lblSerialNumber->setText(volumn.SerialNumber);
        showLabel(storedVolumeMedium(volumn.connection(), volumn.ID).label);
        m_ui.lblPath->setFullText(fileNameText(volumn.Path));
        m_ui.lblType->setText(volumn.VolumnType);
        showCounts();
    }
    m_ui.btnOK->setFocus();
}

void TfrmVolumn::FillCategoryList(qint64 selectID)
{
    m_ui.cboCategory->clear();
    for (const CategoryChoice& choice : categoryChoices(m_volumn->connection()))
        m_ui.cboCategory->addItem(dialogkit::categoryTypeIcon(choice.imageIndex), choice.name,
                                  choice.id);
    // If selectID is not among the categories, findData gives -1, and the first category is
    // selected instead.
    const int at = m_ui.cboCategory->findData(selectID);
    m_ui.cboCategory->setCurrentIndex(at < 0 ? 0 : at);
}

void TfrmVolumn::FillMediaList()
{
    m_ui.cboMedia->clear();
    // With no listMedia function set, the list is empty and stays disabled.
    const QVector<MountedMedium> media = listMedia ? listMedia() : QVector<MountedMedium>();
    for (const MountedMedium& medium : media)
        m_ui.cboMedia->addItem(dialogkit::volumnIcon(), mediumText(medium), medium.mountPoint);
    m_ui.cboMedia->setPlaceholderText(media.isEmpty()
                                          ? QStringLiteral("No removable or network media")
                                          : QStringLiteral("Pick a mounted medium"));
    // Index -1 leaves nothing selected, so the placeholder text is what shows.
    m_ui.cboMedia->setCurrentIndex(-1);
    m_ui.cboMedia->setEnabled(!media.isEmpty());
}

void TfrmVolumn::ReadPath(const QString& path)
{
    // The fields below are read back from the object that readVolumeMedium filled in, so what the
    // dialog shows is what OK will store.
    readVolumeMedium(*m_volumn, path);
    m_ui.edtPath->setText(fileNameText(m_volumn->Path));
    m_ui.edtPath->setToolTip(fileNameText(m_volumn->Path));
    // Moves the cursor to the start so a long path shows its beginning rather than its end.
    m_ui.edtPath->setCursorPosition(0);
    m_ui.edtName->setText(m_volumn->Name);
    dialogkit::setStoredText(m_ui.edtDescription, m_volumn->Description);
    m_ui.lblSerialNumber->setText(m_volumn->SerialNumber);
    // The label comes from the medium at the path, since a new volume has nothing stored yet.
    showLabel(mediumPlaceOf(path).label);
    m_ui.lblType->setText(m_volumn->VolumnType);
    showCounts();
}

void TfrmVolumn::showLabel(const QString& label)
{
    m_ui.lblLabel->setText(label);
    auto* form = qobject_cast<QFormLayout*>(m_ui.lblLabel->parentWidget()->layout());
    // The Label row is hidden whenever the label is empty.
    form->setRowVisible(m_ui.lblLabel, !label.isEmpty());
}

void TfrmVolumn::showCounts()
{
    m_ui.lblSubordinate->setText(
        folderFileCountText(m_volumn->FolderCount(), m_volumn->FileCount()));
    m_ui.lblSize->setText(kilobyteText(m_volumn->TotalSize()));
}

void TfrmVolumn::edtPathClick()
{
    if (!m_isNew || !browseForFolder)
        return;
    // The chooser opens where the user picked last, else in the home folder.
    const QString last = m_preferences.LastOpenedFolder;
    const QString startIn = !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
    const QString picked = browseForFolder(this, startIn);
    if (picked.isEmpty())
        return;
    // The path read is converted by fileNameFromQt, while LastOpenedFolder keeps the form the
    // chooser returned.
    ReadPath(fileNameFromQt(picked));
    m_preferences.LastOpenedFolder = picked;
}

void TfrmVolumn::mediumPicked(int index)
{
    const QString mountPoint = m_ui.cboMedia->itemData(index).toString();
    // An index with no mount point is ignored.
    if (mountPoint.isEmpty())
        return;
    ReadPath(mountPoint);
    m_preferences.LastOpenedFolder = mountPoint;
}

// Checks run in order: a category must exist, a path must have been picked, and that path must
// still be a folder. Any failure returns false, which keeps the dialog open with focus on the
// field to correct.
bool TfrmVolumn::checkNewVolumn()
{
    if (m_ui.cboCategory->count() == 0) {
        // A volume always belongs to a category; offer to make the first one.
        const bool create = ConfirmYesNo(
            QStringLiteral("A volumn belongs to a category, and there is no category yet.\n"
                           "Create a category now?"),
            QStringLiteral("No Category"));
        if (create && createCategory) {
            // An id above 0 means a category was made, and the list is refilled with it selected.
            // The method still returns false, so the user presses OK again.
            const qint64 id = createCategory();
            if (id > 0)
                FillCategoryList(id);
            m_ui.cboCategory->setFocus();
        }
        return false;
    }
    if (m_volumn->Path.isEmpty()) {
        ShowError(QStringLiteral("Pick the disk or folder to catalogue first."));
        m_ui.btnBrowse->setFocus();
        return false;
    }
    // This is checked again at OK time, because the medium may have been removed after it was
    // picked.
    if (pathKindOf(m_volumn->Path) != PathKind::Folder) {
        ShowError(
            QStringLiteral("The folder %1 cannot be found.").arg(fileNameText(m_volumn->Path)));
        m_ui.btnBrowse->setFocus();
        return false;
    }
    return true;
}

bool TfrmVolumn::offerUpdateInstead()
{
    // cleanPath makes /media/card/ and /media/card the same path when looking up an existing
    // volume.
    const QString path = QDir::cleanPath(m_volumn->Path);
    const CataloguedVolume found =
        findCataloguedVolume(m_volumn->connection(), path, mediumPlaceOf(path));
    // An id of 0 means nothing at this place is catalogued yet. Declining the question also falls
    // through, and the volume is added as new.
    if (found.id == 0 || !ConfirmYesNo(alreadyCataloguedQuestion(found), QStringLiteral("Confirm")))
        return false;
    // The catalogue's own object is read again after the update; without a catalogue, one
    // made for the purpose.
    TVolumn* existing = m_catalog ? m_catalog->findVolume(found.id) : nullptr;
    TVolumn own(m_volumn->connection());
    if (!existing) {
        own.SetID(found.id);
        own.Name = found.name;
        existing = &own;
    }
    // The update runs on the catalogue's own volume if it has one, otherwise on the temporary own.
    // m_updatedVolumnID is set only when the update finished without being cancelled or failing.
    const UpdateVolumeResult result = showUpdatingVolumn(*existing, path, m_preferences, this);
    if (!result.cancelled && result.error.isEmpty())
        m_updatedVolumnID = found.id;
    // Nothing new was added: the dialog closes as cancelled.
    reject();
    return true;
}

void TfrmVolumn::btnOKClick()
{
    TVolumn& volumn = *m_volumn;
    if (m_isNew && !checkNewVolumn())
        return;
    // Taken before any walk, which reads it; kept for the next add or update.
    m_preferences.FullDigests = m_ui.chkFullDigests->isChecked();
    if (m_isNew && offerUpdateInstead())
        return;
    if (m_ui.cboCategory->count() == 0)
        return; // an existing volume keeps its category
    // The category id comes from the combo box's item data, as FillCategoryList stored it.
    const qint64 categoryID = m_ui.cboCategory->currentData().toLongLong();
    volumn.Name = m_ui.edtName->text();
    volumn.Description = dialogkit::storedText(m_ui.edtDescription);

    if (m_isNew) {
        volumn.CategoryID = categoryID;
        // NotStarted returns without closing, leaving the dialog open. Cancelled closes it as
        // rejected, and only Added goes on to store the volume.
        switch (ShowAddingVolumn(volumn, m_preferences, this)) {
        case AddVolumnOutcome::Cancelled:
            reject();
            return;
        case AddVolumnOutcome::NotStarted:
            return; // the database layer has said why; the user may try again or cancel
        case AddVolumnOutcome::Added:
            break;
        }
        // The volume is stored only after the walk has added it.
        volumn.Store();
    } else if (m_catalog && categoryID != volumn.CategoryID) {
        // A change of category goes through the catalogue's MoveVolume instead of Store. If it
        // returns false, the dialog stays open.
        if (!m_catalog->MoveVolume(volumn, categoryID))
            return;
    } else {
        volumn.Store();
    }
    accept();
}

bool EditVolumn(TVolumn& volumn, bool isNew, TPixlorePreferences& preferences, TCatalog* catalog,
                QWidget* parent, const std::function<qint64()>& createCategory,
                qint64* updatedInstead, const QString& refusal)
{
    TfrmVolumn dialog(preferences, parent);
    dialog.createCategory = createCategory;
    dialog.ShowVolumn(volumn, isNew, catalog);
    dialogkit::refuseSaving({dialog.ui().btnOK, dialog.ui().btnCancel}, refusal);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Taking the update path rejects the dialog, so the call returns false. The caller learns of
    // the update only through this ID.
    if (updatedInstead)
        *updatedInstead = dialog.updatedVolumnID();
    return accepted;
}
