// Draws the two small pictures the HTML export puts beside its pages: Folder.jpg (a folder
// symbol, shown before each subfolder link) and Up.jpg (an arrow pointing up, the link to
// the parent page). They are committed under resources/ and compiled into the program; run
// this again only to change them:
//
//   g++ -std=c++17 -fPIC scripts/draw_export_icons.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o /tmp/draw_export_icons && /tmp/draw_export_icons resources
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace
{

constexpr int kSide = 32;
constexpr int kQuality = 90;

QImage canvas()
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white); // JPEG has no transparency; pages have a white background
    return image;
}

QImage folderPicture()
{
    QImage image = canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor edge(0x9a, 0x6b, 0x12);
    painter.setPen(QPen(edge, 1.2));
    // The back with its tab, then the front flap a little lower.
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(14.5, 10.5);
    back.lineTo(29, 10.5);
    back.lineTo(29, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    painter.setBrush(QColor(0xe8, 0xb3, 0x3c));
    painter.drawPath(back);
    QPainterPath front;
    front.moveTo(3, 26);
    front.lineTo(5.5, 14);
    front.lineTo(31, 14);
    front.lineTo(29, 26);
    front.closeSubpath();
    painter.setBrush(QColor(0xf7, 0xd0, 0x6a));
    painter.drawPath(front);
    return image;
}

QImage upPicture()
{
    QImage image = canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(16, 3);
    arrow.lineTo(29, 16);
    arrow.lineTo(21, 16);
    arrow.lineTo(21, 29);
    arrow.lineTo(11, 29);
    arrow.lineTo(11, 16);
    arrow.lineTo(3, 16);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1.2));
    painter.setBrush(QColor(0x3a, 0x7b, 0xd5));
    painter.drawPath(arrow);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = folderPicture().save(dir + QStringLiteral("/Folder.jpg"), "JPEG", kQuality) &&
                    upPicture().save(dir + QStringLiteral("/Up.jpg"), "JPEG", kQuality);
    if (!ok)
        std::fprintf(stderr, "could not write the pictures into %s\n", qPrintable(dir));
    return ok ? 0 : 1;
}
