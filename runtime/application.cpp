/*
 * Implements the application object's services. withReference locks an object before the C entry
 * points hand it out. applicationQuit runs the quit sequence in order: confirmation through the
 * quit hooks, the Close event, closing every window, setting the quit flag, then raising
 * EndException.
 */
#include "runtime/application.h"

#include "runtime/event_loop.h"
#include "runtime/runtime_state.h"
#include "object/class_registry.h"

namespace rt {
namespace {
// Set for the length of one applicationQuit call, so a nested call returns at once instead of
// starting a second quit.
bool quitInProgress = false;

ObjectInstance* withReference(ObjectInstance* object) {
    lockObject(object);
    return object;
}
}  // namespace

QuitHooks& quitHooks() {
    static QuitHooks hooks;
    return hooks;
}

bool confirmApplicationQuit() {
    // With no hook installed, nothing can refuse, so the quit is confirmed.
    auto refuses = quitHooks().windowRefusesToClose;
    return !(refuses && refuses());
}

void raiseApplicationClose() {
    ObjRef application = ObjRef::borrow(applicationObject());
    if (!application.get()) return;
    if (void* close = findEventHandler(application.get(), applicationCloseEvent()))
        reinterpret_cast<void (*)(ObjectInstance*)>(close)(application.get());
}

void applicationQuit() {
    if (quitInProgress) return;
    quitInProgress = true;
    if (!confirmApplicationQuit()) {
        quitInProgress = false;
        return;
    }
    raiseApplicationClose();
    if (quitHooks().closeAllWindows) quitHooks().closeAllWindows();
    // Should the image catch the EndException, the loop still ends.
    setQuitFlag();
    // Cleared before raising, because the raise does not come back here; leaving it set would make
    // every later quit return at once.
    quitInProgress = false;
    raiseBuiltinException(BuiltinException::End);
}

}  // namespace rt

extern "C" {
ObjectInstance* getAppObject() { return rt::withReference(rt::applicationObject()); }
void ApplicationQuit() { rt::applicationQuit(); }
ObjectInstance* RuntimeProjectObject(int32_t index) { return rt::withReference(rt::projectObject(index)); }
ObjectInstance* RuntimePictureReference(int32_t index) { return rt::withReference(rt::projectObject(index)); }
}
