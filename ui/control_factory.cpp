/*
 * Keeps a process-wide list of pane factories keyed by class name, and makes a control's pane from
 * it. Lookup walks from the control's class up through its superclasses and takes the first
 * factory whose name matches. createControlPane prefers a class's own CreatePane routine, then
 * such a factory, then a plain pane, and records the result in the control's pane field.
 */
#include "ui/control_factory.h"

#include <string>
#include <vector>

#include "object/class_registry.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {
namespace {
struct FactoryRow {
    std::string className;
    ControlFactory factory;
};
std::vector<FactoryRow>& factories() {
    static std::vector<FactoryRow> rows;
    return rows;
}
}  // namespace

void registerControlFactory(std::string_view className, ControlFactory factory) {
    for (FactoryRow& r : factories())
        if (nameEqual(r.className, className)) {
            r.factory = factory;
            return;
        }
    factories().push_back({std::string(className), factory});
}

ControlFactory findControlFactory(const ClassRecord* cls) {
    for (; cls; cls = cls->superclass) {
        std::string_view name = strView(cls->name);
        // A class with no name is skipped, but its ancestors are still searched.
        if (name.empty()) continue;
        for (const FactoryRow& r : factories())
            if (nameEqual(r.className, name)) return r.factory;
    }
    return nullptr;
}

Pane* createControlPane(ObjectInstance* control, WindowPane* window) {
    if (!isPanedControlObject(control) || controlPaneField(control) || !window) return nullptr;
    // A class with a "CreatePane" routine of its own (plug-in controls) makes
    // and stores its pane itself, or decides to have none.
    if (void* routine = findEventHandler(control, "CreatePane")) {
        reinterpret_cast<void (*)(ObjectInstance*)>(routine)(control);
        return controlPaneField(control);
    }
    ControlFactory make = findControlFactory(control->cls);
    Pane* pane = make ? make(control, window) : new Pane(window, controlBounds(control));
    // A factory that fails leaves the pane field null.
    if (!pane) return nullptr;
    controlPaneField(control) = pane;
    return pane;
}

}  // namespace rt
