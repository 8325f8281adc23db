// The project description that the image hands to RuntimeInit, read into
// plain records before anything is built from it.
//
// Layout (32-bit words in the image's data segment, pointers already
// relocated): N, N class-descriptor pointers, M, M project-item pointers (a
// null item pointer is skipped). Every count, pointer, string value and code
// address is checked against the image's segments first; anything outside
// them makes the image damaged and nothing of it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/image_bounds.h"
#include "object/string_value.h"

namespace rt {

enum class DescriptorKind : uint32_t { Defined = 0, Reference = 1 };

struct DescribedMethod {
    Str name;
    uint32_t code = 0;  // 0 for the method names of an interface
};

struct DescribedHandler {
    Str name;
    uint32_t code = 0;
    int32_t hook = 0;
};

struct DescribedMenuHandler {
    Str itemName;
    uint32_t code = 0;
};

struct ClassDescriptor {
    DescriptorKind kind = DescriptorKind::Defined;
    Str name;
    int32_t instanceSize = 0;  // bytes, header included (defined classes)
    int32_t superclassIndex = -1;
    bool hasHooks = false;
    uint32_t constructor = 0;  // with hooks; each may be 0
    uint32_t destructor = 0;
    bool isInterface = false;
    std::vector<int32_t> interfaces;  // class-table indices, in descriptor order
    std::vector<DescribedMethod> methods;
    std::vector<DescribedHandler> handlers;
    std::vector<DescribedMenuHandler> menuHandlers;
    uint32_t virtualCount = 0;
    const uint32_t* virtualTable = nullptr;  // inside the descriptor; the class keeps pointing here
};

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

struct ProjectDescription {
    std::vector<ClassDescriptor> classes;
    std::vector<ProjectItem> items;  // M entries, null ones with kind 0
};

// Returns empty on success, else what is damaged (for damagedImageMessage).
std::string readProjectDescription(const uint32_t* description, const SegmentBounds& bounds,
                                   ProjectDescription& out);

}  // namespace rt
