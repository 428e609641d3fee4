#include "model/TBaseObject.h"

#include <stdexcept>

TBaseObject::TBaseObject(DBConnection& connection) : m_connection(&connection) {}

TBaseObject::~TBaseObject() = default;

void TBaseObject::Save()
{
    // Volumes and folders are written with Store; an object without a row of its own has
    // nothing to save.
    throw std::logic_error("Abstract error");
}

void TBaseObject::Load()
{
    Loaded = true;
}
