#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCatalog;

// The catalogue summary: how many categories and volumes it holds, the size of the catalogue
// file and its path. Both buttons only close it.
class TfrmCatalog : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        QLabel* lblContains;
        QLabel* lblSize;
        QPlainTextEdit* lblDatabase;
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };

    explicit TfrmCatalog(QWidget* parent = nullptr);
    // The counts are those of the first summary of the run (the root counts once).
    void ShowCatalog(TCatalog& catalog);
    const Ui& ui() const { return m_ui; }

private:
    Ui m_ui;
};

void ShowCatalogSummary(TCatalog& catalog, QWidget* parent);
