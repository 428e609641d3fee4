/*
 * Builds the error base classes: what() carries the message as UTF-8, and message() returns the
 * text as it was given.
 */
#include "app/PixloreError.h"

PixloreError::PixloreError(ErrorKind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_errorKind(kind), m_message(message)
{
}

PixloreError::~PixloreError() = default;

CancelledError::CancelledError() : PixloreError(ErrorKind::Cancelled, QStringLiteral("Cancelled."))
{
}

QString errorText(const std::exception& error)
{
    // The program's own errors return their stored text instead of decoding what().
    if (const auto* own = dynamic_cast<const PixloreError*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}
