/*
 * Drives start-up: reads and checks the description, registers window classes, starts OLE, builds
 * the built-in classes and plug-ins, then turns the class descriptors into class records in
 * several passes, builds the project items, and finally creates the application object and calls
 * its Open handler. Damage found while reading the description or building the classes goes to
 * failDamagedImage. The initialised flag makes every later call return at once.
 */
#include "loader/runtime_init.h"

#include <ole2.h>

#include "io/project_file_types.h"
#include "runtime/event_loop.h"
#include "runtime/fatal_image_error.h"
#include "runtime/message_box.h"
#include "loader/plugin_files.h"
#include "runtime/project_items.h"
#include "runtime/runtime_state.h"
#include "runtime/settings_stream.h"
#include "object/class_registry.h"
#include "object/class_table.h"
#include "object/object.h"
#include "object/runtime_messages.h"

namespace rt {
namespace {

bool initialised = false;

// Lookup order is the registered classes by name, then the plug-in hooks' control classes, then
// their plug-in classes; null leaves the table entry empty.
ClassRecord* findReferencedClass(std::string_view name) {
    if (ClassRecord* cls = findClassByName(name)) return cls;
    auto& plugins = pluginHooks();
    if (plugins.findControlClass)
        if (ClassRecord* cls = plugins.findControlClass(name)) return cls;
    if (plugins.findPluginClass)
        if (ClassRecord* cls = plugins.findPluginClass(name)) return cls;
    return nullptr;
}

// Code addresses from the descriptor are used directly as function pointers; an interface index
// whose table entry is empty is skipped.
void fillClass(ClassRecord* cls, const ClassDescriptor& d) {
    if (d.hasHooks) {
        cls->constructor = reinterpret_cast<ClassHook>(d.constructor);
        cls->destructor = reinterpret_cast<ClassHook>(d.destructor);
    }
    cls->isInterface = d.isInterface ? 1 : 0;
    for (int32_t index : d.interfaces)
        if (ClassRecord* implemented = classAt(index)) addInterface(cls, implemented);
    for (const DescribedMethod& m : d.methods) addMethod(cls, m.name.get(), reinterpret_cast<void*>(m.code));
    for (const DescribedHandler& h : d.handlers)
        addEventHandler(cls, h.name.get(), reinterpret_cast<void*>(h.code), h.hook);
    for (const DescribedMenuHandler& h : d.menuHandlers)
        addMenuHandler(cls, h.itemName.get(), reinterpret_cast<void*>(h.code));
    // The class keeps pointing into the descriptor, which lives as long as the image.
    cls->vtable = reinterpret_cast<void**>(const_cast<uint32_t*>(d.virtualTable));
    cls->vcount = static_cast<int32_t>(d.virtualCount);
}

// A superclass chain that comes back to where it started would send every
// lookup round for ever.
bool chainLoops(const ClassRecord* cls) {
    // fast moves two links per step and slow one; they meet only on a loop. For A→B→A: slow B,
    // fast A; then slow A, fast A, so it loops. A chain that ends stops the walk.
    const ClassRecord* slow = cls;
    const ClassRecord* fast = cls;
    while (fast && fast->superclass) {
        slow = slow->superclass;
        fast = fast->superclass->superclass;
        if (slow == fast) return true;
    }
    return false;
}

// An instance must hold its superclass's fields; sizes grow down the chain.
int32_t settleInstanceSize(ClassRecord* cls) {
    if (cls->superclass) {
        int32_t inherited = settleInstanceSize(cls->superclass);
        if (cls->instanceSize < inherited) cls->instanceSize = inherited;
    }
    return cls->instanceSize;
}

void applySettings(const ProjectItem& item) {
    RuntimeSettings& settings = runtimeSettings();
    std::string failure = readSettingsStream(item.bytes, item.length, settings);
    // A settings stream that fails to read is treated as a damaged image, numbered from 1 like the
    // other item messages.
    if (!failure.empty()) failDamagedImage("project item " + std::to_string(item.position + 1) + ": " + failure);
    clearRuntimeMessages();
    for (size_t i = 0; i < settings.messages.size(); ++i)
        setRuntimeMessage(static_cast<int>(i), settings.messages[i].get());
    // The message caption is the project title only in MDI mode; otherwise it is cleared to null.
    setMessageCaption(settings.mdiMode ? settings.title.get() : nullptr);
    std::vector<ProjectFileType> fileTypes;
    // Each file-type entry's four fields become the four strings of a ProjectFileType, in field
    // order.
    for (const FileTypeEntry& entry : settings.fileTypes)
        fileTypes.push_back({std::string(entry.fields[0].view()), std::string(entry.fields[1].view()),
                             std::string(entry.fields[2].view()), std::string(entry.fields[3].view())});
    setProjectFileTypes(std::move(fileTypes));
}

void callHandler(void* code, ObjectInstance* object) {
    // Image routines take their arguments on the stack and the caller removes them.
    reinterpret_cast<void (*)(ObjectInstance*)>(code)(object);
}

}  // namespace

std::string buildProjectClasses(const std::vector<ClassDescriptor>& classes) {
    const int32_t count = static_cast<int32_t>(classes.size());
    resetClassTable(count);
    // Records first, then their contents, so that a class may implement an
    // interface described after it.
    for (int32_t i = 0; i < count; ++i) {
        const ClassDescriptor& d = classes[i];
        if (d.kind == DescriptorKind::Reference)
            setClassTableEntry(i, findReferencedClass(d.name.view()));
        else
            setClassTableEntry(i, newClassRecord(d.name.view(), d.instanceSize));
    }
    // Every record exists by now, so interface indices in fillClass may point forward in the
    // table.
    for (int32_t i = 0; i < count; ++i)
        if (classes[i].kind == DescriptorKind::Defined) fillClass(classAt(i), classes[i]);
    // Superclass links are set after all records exist, so a superclass may be described later
    // than its subclass.
    for (int32_t i = 0; i < count; ++i)
        if (classes[i].kind == DescriptorKind::Defined && classes[i].superclassIndex != -1)
            classAt(i)->superclass = classAt(classes[i].superclassIndex);
    // Must come before settleInstanceSize, which walks up the chain and would never end on a loop.
    for (int32_t i = 0; i < count; ++i)
        if (classes[i].kind == DescriptorKind::Defined && chainLoops(classAt(i)))
            return "class descriptor " + std::to_string(i) + ": its superclass chain loops";
    for (int32_t i = 0; i < count; ++i)
        if (classes[i].kind == DescriptorKind::Defined) settleInstanceSize(classAt(i));
    if (!buildInterfaceTables())
        return "a class lacks a method of an interface it implements, or its parameters differ";
    return {};
}

ClassRecord* findApplicationClass(const std::vector<ClassDescriptor>& classes) {
    ClassRecord* application = applicationClass();
    ClassRecord* found = nullptr;
    // The scan covers the whole table and keeps overwriting found, so the last matching defined
    // class wins.
    for (int32_t i = 0; i < static_cast<int32_t>(classes.size()); ++i) {
        ClassRecord* cls = classAt(i);
        if (classes[i].kind == DescriptorKind::Defined && cls && application && classIsa(cls, application))
            found = cls;
    }
    return found;
}

void runtimeInit(const uint32_t* description) {
    if (initialised) return;
    initialised = true;

    // Nothing is done for a description that does not hold together.
    ProjectDescription project;
    std::string failure = readProjectDescription(description, imageSegmentBounds(), project);
    if (!failure.empty()) failDamagedImage(failure);

    if (startupHooks().registerWindowClasses) startupHooks().registerWindowClasses();
    // OLE is marked started only when OleInitialize succeeds.
    if (SUCCEEDED(OleInitialize(nullptr))) setOleStarted(true);
    buildBuiltInClasses();
    installEmbeddedPlugins();
    bindDeferredSymbols();

    failure = buildProjectClasses(project.classes);
    if (!failure.empty()) failDamagedImage(failure);
    ClassRecord* appClass = findApplicationClass(project.classes);
    setProjectApplicationClass(appClass);

    // The table is sized to the item count before the items fill slots position + 1.
    resetProjectObjects(static_cast<int>(project.items.size()));
    projectItems() = project.items;
    // Items are handled in table order, so settings take effect at their place among the other
    // items.
    for (const ProjectItem& item : project.items) {
        if (item.kind == kItemSettings)
            applySettings(item);
        else
            buildProjectItem(item);
    }

    const RuntimeSettings& settings = runtimeSettings();
    // The MDI frame opens at 640 by 480 with the project title.
    if (settings.mdiMode && startupHooks().createMdiFrame)
        setMdiFrameWindow(startupHooks().createMdiFrame(settings.title.c_str(), 640, 480));

    // Falls back to the built-in application class when the project defines none; the ObjRef drops
    // its reference at the end of the scope, after setApplicationObject has taken its own.
    ObjRef application = ObjRef::adopt(newObject(appClass ? appClass : applicationClass()));
    setApplicationObject(application.get());
    if (void* open = findEventHandler(application.get(), applicationOpenEvent()))
        callHandler(open, application.get());
}

void resetRuntimeInitForTesting() { initialised = false; }

}  // namespace rt

extern "C" void RuntimeInit(const uint32_t* description) { rt::runtimeInit(description); }
