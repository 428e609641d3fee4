/*
 * Shared helpers for dialog tests: a fixture that seeds a fresh catalogue with SQL rows and builds
 * a TCatalog from them on first use, plus whenModal, which polls with a timer for the next modal
 * widget and runs a step on it from inside that dialog's exec() loop. Each step's timer is
 * recorded in one static list, and TearDown deletes those still waiting, so a step whose dialog
 * never opened cannot act in a later test.
 */
#pragma once

#include "CatalogueFixture.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/Preferences.h"
#include "model/DisplayText.h"
#include "model/Manage_Objects.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// The steps waiting for a dialog; a test's end drops those whose dialog never came, so that
// none of them acts on a later test's dialog.
inline std::vector<QPointer<QTimer>>& pendingModalSteps()
{
    // A function-local static, so one list serves every test in the process; a QPointer turns null
    // once its timer is deleted, so entries of steps that already ran can stay in it harmlessly.
    static std::vector<QPointer<QTimer>> steps;
    return steps;
}
inline void dropPendingModalSteps()
{
    // A timer that already ran its step deleted itself through deleteLater, which leaves its
    // QPointer null; deleting that null pointer does nothing, so only timers still waiting go.
    for (const QPointer<QTimer>& timer : pendingModalSteps())
        delete timer.data();
    pendingModalSteps().clear();
}

// A fresh catalogue in a temporary home for driving one dialog, with rows written straight
// with SQL and the catalogue root loaded from them on demand.
class DialogTest : public testing_support::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Fixed default preferences, so every dialog built from them shows the same sizes, quality
        // and file name in every test and on every machine.
        preferences.ThumbnailSize = PrefKeys::kDefaultThumbnailSize;
        preferences.CompressionQuality = PrefKeys::kDefaultCompressionQuality;
        preferences.DefaultFileName = QLatin1String(PrefKeys::kDefaultHtmlFileName);
    }

    int insertCategory(int parent, const QString& name, int imageIndex = TCategory::Image)
    {
        db.exec("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) VALUES (?, ?, ?)",
                {parent, name, imageIndex});
        // The new row's key is returned so the caller can hang the next rows on it, as category,
        // then volume, then folder and file.
        return int(db.lastInsertId());
    }
    int insertVolume(int category, const QString& name)
    {
        // Type, serial number, path and description are fixed, so the volume dialog always has
        // values to show; only the category and the name vary.
        db.exec("INSERT INTO Volumns (CategoryID, VolumnName, [Type], SerialNumber, Path, "
                "Description) VALUES (?, ?, 'CD-ROM Drive', '1234-ABCD', '/media/disc/', "
                "'old disc')",
                {category, name});
        return int(db.lastInsertId());
    }
    int insertFolder(int volumn, int parent, const QString& name)
    {
        db.exec("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName, Path, DateModified, "
                "Description) VALUES (?, ?, ?, '/media/disc/', '2004-11-23 18:05:09', '')",
                {volumn, parent, name});
        return int(db.lastInsertId());
    }
    int insertFile(int volumn, int folder, const QString& name, qint64 size,
                   const QString& description = QString())
    {
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                "Description, FileType, FileInfo, ExtraInfo) VALUES (?, ?, ?, ?, "
                "'2005-03-01 10:20:30', ?, 'JPEG image', 'Canon EOS 300D 1/60s f/5.6', "
                "'Make: Canon\r\nModel: Canon EOS 300D')",
                {volumn, folder, size, name, description});
        return int(db.lastInsertId());
    }
    void TearDown() override { dropPendingModalSteps(); }

    QVariant value(const QString& sql, const SqlParams& params = {})
    {
        return QueryValue(db, sql, params);
    }
    TCatalog& catalog()
    {
        // Created on first call, so a test writes its rows with the insert helpers before asking
        // for the catalogue that reads them.
        if (!m_catalog) {
            m_catalog = std::make_unique<TCatalog>(db);
            m_catalog->DatabasePath = db.path();
        }
        return *m_catalog;
    }
    const testing_support::RecordingSink& sink() const { return home.sink; }
    testing_support::RecordingSink& sink() { return home.sink; }

    TPixlorePreferences preferences;

private:
    std::unique_ptr<TCatalog> m_catalog;
};

using testing_support::localNumber;

// Runs `step` on the dialog that becomes modal next, of the class named when one is named
// (a dialog's exec() blocks the test).
inline void whenModal(std::function<void(QWidget*)> step, const char* className = nullptr)
{
    // The timer has no parent: either it deletes itself after its step runs, or
    // dropPendingModalSteps deletes it.
    auto* timer = new QTimer;
    pendingModalSteps().emplace_back(timer);
    // Polls every 5 ms, because the test thread is blocked inside the dialog's exec() and only the
    // event loop running there can still act.
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step, className] {
        QWidget* modal = QApplication::activeModalWidget();
        // With a class name, another modal widget that is open, such as a message box, is passed
        // over and polling goes on until the named dialog appears.
        if (modal && (!className || modal->inherits(className))) {
            // Stopped before the step runs: a step that spins the event loop, as QTRY_VERIFY does,
            // would otherwise let the timer fire again and run the step twice on the same dialog.
            timer->stop();
            timer->deleteLater();
            step(modal);
        }
    });
    timer->start();
}

inline void typeInto(QWidget* widget, const QString& text)
{
    // Focus first, so a widget that reacts only while it has focus receives the typed characters.
    widget->setFocus();
    QTest::keyClicks(widget, text);
}
