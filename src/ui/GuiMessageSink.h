#pragma once

#include "app/Messages.h"

// The desktop's face for the core's messages: modal message boxes with the captions,
// icons and default buttons the program has always used.
//
// Threads: made and installed on the GUI thread. Every call may come from any thread: on
// the GUI thread the box is shown at once; from a worker it is shown on the GUI thread and
// the worker waits until it is answered (the answer is the call's return value). So the GUI
// thread never blocks on a worker that may still ask something: it waits for one by
// serving its events (VolumeJob::wait, the export's progress loop).
class GuiMessageSink : public MessageSink
{
public:
    void error(const QString& text) override;
    void information(const QString& text) override;
    void commandError(const QString& message, const QString& sql) override;
    bool confirmYesNo(const QString& question, const QString& caption) override;
};
