#pragma once

#include "app/Messages.h"

// The desktop's face for the core's messages: modal message boxes with the captions,
// icons and default buttons the program has always used.
//
// Threads: made, installed and called on the GUI thread only. Work on other threads (jobs)
// never reaches it: a job returns its outcome and puts its questions through its own
// pending question (see Job), which the window asks in a box of its own.
class GuiMessageSink : public MessageSink
{
public:
    void error(const QString& text) override;
    void information(const QString& text) override;
    void commandError(const QString& message, const QString& sql) override;
    bool confirmYesNo(const QString& question, const QString& caption) override;
};
