#include "ui/GuiMessageSink.h"

#include "app/Log.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace
{

// Runs `show`, on the GUI thread only. The sink is never waited on from a worker: a worker
// that reaches it is a fault, logged, and its question is answered No at once.
template <typename Result, typename Show> Result onGuiThread(Show show, const QString& text)
{
    if (QThread::currentThread() == qApp->thread())
        return show();
    Q_ASSERT_X(false, "GuiMessageSink", "called from a worker thread");
    WriteLog(QStringLiteral("A message from a worker thread was not shown: ") + text);
    return Result{};
}

int showBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    return box.exec();
}

} // namespace

void GuiMessageSink::error(const QString& text)
{
    onGuiThread<int>([&] { return showBox(QMessageBox::Critical, QStringLiteral("Error"), text); },
                     text);
}

void GuiMessageSink::information(const QString& text)
{
    onGuiThread<int>(
        [&] { return showBox(QMessageBox::Information, QStringLiteral("Information"), text); },
        text);
}

void GuiMessageSink::commandError(const QString& message, const QString& sql)
{
    onGuiThread<int>(
        [&] {
            return showBox(QMessageBox::NoIcon, QStringLiteral("Error"),
                           message + QLatin1Char('\n') + sql);
        },
        message);
}

bool GuiMessageSink::confirmYesNo(const QString& question, const QString& caption)
{
    return onGuiThread<bool>(
        [&] {
            QMessageBox box(QMessageBox::Question, caption, question,
                            QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes;
        },
        question);
}
