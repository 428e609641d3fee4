#include "app/MediaModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef PIXLORE_MEDIA_MODULE_RELATIVE
#define PIXLORE_MEDIA_MODULE_RELATIVE "../lib/pixlore"
#endif

namespace
{

const char* const kModuleFile = "libpixlore-media.so";
const char* const kVersionSymbol = "pixloreMediaModuleVersion";

struct LoadedModule {
    void* handle = nullptr;
    QString error;
};

QString dlText()
{
    // Only ever called while the module is loaded, once, under the guard of its static.
    const char* text = dlerror(); // NOLINT(concurrency-mt-unsafe)
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

LoadedModule load()
{
    const QString file = media_module::path();
    LoadedModule module;
    if (file.isEmpty()) {
        module.error = QStringLiteral("The media readers cannot be found: the program's own "
                                      "folder is unknown");
        return module;
    }
    // Every symbol is bound now, so that a module that does not fit the program is refused
    // here with the reason, not when one of its functions is first called.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        module.error = QStringLiteral("The media readers cannot be loaded: %1").arg(dlText());
        return module;
    }
    using VersionFunction = const char* (*)();
    const auto version = reinterpret_cast<VersionFunction>(dlsym(handle, kVersionSymbol));
    if (!version || qstrcmp(version(), media_module::buildVersion()) != 0) {
        module.error =
            QStringLiteral("The media readers %1 belong to another version of Pixlore").arg(file);
        dlclose(handle);
        return module;
    }
    module.handle = handle;
    return module;
}

const LoadedModule& loadedModule()
{
    static const LoadedModule module = load();
    return module;
}

} // namespace

namespace media_module
{

QString path()
{
    // The program's real file, through symbolic links, as the data folder is found.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return {};
    const QDir folder = QFileInfo(program).absoluteDir();
    return QDir::cleanPath(folder.filePath(QStringLiteral(PIXLORE_MEDIA_MODULE_RELATIVE)) +
                           QLatin1Char('/') + QLatin1String(kModuleFile));
}

void* symbol(const char* symbol, QString& error)
{
    const LoadedModule& module = loadedModule();
    if (!module.handle) {
        error = module.error;
        return nullptr;
    }
    void* address = dlsym(module.handle, symbol);
    if (!address)
        error = QStringLiteral("The media readers lack %1").arg(QLatin1String(symbol));
    return address;
}

} // namespace media_module
