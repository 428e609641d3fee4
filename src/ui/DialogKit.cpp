/*
 * Builds the widgets and layouts the dialogs share. ElidedLabel keeps its whole text apart from
 * what it shows, elides it again on each resize and caps the width it asks for. ClampingSpinBox
 * lets any run of digits stand while typing and clamps through fixup when its value is read or the
 * focus leaves. The dialogkit functions make captions, value labels, plain-text edits and the
 * OK/Cancel row, convert stored CR LF text, and send web addresses through one replaceable opener.
 */
#include "ui/DialogKit.h"

#include "ui/Icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Ignored width lets a layout shrink the label below its text; updateElision then fits the text to
// whatever room it gets.
ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    updateElision();
    // The size hint depends on the text, so the layout is told to ask again.
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // At least about eight average characters wide.
    return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // Long texts ask for no more than about forty characters; the rest is elided.
    const int text = fontMetrics().horizontalAdvance(m_fullText);
    // For example, with a 7-pixel average character a 600-pixel text asks for 280 pixels plus the
    // margins.
    return {qMin(text, fontMetrics().averageCharWidth() * 40) + 2 * margin(),
            QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateElision();
}

void ElidedLabel::updateElision()
{
    // Before the first layout the rect can be narrower than the margins; the width passed on stays
    // at 0 or more.
    const int room = contentsRect().width() - 2 * margin();
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, qMax(room, 0)));
}

ClampingSpinBox::ClampingSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// While typing, empty is Intermediate so the field may be cleared, and any non-digit, a minus sign
// too, is Invalid. Digits outside the range or too long for 64 bits are Intermediate and wait for
// fixup: with range 1..100, "250" stays and "12a" is refused.
QValidator::State ClampingSpinBox::validate(QString& input, int&) const
{
    const QString digits = input.trimmed();
    if (digits.isEmpty())
        return QValidator::Intermediate;
    for (const QChar c : digits) {
        if (!c.isDigit())
            return QValidator::Invalid;
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                          : QValidator::Intermediate;
}

// Unreadable text (empty, or digits beyond 64 bits) becomes the minimum, anything else the nearer
// bound: with range 1..100, "250" gives "100" and "" gives "1".
void ClampingSpinBox::fixup(QString& input) const
{
    bool ok = false;
    const qlonglong value = input.trimmed().toLongLong(&ok);
    const qlonglong clamped =
        !ok ? minimum() : qBound(qlonglong(minimum()), value, qlonglong(maximum()));
    input = QString::number(clamped);
}

int ClampingSpinBox::clampedValue()
{
    QString text = cleanText();
    int pos = 0;
    if (validate(text, pos) != QValidator::Acceptable) {
        fixup(text);
        setValue(text.toInt());
    } else if (text.toInt() != value()) {
        setValue(text.toInt());
    }
    return value();
}

void ClampingSpinBox::focusOutEvent(QFocusEvent* event)
{
    clampedValue();
    QSpinBox::focusOutEvent(event);
}

namespace dialogkit
{

namespace
{

QString withoutMnemonic(QString text)
{
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

} // namespace

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    if (buddy) {
        label->setBuddy(buddy);
        if (buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(withoutMnemonic(text));
    }
    return label;
}

void addRow(QFormLayout* form, const QString& captionText, QWidget* control)
{
    form->addRow(caption(captionText, control, form->parentWidget()), control);
}

QLabel* valueLabel(const QString& accessibleName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAccessibleName(accessibleName);
    return label;
}

ElidedLabel* elidedValueLabel(const QString& accessibleName, QWidget* parent)
{
    auto* label = new ElidedLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(accessibleName);
    return label;
}

QPlainTextEdit* readOnlyText(const QString& accessibleName, int lines, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setTabChangesFocus(true);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setAccessibleName(accessibleName);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    edit->setFixedHeight(lineHeight * lines + 2 * int(edit->document()->documentMargin()) + 2);
    return edit;
}

QPlainTextEdit* descriptionEdit(const QString& accessibleName, int maxLength, int lines,
                                QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(accessibleName);
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 12);
    if (maxLength > 0) {
        // Typing or pasting past the limit keeps the first maxLength characters.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
            const QString text = edit->toPlainText();
            if (text.size() <= maxLength)
                return;
            QTextCursor cursor = edit->textCursor();
            const int at = qMin(cursor.position(), maxLength);
            edit->setPlainText(text.left(maxLength));
            cursor = edit->textCursor();
            cursor.setPosition(at);
            edit->setTextCursor(cursor);
        });
    }
    return edit;
}

QString storedText(const QPlainTextEdit* edit)
{
    // The edit separates lines with LF; stored text separates them with CR LF.
    return edit->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
}

void setStoredText(QPlainTextEdit* edit, const QString& text)
{
    QString plain = text;
    // CR LF before lone CR: the other order would turn each CR LF into two line breaks.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    edit->setPlainText(plain);
}

ButtonRow layOut(QDialog* dialog, QWidget* body, const std::function<void()>& onOk, QWidget* left)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(body);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    if (left)
        row->addWidget(left);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    // Cancel never becomes the default when focused, so Enter keeps pressing OK.
    cancel->setAutoDefault(false);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    // OK does not close the dialog itself; onOk decides whether to accept.
    QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

void refuseSaving(const ButtonRow& buttons, const QString& refusal)
{
    if (refusal.isEmpty())
        return;
    buttons.ok->setEnabled(false);
    buttons.ok->setToolTip(refusal);
    // Enter and Escape both close the dialog then.
    buttons.ok->setDefault(false);
    buttons.cancel->setDefault(true);
}

QIcon categoryTypeIcon(int imageIndex)
{
    // Indices 0 to 3 pass to treeIcon as they are; any other gives an empty icon.
    return imageIndex >= 0 && imageIndex <= 3 ? treeIcon(imageIndex) : QIcon();
}

QIcon volumnIcon()
{
    return treeIcon(TreeIcon::Volume);
}

namespace
{
bool openWithDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener = openWithDesktop;
    return opener;
}
} // namespace

bool openUrl(const QUrl& url)
{
    return urlOpener()(url);
}

void setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    // An empty function puts the desktop opener back, so openUrl always has one to call.
    urlOpener() = opener ? std::move(opener) : openWithDesktop;
}

void tabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    // Links each widget to the next: for a, b, c it sets a before b and b before c; fewer than two
    // widgets change nothing.
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

void fixSize(QDialog* dialog)
{
    dialog->setSizeGripEnabled(false);
    // Needs the dialog's layout, as layOut makes; the fixed constraint holds the dialog at its
    // layout's size hint.
    dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace dialogkit
