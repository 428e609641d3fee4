/*
 * Shows the wait cursor while a BusyCursor lives, and puts a failed command's error text in the
 * error box.
 */
#include "ui/CommandGuards.h"

#include "app/Messages.h"
#include "app/PixloreError.h"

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
    ShowError(errorText(error));
}
