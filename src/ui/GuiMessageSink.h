#pragma once

#include "app/Messages.h"

// The desktop's face for the core's messages: modal message boxes with the captions,
// icons and default buttons the program has always used. Safe to call from a worker
// thread: the box is shown on the GUI thread and the caller waits for the answer.
class GuiMessageSink : public MessageSink
{
public:
    void error(const QString& text) override;
    void information(const QString& text) override;
    void commandError(const QString& message, const QString& sql) override;
    bool confirmYesNo(const QString& question, const QString& caption) override;
};
