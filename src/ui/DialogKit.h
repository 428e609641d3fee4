#pragma once

// Small pieces every dialog of the window is built from: captions with mnemonics that
// name their control for screen readers, labels that shorten long paths in the middle,
// the OK/Cancel row, a plain-text edit with a length limit and a spin edit that clamps.

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QSpinBox>

#include <functional>
#include <initializer_list>

class QFormLayout;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QUrl;

// A label that shows its whole text when it fits and otherwise elides it in the middle, so
// that both the start and the end of a path stay visible; the whole text is its tool tip.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateElision();
    QString m_fullText;
};

// An integer spin edit that takes any run of digits while typing and, when the focus leaves
// it or its value is read, turns an empty entry into its minimum and clamps one outside its
// range to the nearer bound.
class ClampingSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit ClampingSpinBox(QWidget* parent = nullptr);
    // The value the text stands for, after the rule above; also makes the text show it.
    int clampedValue();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void focusOutEvent(QFocusEvent* event) override;
};

namespace dialogkit
{

// The caption with its mnemonic ("&Name:") as the control's buddy, and the caption without
// the ampersand as the control's accessible name.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent);
// Adds "caption control" as a row of `form`.
void addRow(QFormLayout* form, const QString& captionText, QWidget* control);
// A value label whose text can be selected with the mouse and the keyboard, named for
// screen readers after its caption.
QLabel* valueLabel(const QString& accessibleName, QWidget* parent);
ElidedLabel* elidedValueLabel(const QString& accessibleName, QWidget* parent);
// A read-only, borderless multi-line text showing `lines` lines.
QPlainTextEdit* readOnlyText(const QString& accessibleName, int lines, QWidget* parent);
// A multi-line edit `lines` lines high where Tab moves on, limited to `maxLength` characters
// (0: no limit).
QPlainTextEdit* descriptionEdit(const QString& accessibleName, int maxLength, int lines,
                                QWidget* parent);
// The text of a multi-line edit as stored: its lines joined by CR LF.
QString storedText(const QPlainTextEdit* edit);
void setStoredText(QPlainTextEdit* edit, const QString& text);

// Lays the dialog out: `body` on top, below it `left` (if any) and, at the right, "OK"
// (default button, Enter) and "Cancel" (Escape). OK calls `onOk`; Cancel rejects the dialog.
struct ButtonRow {
    QPushButton* ok;
    QPushButton* cancel;
};
ButtonRow layOut(QDialog* dialog, QWidget* body, const std::function<void()>& onOk,
                 QWidget* left = nullptr);

// Leaves the dialog for looking only when `refusal` is not empty (the catalogue cannot be
// written): OK is disabled and says why in its tool tip; Cancel closes the dialog.
void refuseSaving(const ButtonRow& buttons, const QString& refusal);

// The four category type icons (Image, Music, Video, Other) and the volume icon, the
// tree's own pictures.
QIcon categoryTypeIcon(int imageIndex);
QIcon volumnIcon();

// Opens a web address with the desktop's browser (QDesktopServices unless replaced: tests
// replace it, nothing may open a browser there; an empty opener puts the desktop's back).
// False when no browser could be started for it (none is set up).
bool openUrl(const QUrl& url);
void setUrlOpener(std::function<bool(const QUrl&)> opener);

// Tab order through the widgets, in the order given.
void tabOrder(std::initializer_list<QWidget*> widgets);

// Fixes the dialog's size to what its layout needs.
void fixSize(QDialog* dialog);

} // namespace dialogkit
