#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCatalog;
class TCategory;

// The dialog in which a category is created or edited: its name, its type (which is also its
// icon) and its parent, with a summary of what it holds. OK writes the fields into the
// category and saves it; Cancel leaves it untouched.
class TfrmCategory : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        QLabel* lblInfo;
        QComboBox* cboType;
        QComboBox* cboParent;
        QLineEdit* edtName;
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };

    explicit TfrmCategory(QWidget* parent = nullptr);

    // Fills the dialog from the category. With the catalogue given, a changed parent of an
    // existing category also moves it in the catalogue's lists.
    void ShowCategory(TCategory& category, TCatalog* catalog = nullptr);
    const Ui& ui() const { return m_ui; }

private:
    void FillParentList(qint64 categoryID);
    void btnOKClick();

    Ui m_ui;
    TCategory* m_category = nullptr;
    TCatalog* m_catalog = nullptr;
};

// Runs the category dialog on the category; true when it closed with OK (the category has
// then been saved). With a refusal (see dialogkit::refuseSaving) it only shows the category.
bool EditCategory(TCategory& category, TCatalog* catalog, QWidget* parent,
                  const QString& refusal = QString());
