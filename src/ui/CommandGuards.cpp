#include "ui/CommandGuards.h"

#include "app/DataProvider.h"
#include "app/Messages.h"
#include "cataloguing/MediaError.h"

#include <QApplication>

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

void reportCommandError(const std::exception& error)
{
    if (const auto* sql = dynamic_cast<const SqlError*>(&error))
        ShowError(sql->message());
    else if (const auto* media = dynamic_cast<const MediaError*>(&error))
        ShowError(media->message());
    else
        ShowError(QString::fromLocal8Bit(error.what()));
}
