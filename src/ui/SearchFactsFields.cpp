/*
 * Builds the Search page's fact fields in a form and reads them back into a TSearch. Each widget
 * is named for accessibility as it is made. The combo boxes keep their meaning in item data: a
 * MediaKind as an int, a flag for whether dates count, or a rating or kNoRating. The duration spin
 * boxes use 0, shown as Don't know, for no bound. fillSearch hands every field over, turns the
 * rating's and durations' markers into empty optionals, and leaves the dates out unless they are
 * asked for.
 */
#include "ui/SearchFactsFields.h"

#include "app/LocaleText.h"
#include "search/Manage_Search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <optional>

namespace
{

// Kept apart from 0 to 5 so that a rating of 0 stays a real choice; fillSearch maps this value to
// no bound.
constexpr int kNoRating = -2;               // the rating box's "Don't know": below every rating
// 99 hours, or 356400 seconds: the top of both duration boxes.
constexpr int kLongestDuration = 99 * 3600; // seconds

template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setAccessibleName(name);
    return widget;
}

// The box's minimum, 0, shows the special text Don't know and gives no bound; a value of 90 gives
// 90.0 seconds.
std::optional<double> durationBound(const QSpinBox* box)
{
    return box->value() > 0 ? std::optional<double>(box->value()) : std::nullopt;
}

} // namespace

SearchFactsFields::SearchFactsFields(QWidget* parent) : QWidget(parent)
{
    cboKind = named(new QComboBox(this), QStringLiteral("Kind"));
    // The item data is the MediaKind as an int, which fillSearch casts back; Don't know carries
    // MediaKind::Any.
    for (const auto& [caption, kind] :
         {std::pair{"Don't know", MediaKind::Any}, std::pair{"Image", MediaKind::Image},
          std::pair{"Music", MediaKind::Music}, std::pair{"Video", MediaKind::Video},
          std::pair{"Other", MediaKind::Other}})
        cboKind->addItem(QLatin1String(caption), int(kind));
    edtCamera = named(new QLineEdit(this), QStringLiteral("Camera"));
    cboTakenOperand = named(new QComboBox(this), QStringLiteral("Taken at"));
    // This data, false or true, decides in fillSearch whether the From and To dates are passed at
    // all.
    cboTakenOperand->addItem(QStringLiteral("Don't know"), false);
    cboTakenOperand->addItem(QStringLiteral("Specify date"), true);
    TakenFrom = named(new QDateTimeEdit(this), QStringLiteral("Taken from"));
    TakenTo = named(new QDateTimeEdit(this), QStringLiteral("Taken to"));
    for (QDateTimeEdit* edit : {TakenFrom, TakenTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(displayLocale().dateFormat(QLocale::ShortFormat));
    }
    edtArtist = named(new QLineEdit(this), QStringLiteral("Artist"));
    edtAlbum = named(new QLineEdit(this), QStringLiteral("Album"));
    edtTitle = named(new QLineEdit(this), QStringLiteral("Title"));
    cboRating = named(new QComboBox(this), QStringLiteral("Rating at least"));
    cboRating->addItem(QStringLiteral("Don't know"), kNoRating);
    for (int stars = 0; stars <= 5; ++stars)
        cboRating->addItem(QString::number(stars), stars);
    edtKeyword = named(new QLineEdit(this), QStringLiteral("Keyword"));
    chkHasPosition =
        named(new QCheckBox(QStringLiteral("Has position"), this), QStringLiteral("Has position"));
    edtDurationAtLeast = named(new QSpinBox(this), QStringLiteral("Duration at least"));
    edtDurationAtMost = named(new QSpinBox(this), QStringLiteral("Duration at most"));
    for (QSpinBox* box : {edtDurationAtLeast, edtDurationAtMost}) {
        box->setRange(0, kLongestDuration);
        box->setSpecialValueText(QStringLiteral("Don't know"));
        box->setSuffix(QStringLiteral(" s"));
    }
    // The boxes may shrink to the narrow left panel, as the first group's do.
    for (QComboBox* box : {cboKind, cboTakenOperand, cboRating}) {
        // The boxes are sized for four characters plus an icon rather than for their longest item,
        // so the form can narrow.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(4);
    }

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Kind"), cboKind);
    form->addRow(QStringLiteral("Camera"), edtCamera);
    form->addRow(QStringLiteral("Taken at"), cboTakenOperand);
    form->addRow(QStringLiteral("From"), TakenFrom);
    form->addRow(QStringLiteral("To"), TakenTo);
    form->addRow(QStringLiteral("Artist"), edtArtist);
    form->addRow(QStringLiteral("Album"), edtAlbum);
    form->addRow(QStringLiteral("Title"), edtTitle);
    form->addRow(QStringLiteral("Rating at least"), cboRating);
    form->addRow(QStringLiteral("Keyword"), edtKeyword);
    // An empty label, because the check box carries its own text.
    form->addRow(QString(), chkHasPosition);
    form->addRow(QStringLiteral("Duration at least"), edtDurationAtLeast);
    form->addRow(QStringLiteral("Duration at most"), edtDurationAtMost);
    setTakenDays(QDate::currentDate());
}

void SearchFactsFields::setTakenDays(const QDate& day)
{
    // The range runs from midnight to 23:59:59.999, so a file taken at any time on that day falls
    // inside it.
    TakenFrom->setDateTime(QDateTime(day, QTime(0, 0, 0, 0)));
    TakenTo->setDateTime(QDateTime(day, QTime(23, 59, 59, 999)));
}

QList<QWidget*> SearchFactsFields::fields() const
{
    return {cboKind,        edtCamera,          cboTakenOperand,  TakenFrom, TakenTo,
            edtArtist,      edtAlbum,           edtTitle,         cboRating, edtKeyword,
            chkHasPosition, edtDurationAtLeast, edtDurationAtMost};
}

void SearchFactsFields::fillSearch(TSearch& search) const
{
    search.SetKind(MediaKind(cboKind->currentData().toInt()));
    search.SetCamera(edtCamera->text());
    // With Don't know, the search's taken range is left as it was, not cleared.
    if (cboTakenOperand->currentData().toBool()) {
        search.SetTakenFrom(TakenFrom->dateTime());
        search.SetTakenTo(TakenTo->dateTime());
    }
    search.SetArtist(edtArtist->text());
    search.SetAlbum(edtAlbum->text());
    search.SetTitle(edtTitle->text());
    const int rating = cboRating->currentData().toInt();
    // Don't know gives no bound, while 0 stars still asks for a rating of at least 0.
    search.SetRatingAtLeast(rating == kNoRating ? std::nullopt : std::optional<int>(rating));
    // Only the keyword is trimmed; camera, artist, album and title go over as typed.
    search.SetKeyword(edtKeyword->text().trimmed());
    search.SetHasPosition(chkHasPosition->isChecked());
    search.SetDurationAtLeast(durationBound(edtDurationAtLeast));
    search.SetDurationAtMost(durationBound(edtDurationAtMost));
}
