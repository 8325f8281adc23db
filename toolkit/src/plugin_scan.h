#pragma once
// What an embedded plug-in file offers, read without loading it. A plug-in
// registers its classes and controls by handing definition records to the
// runtime from code, so their addresses are among the absolute addresses the
// DLL's base relocations patch; each such address that holds a record of the
// registration layouts (control definitions of versions 1, 3 and 4, class
// definitions and class extensions) with valid names is reported.
#include "byte_io.h"
#include "project_reader.h"

namespace imagetool {

// Fills kind, hasMain, classes and controls of `plugin` from the file's bytes.
void describePlugin(ByteView file, PluginInfo& plugin);

}  // namespace imagetool
