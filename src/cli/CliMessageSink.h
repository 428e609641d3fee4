#pragma once

#include "app/Messages.h"

// The command line's face for the core's messages: errors and notices on stderr (as the
// default sink writes them), questions answered by --yes, else asked on the terminal, else
// answered No.
class CliMessageSink : public StderrMessageSink
{
public:
    explicit CliMessageSink(bool yes) : StderrMessageSink(yes), m_yes(yes) {}
    bool confirmYesNo(const QString& question, const QString& caption) override;

private:
    bool m_yes;
};
