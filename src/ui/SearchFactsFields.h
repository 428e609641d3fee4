#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;
class TSearch;

// The Search page's second group of fields: what a file is, from the facts cataloguing
// stores (kind, camera, date taken, artist, album, title, rating, keyword, position,
// duration). Every field starts empty or at "Don't know", which asks nothing; each field's
// caption is its accessible name.
class SearchFactsFields : public QWidget
{
    Q_OBJECT
public:
    explicit SearchFactsFields(QWidget* parent = nullptr);

    // Hands the fields' criteria to `search`.
    void fillSearch(TSearch& search) const;
    // The date range's starting days: both on `day`, from its first to its last second.
    void setTakenDays(const QDate& day);
    // Every field, in tab order (Enter in any of them runs the search).
    QList<QWidget*> fields() const;

    QComboBox* cboKind;
    QLineEdit* edtCamera;
    QComboBox* cboTakenOperand;
    QDateTimeEdit* TakenFrom;
    QDateTimeEdit* TakenTo;
    QLineEdit* edtArtist;
    QLineEdit* edtAlbum;
    QLineEdit* edtTitle;
    QComboBox* cboRating;
    QLineEdit* edtKeyword;
    QCheckBox* chkHasPosition;
    QSpinBox* edtDurationAtLeast; // seconds; 0: no bound
    QSpinBox* edtDurationAtMost;  // seconds; 0: no bound
};
