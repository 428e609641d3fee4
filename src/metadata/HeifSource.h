#pragma once

// A HEIF or AVIF file opened through libheif over a QIODevice, read in bounded pieces as
// libheif asks for them: the metadata reader and the thumbnail maker share it.

#include <QByteArray>
#include <QIODevice>
#include <QSize>

#include <memory>

struct heif_context;
struct heif_image_handle;

class HeifSource
{
public:
    // Reads the file's boxes (not its coded pixels). Throws ParseError when libheif
    // refuses them.
    explicit HeifSource(QIODevice& device);
    ~HeifSource();
    HeifSource(const HeifSource&) = delete;
    HeifSource& operator=(const HeifSource&) = delete;

    heif_context* context() const { return m_context.get(); }
    const heif_image_handle* primary() const { return m_primary.get(); }
    // The primary image's size as shown (after its rotation).
    QSize primarySize() const;
    // The bytes of the primary image's metadata items of `type` ("Exif", or "mime" with
    // `contentType` "application/rdf+xml" for XMP): the first one, at most `limit` bytes;
    // empty when there is none or it is larger.
    QByteArray metadata(const char* type, const char* contentType, qsizetype limit) const;

private:
    struct ContextFree {
        void operator()(heif_context* context) const;
    };
    struct HandleFree {
        void operator()(heif_image_handle* handle) const;
    };
    QIODevice& m_device;
    std::unique_ptr<heif_context, ContextFree> m_context;
    std::unique_ptr<heif_image_handle, HandleFree> m_primary;
};
