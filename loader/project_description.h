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
#include "runtime/project_items.h"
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

struct ProjectDescription {
    std::vector<ClassDescriptor> classes;
    std::vector<ProjectItem> items;  // M entries, null ones with kind 0
};

// Returns empty on success, else what is damaged (for damagedImageMessage).
std::string readProjectDescription(const uint32_t* description, const SegmentBounds& bounds,
                                   ProjectDescription& out);

}  // namespace rt
