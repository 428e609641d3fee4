#pragma once

#include <QString>

namespace testing_support
{

bool runningAsRoot();

// Makes a folder read-only for the program: a read-only bind mount when we are root (who
// ignores permission bits), else permission bits. Undone when destroyed.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool active() const { return m_active; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_active = false;
    QString m_error;
};

// A small tmpfs mounted on `folder` (root only). Undone when destroyed.
class SmallTmpfs
{
public:
    SmallTmpfs(const QString& folder, qint64 bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool active() const { return m_active; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    bool m_active = false;
    QString m_error;
};

} // namespace testing_support
