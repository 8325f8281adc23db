/*
 * Dispatches each project item to whatever builds it: the menu bar's bytes go to an installed menu
 * bar builder, a project-object item gets a new instance of its class stored into the image
 * variable it names, and picture, movie, cursor, database and plain-object items get an object
 * from an installed per-kind builder or from plainBuild, placed in the project object table. The
 * builder table and menu bar builder are file-level state that other layers set before items are
 * built, and projectItems holds the raw items for them afterwards.
 */
#include "loader/project_items.h"

#include <cstring>

#include "loader/runtime_state.h"
#include "loader/startup_classes.h"
#include "object/class_table.h"

namespace rt {
namespace {

// Indexed by item kind from 0 to kItemDatabase; setProjectItemBuilder ignores any higher kind.
ProjectItemBuilder builders[kItemDatabase + 1] = {};
MenuBarBuilder menuBarBuilder = nullptr;

const char* builtInClassOf(uint32_t kind) {
    switch (kind) {
        case kItemPicture: return "Picture";
        case kItemMovie: return "Movie";
        case kItemCursor: return "MouseCursor";
        case kItemDatabase: return "Database";
        default: return nullptr;
    }
}

// For a plain-object kind with a class, the item's value word is copied into the four bytes right
// after the object header; otherwise an instance of the kind's built-in class is made with no
// data, or nil when there is no such class.
ObjectInstance* plainBuild(const ProjectItem& item) {
    if (ClassRecord* cls = plainItemClass(item.kind)) {
        ObjectInstance* object = newObject(cls);
        std::memcpy(reinterpret_cast<uint8_t*>(object) + sizeof(ObjectInstance), &item.value, 4);
        return object;
    }
    const char* name = builtInClassOf(item.kind);
    ClassRecord* cls = name ? findBuiltInClass(name) : nullptr;
    return cls ? newObject(cls) : nullptr;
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
            // The object pointer is stored as a 32-bit word into the image's variable.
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
            // The builder returns a new reference, which object owns until the end of the scope;
            // setProjectObject takes its own reference.
            ObjRef object = ObjRef::adopt(build(item));
            // Project objects are numbered from 1, so the item at position 0 fills slot 1.
            setProjectObject(item.position + 1, object.get());
            return;
        }
        default:
            return;
    }
}

}  // namespace rt
