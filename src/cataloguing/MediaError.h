#pragma once

#include <QString>

#include <stdexcept>

// A media file that could not be read, decoded or encoded. The message is the text the
// cataloguing log records for the file.
class MediaError : public std::runtime_error
{
public:
    explicit MediaError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
