#pragma once

#include <QString>

// File kinds told by the name alone, never by the content.

// The extension of the last path element: from its last dot on, ASCII letters lower-cased
// ("photo.JPG" gives ".jpg"); "" when the element has no dot.
QString fileExtensionOf(const QString& fileName);

// The picture formats the program catalogues as images, by extension: .jpg .jpeg .jpe are
// JPEG, .tif .tiff TIFF, .gif GIF, .png PNG, .webp WebP, .heic .heif .hif .avif HEIF (AVIF is
// HEIF with AV1 pictures), .jxl JPEG XL; camera raw files built as TIFF structures (.nef .nrw
// .cr2 .arw .dng .orf .rw2 .pef .srw) are Raw, the others (.cr3 .raf) OtherRaw; every other
// name is None.
enum class ImageFormat { None, Jpeg, Tiff, Raw, OtherRaw, Gif, Png, Webp, Heif, Jxl };

// The formats whose pictures sit in a container of boxes or chunks, read by an adapter of
// their own: PNG, WebP, HEIF and JPEG XL.
bool isContainerFormat(ImageFormat format);
ImageFormat imageFormatOf(const QString& fileName);
// Raw or OtherRaw.
bool isRawFormat(ImageFormat format);
