// The application's document methods and its resource fork.
//
// NewDocument and OpenDocument are what the application calls to act as if
// the user had asked for a new document or opened one (from the command line,
// a file association or a menu): each raises the application object's event
// of the same name, with the folder item for OpenDocument, exactly as the
// runtime does itself. A nil application object means the running one.
//
// Windows files have no resource fork and the runtime keeps the application's
// resources in its resource block (pictures, sounds and cursors reach the
// application as project items), so ResourceFork reads nil.
#include "object/class_registry.h"
#include "object/object.h"
#include "runtime/runtime_state.h"

namespace rt {
namespace {

ObjectInstance* applicationOrRunning(ObjectInstance* application) {
    return application ? application : applicationObject();
}

void* applicationHandler(ObjectInstance* application, const char* event) {
    EventDefinition* definition = builtInEvent("Application", event);
    return application && definition ? findEventHandler(application, definition) : nullptr;
}

}  // namespace
}  // namespace rt

extern "C" {
using namespace rt;

void ApplicationNewDocument(ObjectInstance* application) {
    ObjRef app = ObjRef::borrow(applicationOrRunning(application));
    if (void* handler = applicationHandler(app.get(), "NewDocument"))
        reinterpret_cast<void (*)(ObjectInstance*)>(handler)(app.get());
}

void ApplicationOpenDocument(ObjectInstance* application, ObjectInstance* item) {
    ObjRef app = ObjRef::borrow(applicationOrRunning(application));
    ObjRef hold = ObjRef::borrow(item);
    if (void* handler = applicationHandler(app.get(), "OpenDocument"))
        reinterpret_cast<void (*)(ObjectInstance*, ObjectInstance*)>(handler)(app.get(), item);
}

ObjectInstance* appResourceForkGetter(ObjectInstance*, int32_t) { return nullptr; }
}
