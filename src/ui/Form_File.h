#pragma once

#include <QDialog>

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
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };

    explicit TfrmFile(QWidget* parent = nullptr);
    void ShowFile(TBaseFile& file);
    const Ui& ui() const { return m_ui; }

private:
    void btnOKClick();

    Ui m_ui;
    TBaseFile* m_file = nullptr;
};

// Loads the full record of the file with key `fileID` and runs the file dialog on it; true
// when OK changed the description (the thumbnail frame then shows it anew). With a refusal
// (see dialogkit::refuseSaving) it only shows the file.
bool ShowFileProperties(DBConnection& connection, qint64 fileID, QWidget* parent,
                        const QString& refusal = QString());
