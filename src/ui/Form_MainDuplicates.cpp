// Tools, Find Duplicates: the window that lists files with the same content, and its way
// back to each file in the catalogue.
#include "ui/Form_Main.h"

#include "app/AppSession.h"
#include "model/Manage_Objects.h"
#include "ui/Form_Duplicates.h"

#include <algorithm>

namespace
{

void collectVolumes(const TCategoryList& categories,
                    std::vector<TfrmDuplicates::VolumeChoice>& volumes)
{
    for (const auto& category : categories) {
        for (const auto& volumn : category->Volumns)
            volumes.emplace_back(volumn->ID, volumn->Name);
        collectVolumes(category->SubCategories, volumes);
    }
}

// Every volume of the catalogue, by name (case-blind).
std::vector<TfrmDuplicates::VolumeChoice> volumeChoices(const TCatalog& catalog)
{
    std::vector<TfrmDuplicates::VolumeChoice> volumes;
    collectVolumes(catalog.Categories, volumes);
    std::stable_sort(volumes.begin(), volumes.end(), [](const auto& a, const auto& b) {
        return a.second.compare(b.second, Qt::CaseInsensitive) < 0;
    });
    return volumes;
}

} // namespace

void TfrmMain::Action_FindDuplicatesExecute()
{
    if (!Catalog)
        return;
    if (!m_duplicates) {
        m_duplicates = new TfrmDuplicates(m_session.connection().path(), this);
        m_duplicates->setObjectName(QStringLiteral("frmDuplicates"));
        m_duplicates->showInCatalogue = [this](const DuplicateFile& file) {
            ShowFileInCatalogue(file.fileID, file.volumnID, file.folderID);
        };
        m_duplicates->showProperties = [this](qint64 fileID) { ShowFileProperties(fileID); };
    }
    m_duplicates->setVolumes(volumeChoices(*Catalog));
    m_duplicates->show();
    m_duplicates->raise();
    m_duplicates->activateWindow();
    m_duplicates->Find();
}

void TfrmMain::dropDuplicatesWindow()
{
    delete m_duplicates; // cancels and joins a comparison still running
    m_duplicates = nullptr;
}
