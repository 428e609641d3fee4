#pragma once

#include <QMainWindow>

class AppSession;
class QLabel;

// The main window. For now it shows which catalogue is open.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(AppSession& session, QWidget* parent = nullptr);

private:
    AppSession& m_session;
    QLabel* m_catalogueLabel;
};
