/*
 * Keeps the connection pointer and marks a base object loaded.
 */
#include "model/TBaseObject.h"

TBaseObject::TBaseObject(DBConnection& connection) : m_connection(&connection) {}

TBaseObject::~TBaseObject() = default;

void TBaseObject::Load()
{
    Loaded = true;
}
