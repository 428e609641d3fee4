#pragma once

#include "app/Messages.h"

// The command line's face for the core's messages: errors and notices on stderr,
// questions answered by --yes, else asked on the terminal, else answered No.
class CliMessageSink : public MessageSink
{
public:
    explicit CliMessageSink(bool yes) : m_yes(yes) {}
    void error(const QString& text) override;
    void information(const QString& text) override;
    void commandError(const QString& message, const QString& sql) override;
    bool confirmYesNo(const QString& question, const QString& caption) override;

private:
    bool m_yes;
};
