// Building the project items' objects. Each kind that makes an object has a
// builder; the layers that own pictures, movies, cursors and databases
// install theirs, and until they do, the object is a plain instance of the
// item's built-in class. The raw items stay available to those layers.
#pragma once

#include <cstdint>
#include <vector>

#include "object/object.h"

namespace rt {

enum ProjectItemKind : uint32_t {
    kItemPicture = 1,
    kItemMenuBar = 2,
    kItemMovie = 3,
    kItemSettings = 4,
    kItemProjectObject = 5,
    kItemPlainObject1 = 6,
    kItemPlainObject2 = 7,
    kItemPlainObject3 = 8,
    kItemCursor = 9,
    kItemDatabase = 10,
};

// One project item as the image gives it. Later layers (pictures, menus,
// cursors, databases) build their objects from these raw fields.
struct ProjectItem {
    int position = 0;  // from 0; its object goes to project object position + 1
    uint32_t kind = 0;  // 0: a null item pointer; other unknown kinds are skipped
    uint32_t value = 0;  // kinds 1, 3, 6-8: the value word; 9: resource number; 10: value A
    uint32_t valueB = 0;  // kind 10
    int32_t classIndex = -1;  // kind 5
    uint32_t* variable = nullptr;  // kind 5: where the new object's reference goes
    // Kind 1: the compiled picture data in place (length: as far as the data
    // segment reaches); kind 2: the menu description; kind 4: the settings
    // stream; kind 10: the bytes of the database's string.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
};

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
