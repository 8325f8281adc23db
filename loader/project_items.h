// Building the project items' objects. Each kind that makes an object has a
// builder; the layers that own pictures, movies, cursors and databases
// install theirs, and until they do, the object is a plain instance of the
// item's built-in class. The raw items stay available to those layers.
#pragma once

#include <cstdint>
#include <vector>

#include "loader/project_description.h"
#include "object/object.h"

namespace rt {

// Returns the new object (a new reference) or nil.
using ProjectItemBuilder = ObjectInstance* (*)(const ProjectItem& item);
void setProjectItemBuilder(uint32_t kind, ProjectItemBuilder builder);

// The menu bar description (item kind 2), built by the menu layer.
using MenuBarBuilder = void (*)(const uint8_t* bytes, uint32_t length);
void setMenuBarBuilder(MenuBarBuilder builder);

// Handles one item: kinds 1, 3, 6-10 fill project object position + 1; kind 5
// stores a new object of its project class in the image's variable; kind 2
// goes to the menu bar builder. Settings (4) and unknown kinds do nothing here.
void buildProjectItem(const ProjectItem& item);

// The items of the running project, as read (index = position).
std::vector<ProjectItem>& projectItems();

}  // namespace rt
