// Event handler lookup: by event definition (how the runtime raises the
// application's events) and by hook number.
//
// The walk by definition goes from the object's class up to the class that
// declares the event. A handler found further up replaces one found below, so
// the handler nearest to the declaring class wins; a class in between that
// declares an event of the same name forgets what was found below it; the
// declaring class's own handlers are never reached.
#include "object/object.h"

namespace rt {

void* findEventHandlerInClass(const ClassRecord* cls, const EventDefinition* event) {
    if (!event) return nullptr;
    void* result = nullptr;
    for (const ClassRecord* c = cls; c; c = c->superclass) {
        for (const EventDefinition* d = c->eventDefinitions.first; d; d = d->next) {
            if (d == event) return result;
            if (nameEqual(d->name, event->name)) result = nullptr;
        }
        for (const HandlerNode* h = c->eventHandlers.first; h; h = h->next)
            if (nameEqual(h->name, event->name)) result = h->code;
    }
    return nullptr;
}

void* findEventHandler(const ObjectInstance* object, const EventDefinition* event) {
    return object ? findEventHandlerInClass(object->cls, event) : nullptr;
}

const EventDefinition* findEventDefinition(const ClassRecord* cls, std::string_view eventName) {
    for (const ClassRecord* c = cls; c; c = c->superclass)
        for (const EventDefinition* d = c->eventDefinitions.first; d; d = d->next)
            if (nameEqual(strView(d->name), eventName)) return d;
    return nullptr;
}

void* findEventHandler(const ObjectInstance* object, std::string_view eventName) {
    if (!object) return nullptr;
    return findEventHandlerInClass(object->cls, findEventDefinition(object->cls, eventName));
}

void* findHookCode(const ObjectInstance* object, int32_t hookNumber) {
    if (!object) return nullptr;
    for (const ClassRecord* c = object->cls; c; c = c->superclass)
        for (const HandlerNode* h = c->eventHandlers.first; h; h = h->next)
            if (h->hookNumber == hookNumber) return h->code;
    return nullptr;
}

}  // namespace rt
