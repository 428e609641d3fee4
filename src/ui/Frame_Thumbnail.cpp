/*
 * Builds the frame that shows a file's extra information, its thumbnail and its description, and
 * draws the thumbnail for the screen's pixels. The frame puts a row of headings over a row of
 * areas, and fixed widths keep each heading above its area. ShowImageInfo and ShowMusicInfo fill
 * the texts and the picture. ReleasePicture drops the picture and the JPEG bytes and turns Save As
 * off. The thumbnail's context menu offers Save As, which writes the stored JPEG bytes.
 * ThumbnailView keeps the decoded picture and a cached pixmap; setPicture and resizeEvent throw
 * the cache away, and paintEvent builds it again.
 */
#include "ui/Frame_Thumbnail.h"

#include "app/Messages.h"
#include "cataloguing/Thumbnail.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Design sizes of the frame's areas, in device-independent pixels.
constexpr int kMargin = 4;
constexpr int kExtraInfoWidth = 280;
constexpr int kThumbnailWidth = 248;
constexpr int kThumbnailGap = 13;

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // The heading row is painted in the Highlight role, so its captions take the matching
    // HighlightedText role to stay readable.
    label->setForegroundRole(QPalette::HighlightedText);
    // Hidden headings keep their place, so the areas never move.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    return label;
}

QPlainTextEdit* readOnlyText(const QString& name, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setAccessibleName(name);
    edit->setBackgroundRole(QPalette::Window);
    edit->viewport()->setAutoFillBackground(false);
    return edit;
}

// Stored texts separate their lines with CR LF.
QString shownText(const QString& text)
{
    QString shown = text;
    // Only CR LF pairs are changed, so a lone CR or LF is left as it is.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

} // namespace

ThumbnailView::ThumbnailView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Thumbnail"));
    setMinimumSize(16, 16);
}

void ThumbnailView::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_scaled = QPixmap();
    update();
}

QRect ThumbnailView::pictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    QSize size = m_picture.size();
    // A picture is only ever reduced, never enlarged. For example, 1000x500 in a 248x177 area
    // becomes 248x124, while 100x80 stays 100x80.
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    // The 1x1 floor keeps a very thin picture drawable and keeps paintEvent's division by the
    // width away from zero. For example, 10000x1 scales to 248x0 and is drawn as 248x1.
    return QRect(QPoint(0, 0), size.expandedTo(QSize(1, 1)));
}

void ThumbnailView::resizeEvent(QResizeEvent* event)
{
    // Dropping the cache makes the next paint scale again for the new size.
    m_scaled = QPixmap();
    QWidget::resizeEvent(event);
}

void ThumbnailView::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    const QRect target = pictureRect();
    const qreal ratio = devicePixelRatioF();
    // For example, a 248x177 target at a device pixel ratio of 2 asks for 496x354 device pixels.
    const QSize devicePixels = (QSizeF(target.size()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaled.size() != devicePixels) {
        // Scaled once per size, for the screen's own pixels; a picture that needs no
        // reduction in device pixels is drawn from its own pixels.
        const QImage scaled =
            devicePixels.width() < m_picture.width()
                ? m_picture.scaled(devicePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : m_picture;
        m_scaled = QPixmap::fromImage(scaled);
        // The ratio is taken from the pixmap's real width, so drawPixmap fills the target exactly.
        // For example, a 300-pixel-wide picture drawn 248 wide at ratio 2 is kept unscaled,
        // because 300 < 496, and gets a ratio of 300/248.
        m_scaled.setDevicePixelRatio(qreal(m_scaled.width()) / target.width());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_scaled);
}

TThumbnailFrame::TThumbnailFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ThumbnailFrame"));
    setAccessibleName(QStringLiteral("Thumbnail frame"));

    auto* Panel1 = new QWidget(this);
    Panel1->setAutoFillBackground(true);
    Panel1->setBackgroundRole(QPalette::Highlight);
    lblExtraInfo = heading(QStringLiteral("Extra Info"), Panel1);
    lblThumbnail = heading(QStringLiteral("Thumbnail"), Panel1);
    lblDescription = heading(QStringLiteral("Description"), Panel1);
    // Each heading is as wide as the area below it plus the space after that area. The Extra Info
    // heading is 280 + 4 = 284, and the Thumbnail heading is 248 + 13 = 261, so the headings line
    // up with the body row.
    lblExtraInfo->setFixedWidth(kExtraInfoWidth + kMargin);
    lblThumbnail->setFixedWidth(kThumbnailWidth + kThumbnailGap);
    btnClose = new QToolButton(Panel1);
    btnClose->setAutoRaise(true);
    btnClose->setIcon(QIcon::fromTheme(QStringLiteral("window-close"),
                                       style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    btnClose->setAccessibleName(QStringLiteral("Close"));
    btnClose->setToolTip(QStringLiteral("Close"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    auto* header = new QHBoxLayout(Panel1);
    header->setContentsMargins(kMargin, 0, 1, 0);
    header->setSpacing(0);
    header->addWidget(lblExtraInfo);
    header->addWidget(lblThumbnail);
    header->addWidget(lblDescription, 1);
    header->addWidget(btnClose);
    // The heading row is at least 19 pixels high, or the font's height plus 4 if that is more. The
    // close button is a square 2 pixels smaller than the row.
    Panel1->setFixedHeight(qMax(19, fontMetrics().height() + 4));
    btnClose->setFixedSize(Panel1->height() - 2, Panel1->height() - 2);

    auto* Panel2 = new QWidget(this);
    edtExtraInfo = readOnlyText(QStringLiteral("Extra Info"), Panel2);
    edtExtraInfo->setFixedWidth(kExtraInfoWidth);
    Thumbnail = new ThumbnailView(Panel2);
    Thumbnail->setFixedWidth(kThumbnailWidth);
    QSizePolicy keepPlace = Thumbnail->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    // The thumbnail keeps its place while hidden, so showing music info does not slide the
    // description to the left.
    Thumbnail->setSizePolicy(keepPlace);
    Thumbnail->setContextMenuPolicy(Qt::CustomContextMenu);
    edtDescription = readOnlyText(QStringLiteral("Description"), Panel2);
    auto* body = new QHBoxLayout(Panel2);
    body->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    body->setSpacing(0);
    body->addWidget(edtExtraInfo);
    body->addSpacing(kMargin);
    body->addWidget(Thumbnail, 0, Qt::AlignTop);
    body->addSpacing(kThumbnailGap);
    body->addWidget(edtDescription, 1);
    // This matches the height of ThumbnailView::sizeHint.
    Thumbnail->setMinimumHeight(177);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2, 1);
    resize(width(), 209);

    PopupMenu = new QMenu(this);
    miSaveAs = PopupMenu->addAction(QStringLiteral("Save As..."));
    miSaveAs->setEnabled(false);
    connect(miSaveAs, &QAction::triggered, this, &TThumbnailFrame::miSaveAsClick);
    connect(Thumbnail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(Thumbnail->mapToGlobal(at)); });
    connect(btnClose, &QToolButton::clicked, this, &TThumbnailFrame::btnCloseClick);

    // A new frame shows its headings, empty texts and no picture.
    lblDescription->setVisible(true);
}

void TThumbnailFrame::ShowImageInfo(const QImage& picture, const QByteArray& jpeg,
                                    const QString& fileName, const QString& extraInfo,
                                    const QString& description, const QString& heading)
{
    FileName = fileName;
    SetFileDescription(description);
    edtExtraInfo->setPlainText(shownText(extraInfo));
    lblExtraInfo->setText(heading);
    lblThumbnail->setVisible(true);
    // ReleasePicture clears m_jpeg and turns Save As off, so it must come before the new bytes are
    // stored. Save As is then turned on only when there are bytes to write.
    ReleasePicture();
    Thumbnail->setVisible(true);
    Thumbnail->setPicture(picture);
    m_jpeg = jpeg;
    miSaveAs->setEnabled(!m_jpeg.isEmpty());
}

void TThumbnailFrame::ShowMusicInfo(const QString& extraInfo, const QString& description,
                                    const QString& heading)
{
    SetFileDescription(description);
    edtExtraInfo->setPlainText(shownText(extraInfo));
    lblExtraInfo->setText(heading);
    // Both the heading and the area are hidden, but they keep their space because of the
    // retained-size policy.
    lblThumbnail->setVisible(false);
    Thumbnail->setVisible(false);
    ReleasePicture();
}

void TThumbnailFrame::SetFileDescription(const QString& description)
{
    // The Description heading disappears when there is no description. Its retained size keeps the
    // row's layout the same.
    lblDescription->setVisible(!description.isEmpty());
    edtDescription->setPlainText(shownText(description));
}

void TThumbnailFrame::ReleasePicture()
{
    Thumbnail->setPicture(QImage());
    m_jpeg.clear();
    miSaveAs->setEnabled(false);
}

void TThumbnailFrame::Clear()
{
    FileName.clear();
    edtExtraInfo->clear();
    SetFileDescription(QString());
    ReleasePicture();
}

bool TThumbnailFrame::hasPicture() const
{
    return !Thumbnail->picture().isNull();
}

void TThumbnailFrame::btnCloseClick()
{
    // Hiding alone would keep the picture and bytes in memory. Releasing them also turns Save As
    // off.
    hide();
    ReleasePicture();
}

QString TThumbnailFrame::proposedFileName() const
{
    const QFileInfo info(FileName);
    // The extension is replaced, not added to. For example, "dir/photo.png" becomes "photo.jpg",
    // "a.tar.gz" becomes "a.tar.jpg", and "README" becomes "README.jpg".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return base + QStringLiteral(".jpg");
}

bool TThumbnailFrame::savePictureTo(const QString& path, QString* error) const
{
    QSaveFile file(path);
    // Older catalogues may keep bytes in front of the JPEG stream; the file gets the stream.
    const int start = qMax(0, FindJpegStart(m_jpeg));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(m_jpeg.constData() + start, m_jpeg.size() - start) != m_jpeg.size() - start ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void TThumbnailFrame::miSaveAsClick()
{
    // This guards the slot when it is called directly while no bytes are held.
    if (m_jpeg.isEmpty())
        return;
    QFileDialog dialog(this, QStringLiteral("Save As"), proposedFileName(),
                       QStringLiteral("JPEG (*.jpg);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.selectFile(proposedFileName());
    // Cancelling, or accepting with no file chosen, writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    // Only the first chosen file is used, and a failure is reported through ShowError with the
    // path and the system's reason.
    if (!savePictureTo(dialog.selectedFiles().front(), &error))
        ShowError(error);
}
