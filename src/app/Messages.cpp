/*
 * Sends every message to one process-wide sink: an atomic pointer installed by setMessageSink, or
 * a stderr sink when none is set. The free functions forward to it, and the restore command's name
 * is kept under a mutex for the damaged-catalogue advice.
 */
#include "app/Messages.h"

#include <QMutex>

#include <atomic>
#include <cstdio>

namespace
{

StderrMessageSink g_defaultSink;
// Atomic so that messageSink() can read it without a lock; the sink it points to is not owned.
std::atomic<MessageSink*> g_sink{nullptr};
QMutex g_restoreCommandMutex;
QString g_restoreCommandText = QStringLiteral("Restore Backup in the File menu");

void printLine(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

void StderrMessageSink::error(const QString& text)
{
    printLine(QStringLiteral("Error: ") + text);
}

void StderrMessageSink::information(const QString& text)
{
    printLine(text);
}

void StderrMessageSink::commandError(const QString& message, const QString& sql)
{
    printLine(QStringLiteral("Error: ") + message + QLatin1Char('\n') + sql);
}

bool StderrMessageSink::confirmYesNo(const QString& question, const QString& caption)
{
    // Prints the fixed answer beside the question, as "Caption: Question No", and returns it
    // without reading any input.
    printLine(caption + QStringLiteral(": ") + question + (m_answerYes ? " Yes" : " No"));
    return m_answerYes;
}

void setMessageSink(MessageSink* sink)
{
    g_sink.store(sink);
}

MessageSink& messageSink()
{
    MessageSink* sink = g_sink.load();
    return sink ? *sink : g_defaultSink;
}

void showNotices(const Notices& notices)
{
    for (const Notice& notice : notices) {
        if (notice.kind == Notice::Kind::Error)
            messageSink().error(notice.text);
        else
            messageSink().information(notice.text);
    }
}

void ShowError(const QString& text)
{
    messageSink().error(text);
}

void ShowInfo(const QString& text)
{
    messageSink().information(text);
}

bool ConfirmYesNo(const QString& question, const QString& caption)
{
    return messageSink().confirmYesNo(question, caption);
}

void setRestoreCommandText(const QString& text)
{
    QMutexLocker lock(&g_restoreCommandMutex);
    g_restoreCommandText = text;
}

QString restoreCommandText()
{
    QMutexLocker lock(&g_restoreCommandMutex);
    return g_restoreCommandText;
}

QString damagedCatalogueAdvice()
{
    // With no text set this gives "...Use Restore Backup in the File menu to go back to its last
    // good backup."
    return QStringLiteral("The catalogue is damaged. Use %1 to go back to its last good backup.")
        .arg(restoreCommandText());
}
