#pragma once

#include <QString>

// Keeps a second Pixlore process (the desktop, pixlore-cli) off a catalogue that one
// process already uses: an exclusive flock() on "<catalogue>.lock" beside it, held for the
// session's life. The lock belongs to its open file description, so the kernel drops it
// when the holder ends in any way, a kill included; a stale lock file means nothing. The
// descriptor is close-on-exec, so programs we start (a browser, a viewer) never inherit it.
class CatalogueLock
{
public:
    // How long a session waits for another process to let go before giving up.
    static constexpr int kSessionWaitMs = 3000;

    explicit CatalogueLock(const QString& cataloguePath);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    static QString lockPathFor(const QString& cataloguePath);

    // Takes the lock, waiting up to waitMs while another process holds it (with a notice
    // on stderr naming that process). False with `error` filled when the lock is still
    // held after the wait ("Catalogue in use: ...") or the lock file cannot be opened.
    bool acquire(int waitMs, QString* error = nullptr);
    void release();
    bool isLocked() const { return m_locked; }

private:
    bool openLockFile(QString* error);
    bool tryLock();
    QString holderText() const;
    void writeHolder();

    QString m_cataloguePath;
    QString m_lockPath;
    int m_fd = -1;
    bool m_writable = false;
    bool m_locked = false;
};
