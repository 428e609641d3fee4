#pragma once
// The readers that need the big media libraries (libheif, libjxl, LibRaw, TagLib, FFmpeg)
// are built as a module of their own, installed beside the programs (MEDIA_MODULE_RELATIVE
// from their folder) and loaded when the first file needs one. A program that only lists or
// searches the catalogue never loads those libraries, and starts that much faster.
//
// The module leaves the program's own functions (errors, cancel, texts) to the program: the
// programs that load it export their symbols.

#include <QString>

namespace media_module
{

// The file the module is loaded from: in the programs' installed layout, relative to the
// running program's own folder (in the build tree the same layout holds).
QString path();

// A function of the module: the address the module exports under `symbol`, or nullptr, with
// `error` saying why (the module missing, of another build, or without that symbol). The
// module is loaded once, by the first call; safe to call from several threads at once.
void* symbol(const char* symbol, QString& error);

// The version every module entry is checked against: a module of another build is refused,
// as its tables may be laid out otherwise.
inline const char* buildVersion()
{
    return PIXLORE_FILE_VERSION;
}

} // namespace media_module
