#pragma once

#include "app/Messages.h"

// The command line's face for the core's messages: errors and notices on stderr (as the
// default sink writes them), questions answered by --yes, else asked on the terminal, else
// answered No. Control codes in their texts are escaped.
class CliMessageSink : public StderrMessageSink
{
public:
    explicit CliMessageSink(bool yes) : StderrMessageSink(yes), m_yes(yes) {}
    void error(const QString& text) override;
    void information(const QString& text) override;
    bool confirmYesNo(const QString& question, const QString& caption) override;

private:
    bool m_yes;
};
