#pragma once

#include "app/MountTable.h"

#include <QDialog>

#include <functional>

class ElidedLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TCatalog;
class TPixlorePreferences;
class TVolumn;

// The dialog of a volume. For a new volume the user picks a folder or a mounted medium, the
// dialog reads the medium's label, serial number and type, the user picks the category and
// may change the name and add a description; OK catalogues the volume under the progress
// dialog. For an existing volume it shows what is stored and OK saves name, description and
// category.
class TfrmVolumn : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        QLineEdit* edtPath;
        QToolButton* btnBrowse;
        ElidedLabel* lblPath;
        QComboBox* cboMedia;
        QLabel* lblSerialNumber;
        QLabel* lblLabel;
        QLabel* lblType;
        QLabel* lblSubordinate;
        QLabel* lblSize;
        QComboBox* cboCategory;
        QLineEdit* edtName;
        QPlainTextEdit* edtDescription;
        // Whether adding and updating volumes digest every file's whole content; kept in the
        // preferences by OK.
        QCheckBox* chkFullDigests;
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };
    static constexpr int kMaxNameLength = 100;
    static constexpr int kMaxDescriptionLength = 255;

    explicit TfrmVolumn(TPixlorePreferences& preferences, QWidget* parent = nullptr);

    // Fills the dialog. With the catalogue given, a changed category of an existing volume
    // also moves it in the catalogue's lists.
    void ShowVolumn(TVolumn& volumn, bool isNew, TCatalog* catalog = nullptr);
    // Reads the medium behind `path` into the volume and shows it.
    void ReadPath(const QString& path);
    const Ui& ui() const { return m_ui; }
    bool isNewVolumn() const { return m_isNew; }
    // The catalogued volume that was updated instead of adding the same place again
    // (the user answered Yes to "This disc is already catalogued as ..."); 0 otherwise.
    qint64 updatedVolumnID() const { return m_updatedVolumnID; }

    // The folder browser; returns the chosen folder or "" (the desktop's folder chooser
    // unless replaced).
    std::function<QString(QWidget* parent, const QString& startIn)> browseForFolder;
    // The mounted media to offer (the mount table's unless replaced).
    std::function<QVector<MountedMedium>()> listMedia;
    // Runs the window's New Category command; returns the new category's key, or 0 when
    // none was made. Without it, a catalogue without categories only gets the refusal.
    std::function<qint64()> createCategory;

private:
    void FillCategoryList(qint64 selectID);
    void FillMediaList();
    void edtPathClick();
    void mediumPicked(int index);
    void btnOKClick();
    bool checkNewVolumn();
    // For a new volume at a place already catalogued, offers to update that volume instead;
    // true when the user took the offer (the dialog has then closed).
    bool offerUpdateInstead();
    void showCounts();
    // The medium's label in its row, hidden when it is empty.
    void showLabel(const QString& label);

    Ui m_ui;
    TPixlorePreferences& m_preferences;
    TVolumn* m_volumn = nullptr;
    TCatalog* m_catalog = nullptr;
    bool m_isNew = true;
    qint64 m_updatedVolumnID = 0;
    QWidget* m_pathRowField = nullptr;
};

// Runs the volume dialog; true when it closed with OK (a new volume has then been
// catalogued and stored; an existing one saved). A new volume whose scan was cancelled
// gives false, and its rows are gone. When the user chose to update the volume already
// catalogued at the new volume's place, false too, with that volume's key in
// *updatedInstead (0 otherwise): its object in the catalogue has been read again. With a
// refusal (see dialogkit::refuseSaving) it only shows the volume.
bool EditVolumn(TVolumn& volumn, bool isNew, TPixlorePreferences& preferences, TCatalog* catalog,
                QWidget* parent, const std::function<qint64()>& createCategory = {},
                qint64* updatedInstead = nullptr, const QString& refusal = QString());
