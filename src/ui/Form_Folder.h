#pragma once

#include <QDialog>

class ElidedLabel;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFolder;

// What the catalogue knows about a folder: name, counts and size over its whole subtree, and
// its description, which OK saves and can hand down to the files lying directly in it.
class TfrmFolder : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        ElidedLabel* lblName;
        QLabel* lblSubordinate;
        QLabel* lblSize;
        QPlainTextEdit* edtDesc;
        QCheckBox* chkApplyToAll;
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };

    explicit TfrmFolder(QWidget* parent = nullptr);
    void ShowFolder(TFolder& folder);
    const Ui& ui() const { return m_ui; }

private:
    void btnOKClick();

    Ui m_ui;
    TFolder* m_folder = nullptr;
};

// Runs the folder dialog; true when OK changed the description. With a refusal (see
// dialogkit::refuseSaving) it only shows the folder.
bool EditFolder(TFolder& folder, QWidget* parent, const QString& refusal = QString());
