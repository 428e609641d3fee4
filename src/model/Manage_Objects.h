#pragma once

// The in-memory catalogue: the root, its categories, their volumes, the volumes' folders and
// the file records below them, each object owned by its parent's list. Each class has a
// header of its own; this one brings them all.

#include "model/TBaseFile.h"
#include "model/TCatalog.h"
#include "model/TCategory.h"
#include "model/TFolder.h"
#include "model/TVolumn.h"
