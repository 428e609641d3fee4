/*
 * Builds the modal About box: a logo, a bold title, a read-only credits box, the version text and
 * the home page as a link, stacked above a centred OK button. The label does not open the link
 * itself; activating it calls lblHomePageClick, which hands the address to dialogkit. showAbout
 * builds the dialog on the stack and runs it modally until OK or close.
 */
#include "ui/Form_About.h"

#include "app/Manage_Utilities.h"
#include "ui/DialogKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

const char* const kCredits =
    "Pixlore catalogues the photo and music collections on your discs, memory cards, "
    "USB drives and folders, so that you can browse, describe and search them while the "
    "media are offline.\n\n"
    "Built with Qt, SQLite, libjpeg-turbo and LibRaw.";

// Falls back in turn so the logo has an image: the application's window icon, then the theme's
// camera icon, then the style's drive icon as the last resort.
QIcon productIcon()
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("camera-photo"));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon);
    return icon;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Pixlore"));
    m_ui.imgLogo = new QLabel(this);
    m_ui.imgLogo->setPixmap(productIcon().pixmap(64, 64));
    m_ui.imgLogo->setAlignment(Qt::AlignCenter);
    m_ui.imgLogo->setAccessibleName(QStringLiteral("Pixlore"));
    auto* title = new QLabel(QStringLiteral("Pixlore"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // The title is 1.4 times the label's own point size; for example, 9 pt becomes 12.6 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    m_ui.txtCredits = dialogkit::readOnlyText(QStringLiteral("Credits"), 6, this);
    m_ui.txtCredits->setPlainText(QLatin1String(kCredits));
    // The box is about 48 average characters wide, so the credits wrap at a readable length rather
    // than at the layout's narrower default.
    m_ui.txtCredits->setMinimumWidth(m_ui.txtCredits->fontMetrics().averageCharWidth() * 48);

    m_ui.lblVersion = dialogkit::valueLabel(QStringLiteral("Version"), this);
    m_ui.lblVersion->setText(QStringLiteral("Version %1").arg(GetVersionText()));
    m_ui.lblVersion->setAlignment(Qt::AlignCenter);

    const QString address = homePageAddress();
    m_ui.lblHomePage = new QLabel(this);
    m_ui.lblHomePage->setTextFormat(Qt::RichText);
    // The address is HTML-escaped before it goes into the anchor, so characters such as & or < in
    // it cannot break the rich text.
    m_ui.lblHomePage->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:#0000ee; text-decoration:underline\">%1</a>")
            .arg(address.toHtmlEscaped()));
    m_ui.lblHomePage->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                              Qt::LinksAccessibleByKeyboard);
    // With external opening off, activation goes only through lblHomePageClick, so the link is
    // opened once and by that path.
    m_ui.lblHomePage->setOpenExternalLinks(false);
    m_ui.lblHomePage->setCursor(Qt::PointingHandCursor);
    m_ui.lblHomePage->setAccessibleName(address);
    m_ui.lblHomePage->setAlignment(Qt::AlignCenter);
    connect(m_ui.lblHomePage, &QLabel::linkActivated, this, [this] { lblHomePageClick(); });

    m_ui.btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_ui.btnOK->setDefault(true);
    connect(m_ui.btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ui.imgLogo);
    layout->addWidget(title);
    layout->addWidget(m_ui.txtCredits);
    layout->addWidget(m_ui.lblVersion);
    layout->addWidget(m_ui.lblHomePage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ui.btnOK);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // OK is first in the tab order and also takes the focus, so Enter closes the box at once.
    dialogkit::tabOrder({m_ui.btnOK, m_ui.lblHomePage, m_ui.txtCredits});
    dialogkit::fixSize(this);
    m_ui.btnOK->setFocus();
}

void TfrmAbout::lblHomePageClick()
{
    dialogkit::openUrl(QUrl(homePageAddress()));
}

void showAbout(QWidget* parent)
{
    TfrmAbout dialog(parent);
    dialog.exec();
}
