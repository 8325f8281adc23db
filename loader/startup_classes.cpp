/*
 * Creates the Application class record on first use, with its Open and Close event definitions,
 * and hands out that record, its events and the classes of plain project items. Every public
 * function except plainItemClass calls buildStandIns first, so callers need no set-up order. Once
 * the record exists, further calls do nothing.
 */
#include "loader/startup_classes.h"

#include "loader/project_description.h"

namespace rt {
namespace {

// Stand-in until the class registry provides the built-in classes: an
// Application class with its Open and Close events, nothing else.
ClassRecord* standInApplication = nullptr;
EventDefinition* standInEvents[2] = {};

void buildStandIns() {
    if (standInApplication) return;
    standInApplication = newClassRecord("Application", 28);
    standInApplication->alias = strFromC("VYApplication");
    standInApplication->builtIn = 1;
    standInEvents[0] = addEventDefinition(standInApplication, "Open");
    standInEvents[1] = addEventDefinition(standInApplication, "Close");
}

ClassRecord* plainClasses[3] = {};

}  // namespace

void buildStartupClasses() { buildStandIns(); }

ClassRecord* findBuiltInClass(std::string_view name) {
    buildStandIns();
    if (nameEqual(name, "Application")) return standInApplication;
    return nullptr;
}

ClassRecord* builtInApplicationClass() {
    buildStandIns();
    return standInApplication;
}

const EventDefinition* applicationEvent(ApplicationEvent which) {
    buildStandIns();
    return standInEvents[which == ApplicationEvent::Open ? 0 : 1];
}

// Kinds kItemPlainObject1 to kItemPlainObject3 map to slots 0 to 2, and any other kind gives null.
// Each slot's class is made on its first request and then reused.
ClassRecord* plainItemClass(uint32_t kind) {
    if (kind < kItemPlainObject1 || kind > kItemPlainObject3) return nullptr;
    ClassRecord*& cls = plainClasses[kind - kItemPlainObject1];
    if (!cls) {
        cls = newClassRecord("", kDefaultInstanceSize);
        cls->builtIn = 1;
    }
    return cls;
}

}  // namespace rt
