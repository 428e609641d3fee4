#pragma once

#include <QList>
#include <QString>

// Every error, notice and question of the core goes through one sink. The desktop
// program turns them into message boxes, the command line into stderr and prompts,
// tests into a record they can inspect.
//
// Threads: the sink is installed on the front end's main thread and called there only. Work
// on other threads (jobs, see Job) never calls it: it returns outcomes or throws, and a
// question in the middle of the work is the job's pending question, which the front end
// answers.
class MessageSink
{
public:
    virtual ~MessageSink() = default;

    // Box with caption "Error", the error icon and an OK button.
    virtual void error(const QString& text) = 0;
    // Box with caption "Information", the information icon and an OK button.
    virtual void information(const QString& text) = 0;
    // The database layer's own box: caption "Error", no icon, the engine's message,
    // a line break and the statement that failed.
    virtual void commandError(const QString& message, const QString& sql) = 0;
    // Question icon, Yes and No with No the default; true only for Yes.
    virtual bool confirmYesNo(const QString& question, const QString& caption) = 0;
};

// Writes errors and notices to stderr; answers questions from a fixed answer.
class StderrMessageSink : public MessageSink
{
public:
    explicit StderrMessageSink(bool answerYes = false) : m_answerYes(answerYes) {}
    void error(const QString& text) override;
    void information(const QString& text) override;
    void commandError(const QString& message, const QString& sql) override;
    bool confirmYesNo(const QString& question, const QString& caption) override;

private:
    bool m_answerYes;
};

// Installs the process-wide sink (not owned); nullptr restores the stderr default.
void setMessageSink(MessageSink* sink);
MessageSink& messageSink();

// What an operation of the core has to tell the user, in order. The core returns them (and
// logs its errors); the front end shows them through the sink.
struct Notice {
    enum class Kind { Error, Information };
    Kind kind;
    QString text;
};
using Notices = QList<Notice>;
// Shows each notice through the sink, in order: errors as error boxes, the rest as
// information boxes.
void showNotices(const Notices& notices);

void ShowError(const QString& text);
void ShowInfo(const QString& text);
bool ConfirmYesNo(const QString& question, const QString& caption);

// How the front end names its Restore Backup command in advice ("Restore Backup in the
// File menu" unless set; the command line names its own command).
void setRestoreCommandText(const QString& text);
QString restoreCommandText();
// Advice for errors that show the catalogue damaged: its last good backup can be put back.
QString damagedCatalogueAdvice();
