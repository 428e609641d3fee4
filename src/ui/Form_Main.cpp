#include "ui/Form_Main.h"

#include "app/AppSession.h"
#include "app/Manage_Utilities.h"

#include <QLabel>

TfrmMain::TfrmMain(AppSession& session, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_catalogueLabel(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Pixlore %1").arg(GetVersionText()));
    m_catalogueLabel->setText(QStringLiteral("Catalogue: %1").arg(m_session.databasePath()));
    m_catalogueLabel->setMargin(12);
    setCentralWidget(m_catalogueLabel);
    resize(800, 500);
}
