// Consistency check of an open database: every tree's pages are sound and
// ordered (live keys ascending, each child's keys within its separators, no
// page reached twice), the catalog names exactly the system tables and the
// stored tables of "sys$tables", every table's schema is loaded, and every
// record decodes with columns its table has.
#pragma once

#include <string>

#include "database/database_engine.h"

namespace rt::db {

// True when sound; otherwise false with *problem describing the first fault.
bool checkIntegrity(DatabaseEngine& engine, std::string* problem);

}  // namespace rt::db
