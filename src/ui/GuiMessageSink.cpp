#include "ui/GuiMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace
{

// Runs `show` on the GUI thread, waiting for it when called from another thread.
template <typename Result, typename Show> Result onGuiThread(Show show)
{
    if (QThread::currentThread() == qApp->thread())
        return show();
    Result result{};
    QMetaObject::invokeMethod(
        qApp, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

int showBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    return box.exec();
}

} // namespace

void GuiMessageSink::error(const QString& text)
{
    onGuiThread<int>([&] { return showBox(QMessageBox::Critical, QStringLiteral("Error"), text); });
}

void GuiMessageSink::information(const QString& text)
{
    onGuiThread<int>(
        [&] { return showBox(QMessageBox::Information, QStringLiteral("Information"), text); });
}

void GuiMessageSink::commandError(const QString& message, const QString& sql)
{
    onGuiThread<int>([&] {
        return showBox(QMessageBox::NoIcon, QStringLiteral("Error"),
                       message + QLatin1Char('\n') + sql);
    });
}

bool GuiMessageSink::confirmYesNo(const QString& question, const QString& caption)
{
    return onGuiThread<bool>([&] {
        QMessageBox box(QMessageBox::Question, caption, question,
                        QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    });
}
