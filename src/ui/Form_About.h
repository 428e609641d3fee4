#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: the logo, a credits note, the version and the home page as a link.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        QLabel* imgLogo;
        QPlainTextEdit* txtCredits;
        QLabel* lblVersion;
        QLabel* lblHomePage;
        QPushButton* btnOK;
    };

    explicit TfrmAbout(QWidget* parent = nullptr);
    const Ui& ui() const { return m_ui; }

private:
    void lblHomePageClick();

    Ui m_ui;
};

void showAbout(QWidget* parent);
