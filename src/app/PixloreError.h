#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// What went wrong, in the few kinds a caller acts on without knowing every error class.
enum class ErrorKind {
    Io,        // a file or folder that could not be opened, read or written
    Format,    // bytes that do not hold what their kind promises: a damaged or foreign file
    Catalogue, // the catalogue failed or refused a read or a write
    Cancelled, // the user stopped the work
    Usage,     // a request that cannot be carried out as it was given
};

// Base of every error the program throws on purpose. what() is the message in UTF-8;
// message() is the same text as the user is shown it.
class PixloreError : public std::runtime_error
{
public:
    PixloreError(ErrorKind kind, const QString& message);
    ~PixloreError() override;
    ErrorKind errorKind() const { return m_errorKind; }
    QString message() const { return m_message; }

private:
    ErrorKind m_errorKind;
    QString m_message;
};

// The user stopped the work; what was done until then is the caller's to keep or undo.
class CancelledError : public PixloreError
{
public:
    CancelledError();
};

// The text of any error: the message of the program's own, what() for the others.
QString errorText(const std::exception& error);
