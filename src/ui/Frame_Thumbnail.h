#pragma once

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

// The picture area of the thumbnail frame: a picture larger than the area is scaled down
// keeping its proportions, a smaller one is shown at its own size from the top-left corner.
// The scaling is made for the screen's device pixels, so the picture stays sharp on
// high-density screens.
class ThumbnailView : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    // Where the picture is drawn, in the widget's coordinates.
    QRect pictureRect() const;
    QSize sizeHint() const override { return QSize(248, 177); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // m_picture made for the current size and device pixel ratio
};

// The frame under the contents list that shows a file's thumbnail, its extra information and
// its description. It keeps its own copy of the picture and of the stored JPEG bytes; Save
// As writes those bytes unchanged.
class TThumbnailFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TThumbnailFrame(QWidget* parent = nullptr);

    // An image file (or a music or video file with a picture, under its own heading): its
    // picture, the stored JPEG bytes it was decoded from, its name.
    void ShowImageInfo(const QImage& picture, const QByteArray& jpeg, const QString& fileName,
                       const QString& extraInfo, const QString& description,
                       const QString& heading = QStringLiteral("Image Info"));
    // A music or video file without a picture: the texts alone; FileName stays.
    void ShowMusicInfo(const QString& extraInfo, const QString& description,
                       const QString& heading = QStringLiteral("Music Info"));
    void SetFileDescription(const QString& description);
    void ReleasePicture();
    // Forgets the file shown: its name, texts and picture.
    void Clear();
    bool hasPicture() const;

    // The name Save As proposes: FileName with ".jpg" for its extension.
    QString proposedFileName() const;
    // Writes the stored JPEG bytes to `path` through a temporary file renamed into place, so
    // a failed write leaves no partial file. False with `error` set on failure.
    bool savePictureTo(const QString& path, QString* error) const;

    QString FileName;

    // The controls, by their captions' roles (for the window and its tests).
    QLabel* lblExtraInfo;
    QLabel* lblThumbnail;
    QLabel* lblDescription;
    QToolButton* btnClose;
    QPlainTextEdit* edtExtraInfo;
    ThumbnailView* Thumbnail;
    QPlainTextEdit* edtDescription;
    QMenu* PopupMenu;
    QAction* miSaveAs;

public Q_SLOTS:
    void btnCloseClick();
    void miSaveAsClick();

private:
    QByteArray m_jpeg;
};
