// Building a window from its compiled description: the Window object and its
// ProjectWindowPane, every control with its properties and pane, control
// arrays, the data bindings, and the "Open" events. Also the lookups of
// controls by name that compiled code uses.
//
// A description is a 32-bit length followed by that many bytes of packed
// integers and strings:
//   P, window class, P x (name, value),
//   C, C x (control class, Q, Q x (name, value)),
//   B, B x (source, source part, destination, destination part, binder
//           class, source selector, destination selector)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "object/object.h"
#include "object/string_value.h"
#include "ui/control_dictionary.h"

namespace rt {

class WindowPane;

// What a window keeps of the first control of each name, so that control
// arrays can grow (newest first).
struct ControlTemplate {
    ControlTemplate* next;
    std::string name;
    int32_t index;
    ClassRecord* cls;
    std::vector<std::pair<std::string, std::string>> properties;
};

// Applies one (name, value) pair of a description to an object: unknown and
// read-only properties are ignored.
void applyDescriptionProperty(ObjectInstance* object, std::string_view name, std::string_view value);

// The data-binding layer connects a binding (source, destination already
// resolved to parts) here; without it bindings are read and dropped.
struct BindingHooks {
    // The part of control named by selector (new reference), or nil.
    ObjectInstance* (*boundPart)(ObjectInstance* control, StringValue* selector) = nullptr;
    // Calls the binder's bind(source, destination) when it implements the
    // binding interface.
    void (*bind)(ObjectInstance* binder, ObjectInstance* source, ObjectInstance* destination) = nullptr;
};
BindingHooks& bindingHooks();

// The control dictionary of a window object, or null.
ControlDictionary* controlDictionaryOf(ObjectInstance* window);
// Releases what a window object holds beyond its own fields (the window
// object's destructor).
void releaseWindowDescriptionData(ObjectInstance* window);

// TabPanels of a window show only the controls of their current tab.
using TabPanelRefresh = void (*)(ObjectInstance* window);
void setTabPanelRefresh(TabPanelRefresh refresh);

}  // namespace rt

extern "C" {
ObjectInstance* RuntimeCreateWindow(const uint8_t* description, ObjectInstance** resultSlot);
ObjectInstance* RuntimeCloneControlReference(ObjectInstance* window, StringValue* name);
ObjectInstance* RuntimeControlFetch(ObjectInstance* window, StringValue* name);
ObjectInstance* RuntimeControlReference(ObjectInstance* window, StringValue* name);
ObjectInstance* RuntimeControlArrayItemReference(ObjectInstance* window, StringValue* name, int32_t index);
}
