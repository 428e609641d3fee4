#pragma once

#include "model/DigestStore.h"

#include <QDialog>

#include <optional>
#include <vector>

class DBConnection;
class ElidedLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TBaseFile;

// What the catalogue knows about a file: its volume, name, type, size and information
// texts, and its description, which OK saves.
class TfrmFile : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        ElidedLabel* lblVolumn;
        QLabel* lblSerialNumber;
        ElidedLabel* lblName;
        QLabel* lblType;
        QLabel* lblSize;
        QPlainTextEdit* lblInfo;
        QPlainTextEdit* lblExtra;
        QPlainTextEdit* edtDesc;
        QPlainTextEdit* lblCopies;
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };

    explicit TfrmFile(QWidget* parent = nullptr);
    void ShowFile(TBaseFile& file);
    // The same file on other volumes, one place a line; "None" when there is none, and that
    // it is not known when the file's content was never compared (no digest stored).
    void ShowCopies(const std::optional<std::vector<DuplicateFile>>& copies);
    const Ui& ui() const { return m_ui; }

private:
    void btnOKClick();

    Ui m_ui;
    TBaseFile* m_file = nullptr;
};

// The same file on other volumes; none when this cannot be told (the file has no digest, or
// the catalogue keeps none). Errors of the engine are logged and give none too: the dialog
// opens all the same.
std::optional<std::vector<DuplicateFile>> copiesOnOtherVolumes(DBConnection& connection,
                                                               qint64 fileID);

// Loads the full record of the file with key `fileID` and runs the file dialog on it; true
// when OK changed the description (the thumbnail frame then shows it anew). With a refusal
// (see dialogkit::refuseSaving) it only shows the file.
bool ShowFileProperties(DBConnection& connection, qint64 fileID, QWidget* parent,
                        const QString& refusal = QString());
