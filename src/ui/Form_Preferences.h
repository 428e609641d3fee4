#pragma once

#include <QDialog>

class ClampingSpinBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TPixlorePreferences;

// The settings a user can change: thumbnails (size, JPEG quality), the file name of HTML
// exports and the catalogue on a PostgreSQL server shared with other desktops. OK copies them
// into the settings, which are written to Pixlore.ini when the program ends; a server
// location that cannot be used is refused with the reason and the dialog stays open. Cancel
// changes nothing.
class TfrmPreferences : public QDialog
{
    Q_OBJECT
public:
    struct Ui {
        QTabWidget* pages;
        ClampingSpinBox* edtThumbnailSize;
        ClampingSpinBox* edtQuality;
        QLineEdit* edtHTMLFileName;
        QLineEdit* edtServerCatalogue;
        QPushButton* btnOK;
        QPushButton* btnCancel;
    };
    static constexpr int kMaxThumbnailSize = 999999;
    static constexpr int kMaxQuality = 100;

    explicit TfrmPreferences(TPixlorePreferences& preferences, QWidget* parent = nullptr);
    const Ui& ui() const { return m_ui; }

private:
    void btnOKClick();

    Ui m_ui;
    TPixlorePreferences& m_preferences;
};

void showPreferences(TPixlorePreferences& preferences, QWidget* parent);
