/*
 * Turns each project item into its object. Kinds 1, 3 and 6 to 10 go through an installed builder
 * or, lacking one, plainBuild, and the result fills project object position + 1; kind 5 writes a
 * new object into the image's variable; kind 2 goes to the menu bar builder. Other layers install
 * builders beforehand.
 */
#include "runtime/project_items.h"

#include <cstring>

#include "runtime/runtime_state.h"
#include "object/class_registry.h"
#include "object/class_table.h"

namespace rt {
namespace {

// Indexed by kind, from 0 to kItemDatabase; empty slots fall back to plainBuild.
ProjectItemBuilder builders[kItemDatabase + 1] = {};
MenuBarBuilder menuBarBuilder = nullptr;

ClassRecord* builtInClassOf(uint32_t kind) {
    switch (kind) {
        case kItemPicture: return pictureClass();
        case kItemMovie: return movieClass();
        case kItemCursor: return mouseCursorClass();
        case kItemDatabase: return databaseClass();
        // The three plain object kinds reach here and are looked up by their kind number.
        default: return projectItemClass(static_cast<int>(kind));
    }
}

ObjectInstance* plainBuild(const ProjectItem& item) {
    ClassRecord* cls = builtInClassOf(item.kind);
    // With no class, no object is made and the slot stays nil.
    if (!cls) return nullptr;
    ObjectInstance* object = newObject(cls);
    // Movies and the unnamed classes hold the value word right after the header.
    if (item.kind == kItemMovie || (item.kind >= kItemPlainObject1 && item.kind <= kItemPlainObject3))
        std::memcpy(reinterpret_cast<uint8_t*>(object) + sizeof(ObjectInstance), &item.value, 4);
    return object;
}

}  // namespace

void setProjectItemBuilder(uint32_t kind, ProjectItemBuilder builder) {
    if (kind <= kItemDatabase) builders[kind] = builder;
}

void setMenuBarBuilder(MenuBarBuilder builder) { menuBarBuilder = builder; }

std::vector<ProjectItem>& projectItems() {
    static std::vector<ProjectItem> items;
    return items;
}

void buildProjectItem(const ProjectItem& item) {
    switch (item.kind) {
        case kItemMenuBar:
            if (menuBarBuilder) menuBarBuilder(item.bytes, item.length);
            return;
        case kItemProjectObject: {
            // An empty class-table entry (an unknown class reference) makes nothing.
            ClassRecord* cls = classAt(item.classIndex);
            // The reference is stored as one 32-bit word in the image's variable.
            if (cls) *item.variable = reinterpret_cast<uint32_t>(newObject(cls));
            return;
        }
        case kItemPicture:
        case kItemMovie:
        case kItemPlainObject1:
        case kItemPlainObject2:
        case kItemPlainObject3:
        case kItemCursor:
        case kItemDatabase: {
            ProjectItemBuilder build = builders[item.kind] ? builders[item.kind] : &plainBuild;
            ObjRef object = ObjRef::adopt(build(item));
            // Slot position + 1, because slot 0 of the project object table is always nil; a null
            // from the builder leaves the slot nil.
            setProjectObject(item.position + 1, object.get());
            return;
        }
        default:
            return;
    }
}

}  // namespace rt
