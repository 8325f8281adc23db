/*
 * Builds a window from a packed, length-prefixed description. RuntimeCreateWindow copies the
 * bytes, and readDescription parses all of them into a WindowDescription before createWindow
 * builds anything. createWindow then makes the window object, its pane and control dictionary, the
 * controls and their templates, the control panes, the bindings and finally the Open events, in
 * numbered steps. Properties are applied by name through the class's property list and the
 * property type's text conversion. Templates stored on the window let RuntimeCloneControlReference
 * add control-array members later, and releaseWindowDescriptionData frees the dictionary and
 * templates.
 */
#include "ui/window_instantiation.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "runtime/fatal_image_error.h"
#include "runtime/message_box.h"
#include "runtime/runtime_state.h"
#include "runtime/settings_stream.h"
#include "object/class_registry.h"
#include "object/class_table.h"
#include "object/type_descriptors.h"
#include "ui/control_factory.h"
#include "ui/event_raising.h"
#include "ui/ui_objects.h"
#include "ui/window_pane.h"

namespace rt {
namespace {
namespace W = layout::windowObject;
namespace C = layout::controlObject;

// Set through setTabPanelRefresh; while null, no tab-panel refresh happens.
TabPanelRefresh tabPanelRefresh = nullptr;

struct Pair {
    std::string name, value;
};
struct ControlDescription {
    ClassRecord* cls;
    std::vector<Pair> properties;
};
struct BindingDescription {
    // Source and destination are integers that connectBindings passes to the dictionary's at.
    int32_t source, destination;
    ClassRecord* binder;
    std::string sourceSelector, destinationSelector;
};
struct WindowDescription {
    ClassRecord* cls = nullptr;
    std::vector<Pair> properties;
    std::vector<ControlDescription> controls;
    std::vector<BindingDescription> bindings;
};

std::string text(const Str& s) { return std::string(strView(s.get())); }

// Reads the whole description before anything is built, so that a damaged one
// leaves nothing behind. Returns empty on success, else what is wrong.
std::string readDescription(const uint8_t* bytes, uint32_t length, WindowDescription& out) {
    // Reads are checked through r.ok() after groups of reads rather than one by one.
    PackedReader r(bytes, length);
    // A reader failure is reported before the index is checked, so a truncated stream gives the
    // reader's own message.
    auto classFor = [&](int32_t index, ClassRecord*& cls) -> std::string {
        if (!r.ok()) return r.error();
        if (index < 0 || index >= classTableSize())
            return "a window description names class " + std::to_string(index) + " outside the class table";
        cls = classAt(index);
        if (!cls) return "a window description names the empty class-table entry " + std::to_string(index);
        return {};
    };
    // Stops at the first read failure, leaving the pairs read so far.
    auto readPairs = [&](int32_t count, std::vector<Pair>& pairs) -> std::string {
        if (count < 0) return "a window description gives a negative count";
        for (int32_t i = 0; i < count && r.ok(); ++i) {
            Str name = r.readString();
            Str value = r.readString();
            pairs.push_back({text(name), text(value)});
        }
        return r.ok() ? std::string() : r.error();
    };
    // The property count comes before the window's class index, and the pairs follow the class.
    int32_t p = r.readInteger();
    const int32_t windowIndex = r.readInteger();
    std::string err = classFor(windowIndex, out.cls);
    // The window object is built with the Window layout: any other class
    // would have its fields overwritten.
    bool isWindow = false;
    // Walks the superclass chain, so any subclass of Window is accepted.
    for (const ClassRecord* c = err.empty() ? out.cls : nullptr; c && !isWindow; c = c->superclass)
        isWindow = c == windowClass();
    if (err.empty() && !isWindow)
        err = "a window description names class " + std::to_string(windowIndex) + ", which is not a window class";
    if (err.empty()) err = readPairs(p, out.properties);
    if (!err.empty()) return err;
    int32_t c = r.readInteger();
    if (!r.ok()) return r.error();
    if (c < 0) return "a window description gives a negative control count";
    for (int32_t i = 0; i < c; ++i) {
        ControlDescription d;
        if (err = classFor(r.readInteger(), d.cls); !err.empty()) return err;
        if (err = readPairs(r.readInteger(), d.properties); !err.empty()) return err;
        out.controls.push_back(std::move(d));
    }
    int32_t b = r.readInteger();
    if (!r.ok()) return r.error();
    if (b < 0) return "a window description gives a negative binding count";
    for (int32_t i = 0; i < b; ++i) {
        BindingDescription d;
        d.source = r.readInteger();
        // Each binding carries a string after its source and after its destination; both are read
        // and dropped.
        r.readString();
        d.destination = r.readInteger();
        r.readString();
        if (err = classFor(r.readInteger(), d.binder); !err.empty()) return err;
        d.sourceSelector = text(r.readString());
        d.destinationSelector = text(r.readString());
        if (!r.ok()) return r.error();
        out.bindings.push_back(std::move(d));
    }
    return {};
}

PropertyNode* findProperty(ClassRecord* cls, std::string_view name) {
    // The class is searched before its superclasses, so the first match found nearest the class
    // wins.
    for (; cls; cls = cls->superclass)
        for (PropertyNode* p = cls->properties.first; p; p = p->next)
            if (nameEqual(strView(p->name), name)) return p;
    return nullptr;
}

int32_t boolField(ObjectInstance* o, int32_t offset) { return fieldAt<uint8_t>(o, offset); }

// The owner adaptor of a control's pane.
class ControlPaneOwner final : public PaneOwner {
public:
    explicit ControlPaneOwner(ObjectInstance* control) : control_(control) {}
    // The owner's lifetime ends with the pane's release: it clears the control's pane field and
    // then deletes itself.
    void Release() override {
        if (controlPaneField(control_)) controlPaneField(control_) = nullptr;
        delete this;
    }
    // Answers false when the control has no containing canvas or the canvas has no pane.
    bool ParentDrawEnter() override {
        Pane* canvas = canvasPane();
        if (!canvas) return false;
        canvas->DrawEnter();
        return true;
    }
    bool ParentDrawLeave() override {
        Pane* canvas = canvasPane();
        if (!canvas) return false;
        canvas->DrawLeave();
        return true;
    }
    // Translates into coordinates relative to the canvas. For example, pane left 120 with canvas
    // left 100 gives 20.
    void GetBounds(Pane* pane, PaneBounds& out) override {
        out = pane->bounds;
        if (Pane* canvas = canvasPane()) {
            out.left = int16_t(out.left - canvas->bounds.left);
            out.right = int16_t(out.right - canvas->bounds.left);
            out.top = int16_t(out.top - canvas->bounds.top);
            out.bottom = int16_t(out.bottom - canvas->bounds.top);
        }
    }
    ObjectInstance* Object() override { return control_; }

private:
    Pane* canvasPane() {
        ObjectInstance* canvas = fieldAt<ObjectInstance*>(control_, C::Canvas);
        return canvas ? controlPaneField(canvas) : nullptr;
    }
    ObjectInstance* control_;
};

void initialiseRectControl(ObjectInstance* control, ObjectInstance* window, WindowPane* pane) {
    fieldAt<uint8_t>(control, C::MouseInside) = 0;
    controlPaneField(control) = nullptr;
    controlWindowPaneField(control) = pane;
    controlWindowField(control) = window;
    // The index stays kNoIndex until createWindow or the clone routine stores the real one.
    fieldAt<int32_t>(control, layout::control::Index) = kNoIndex;
    // Shown and enabled unless the description says otherwise.
    fieldAt<uint8_t>(control, C::Visible) = 1;
    fieldAt<uint8_t>(control, C::Enabled) = 1;
}

// Finds the last canvas, in dictionary order, that fully encloses the bounds; shared edges count
// as enclosed. Because createWindow calls this before inserting the current control, only canvases
// described earlier can qualify.
ObjectInstance* containingCanvas(ControlDictionary& d, const PaneBounds& b) {
    ObjectInstance* found = nullptr;
    for (auto* e = d.first(); e; e = e->nextInOrder) {
        if (!isCanvasObject(e->control)) continue;
        PaneBounds c = controlBounds(e->control);
        if (c.left <= b.left && c.top <= b.top && c.right >= b.right && c.bottom >= b.bottom) found = e->control;
    }
    return found;
}

// Step 7 for one control: its pane and what the pane takes from the control.
void finishControlPane(ObjectInstance* control, WindowPane* window) {
    // Non-paned controls and windows without a pane get nothing. A null result from
    // createControlPane also leaves the control without a pane.
    if (!isPanedControlObject(control) || !window) return;
    Pane* pane = createControlPane(control, window);
    if (!pane) return;
    pane->tabPanelIndex = fieldAt<int32_t>(control, layout::control::TabPanelIndex);
    if (!boolField(control, C::Visible)) pane->StateChanged(kStateHide);
    if (!boolField(control, C::Enabled)) pane->StateChanged(kStateDisable);
    strAssign(&pane->helpText, fieldAt<StringValue*>(control, layout::control::BalloonHelp));
    strAssign(&pane->disabledHelpText, fieldAt<StringValue*>(control, layout::control::DisabledBalloonHelp));
    // The owner is attached last, after the pane has taken its state and help texts.
    pane->SetOwner(new ControlPaneOwner(control));
}

ControlTemplate*& templatesOf(ObjectInstance* window) { return fieldAt<ControlTemplate*>(window, W::Templates); }

// An empty selector binds the whole control. It is locked so that the caller's adopt stays
// balanced. Otherwise the boundPart hook decides, giving null when there is no hook.
ObjectInstance* partFor(ObjectInstance* control, const std::string& selector) {
    if (selector.empty()) {
        lockObject(control);
        return control;
    }
    if (!bindingHooks().boundPart) return nullptr;
    Str s = Str::adopt(strFromView(selector));
    return bindingHooks().boundPart(control, s.get());
}

// A binding is skipped when its source control or source part is missing. A missing destination
// control gives a null destination, but a present destination with no part skips the binding. A
// new binder is made for each binding, and the local reference to it is dropped at the end of each
// pass.
void connectBindings(ControlDictionary& d, const std::vector<BindingDescription>& bindings) {
    for (const BindingDescription& b : bindings) {
        ObjectInstance* sourceControl = d.at(b.source);
        ObjectInstance* destinationControl = d.at(b.destination);
        if (!sourceControl) continue;
        ObjRef source = ObjRef::adopt(partFor(sourceControl, b.sourceSelector));
        if (!source.get()) continue;
        ObjRef destination;
        if (destinationControl) {
            destination = ObjRef::adopt(partFor(destinationControl, b.destinationSelector));
            if (!destination.get()) continue;
        }
        ObjRef binder = ObjRef::adopt(newObject(b.binder));
        if (bindingHooks().bind) bindingHooks().bind(binder.get(), source.get(), destination.get());
    }
}

// Frame kind and default placement by the Frame property.
struct FrameRow {
    int kind, placement;
};
// Indexed by the Frame property, 0 to 7. Any value outside that range uses row 0.
constexpr FrameRow kFrames[] = {{8, 4}, {3, 2}, {2, 2}, {1, 0}, {4, 2}, {5, 2}, {6, 4}, {9, 0}};

// A placement of 0 takes the frame's default, and 1 is treated as 2. Placement 0 shifts by 4,100,
// placement 4 by 10,50, and other values do not shift. For example, placement 2 with a screen
// width of 1024, left 0 and width 400 gives dx = (1024 - 400) / 2 = 312. The shifted position and
// the size are written back to the fields.
PaneBounds placeWindow(ObjectInstance* window) {
    int16_t left = fieldAt<int16_t>(window, W::Left), top = fieldAt<int16_t>(window, W::Top);
    PaneBounds b{top, left, int16_t(top + fieldAt<int16_t>(window, W::Height)),
                 int16_t(left + fieldAt<int16_t>(window, W::Width))};
    int frame = fieldAt<int16_t>(window, W::Frame);
    FrameRow row = frame >= 0 && frame < 8 ? kFrames[frame] : kFrames[0];
    int placement = fieldAt<int16_t>(window, W::Placement);
    if (placement == 0) placement = row.placement;
    if (placement == 1) placement = 2;
    int dx = 0, dy = 0;
    if (placement == 0) {
        dx = 4;
        dy = 100;
    } else if (placement == 2 || placement == 3) {
        int screen = GetSystemMetrics(SM_CXSCREEN);
        dx = (screen - b.right) / 2;
        dy = (screen - b.bottom) / 4;
    } else if (placement == 4) {
        dx = 10;
        dy = 50;
    }
    b = PaneBounds{int16_t(b.top + dy), int16_t(b.left + dx), int16_t(b.bottom + dy), int16_t(b.right + dx)};
    fieldAt<int16_t>(window, W::Left) = b.left;
    fieldAt<int16_t>(window, W::Top) = b.top;
    fieldAt<int16_t>(window, W::StoredWidth) = int16_t(b.width());
    fieldAt<int16_t>(window, W::StoredHeight) = int16_t(b.height());
    return b;
}

// Any failure after this point releases the window and clears resultSlot if it still holds it.
ObjectInstance* createWindow(const WindowDescription& desc, ObjectInstance** resultSlot) {
    // 1, 2: the window object and its properties.
    ObjRef window = ObjRef::adopt(newObject(desc.cls));
    // Visible defaults to 1 before the described properties can change it.
    fieldAt<uint8_t>(window.get(), W::Visible) = 1;
    // The slot already holds the window while properties are applied and Open events run.
    if (resultSlot) objectAssign(resultSlot, window.get());
    for (const Pair& p : desc.properties) applyDescriptionProperty(window.get(), p.name, p.value);

    // 3 to 5: the pane.
    PaneBounds bounds = placeWindow(window.get());
    int frame = fieldAt<int16_t>(window.get(), W::Frame);
    int kind = frame >= 0 && frame < 8 ? kFrames[frame].kind : kFrames[0].kind;
    auto* dictionary = new ControlDictionary;
    fieldAt<ControlDictionary*>(window.get(), W::Dictionary) = dictionary;
    auto* pane = new ProjectWindowPane(fieldAt<StringValue*>(window.get(), W::Title), bounds, kind,
                                       boolField(window.get(), W::CloseBox), window.get(),
                                       boolField(window.get(), W::GrowIcon), boolField(window.get(), W::ZoomIcon));
    pane->SetNamedValue("RuntimeViewWindow", 1);
    addDescribedWindow(pane);
    windowPaneField(window.get()) = pane;
    lockObject(window.get());
    // Only the shown flag is set here; the pane is not shown through Show.
    if (boolField(window.get(), W::Visible)) {
        pane->shown = true;
    }

    // 6: the controls.
    for (const ControlDescription& cd : desc.controls) {
        ObjRef control = ObjRef::adopt(newObject(cd.cls));
        ObjectInstance* o = control.get();
        bool rect = isPanedControlObject(o);
        if (isControlObject(o)) {
            controlWindowField(o) = window.get();
            if (rect) initialiseRectControl(o, window.get(), pane);
        }
        int32_t index = kNoIndex;
        std::string name;
        // Each control gets a template, but only the first one for each name is kept. Later ones,
        // such as further members of a control array, are deleted. The list stays newest first.
        auto* tmpl = new ControlTemplate{nullptr, {}, kNoIndex, cd.cls, {}};
        for (const Pair& p : cd.properties) {
            if (nameEqual(p.name, "Index")) index = integerFromText(p.value);
            if (nameEqual(p.name, "Name")) name = p.value;
            tmpl->properties.push_back({p.name, p.value});
            applyDescriptionProperty(o, p.name, p.value);
        }
        tmpl->name = name;
        tmpl->index = index;
        bool known = false;
        // Names are compared as they are, so controls with empty names also count as the same
        // name.
        for (ControlTemplate* t = templatesOf(window.get()); t && !known; t = t->next) known = nameEqual(t->name, name);
        if (known) {
            delete tmpl;
        } else {
            tmpl->next = templatesOf(window.get());
            templatesOf(window.get()) = tmpl;
        }
        if (rect) fieldAt<ObjectInstance*>(o, C::Canvas) = containingCanvas(*dictionary, controlBounds(o));
        // Set after the properties, so the parsed Index wins over whatever a property setter
        // stored.
        if (isControlObject(o)) fieldAt<int32_t>(o, layout::control::Index) = index;
        dictionary->insert(controlArrayKey(name, index), o);
    }

    // 7, 8: panes; the background colour.
    {
        // The guard is tested before the pane-dependent steps, and they are skipped once it
        // reports false.
        PaneGuard guard(pane);
        std::vector<ObjRef> controls;
        // Copying the entries into borrowed references first keeps each control referenced while
        // its pane is made, instead of walking the dictionary during that work.
        for (auto* e = dictionary->first(); e; e = e->nextInOrder) controls.push_back(ObjRef::borrow(e->control));
        for (ObjRef& c : controls)
            if (guard) finishControlPane(c.get(), pane);
        if (guard && boolField(window.get(), W::HasBackColor)) {
            pane->backgroundColour = fieldAt<uint32_t>(window.get(), W::BackColor) & 0xFFFFFF;
            pane->backgroundColourSet = true;
        }

        // 9, 10: bindings, then the Open events.
        connectBindings(*dictionary, desc.bindings);
        controls.clear();
        // The list is taken afresh so that it matches the dictionary as it stands after the
        // bindings.
        for (auto* e = dictionary->first(); e; e = e->nextInOrder) controls.push_back(ObjRef::borrow(e->control));
        for (ObjRef& c : controls)
            if (isControlObject(c.get())) raiseEvent(c.get(), "Open");
        raiseEvent(window.get(), "Open");

        // 11.
        if (guard && windowPaneField(window.get()) == pane) {
            pane->resultSlot = resultSlot;
            if (tabPanelRefresh) tabPanelRefresh(window.get());
            return window.release();
        }
    }
    if (resultSlot && *resultSlot == window.get()) objectAssign(resultSlot, nullptr);
    return nullptr;
}
}  // namespace

BindingHooks& bindingHooks() {
    // One default-constructed set of hooks serves the whole process.
    static BindingHooks hooks;
    return hooks;
}
void setTabPanelRefresh(TabPanelRefresh refresh) { tabPanelRefresh = refresh; }

ControlDictionary* controlDictionaryOf(ObjectInstance* window) {
    return isWindowObject(window) ? fieldAt<ControlDictionary*>(window, W::Dictionary) : nullptr;
}

// The fields are nulled afterwards, so a second call frees nothing more.
void releaseWindowDescriptionData(ObjectInstance* window) {
    if (!isWindowObject(window)) return;
    delete fieldAt<ControlDictionary*>(window, W::Dictionary);
    fieldAt<ControlDictionary*>(window, W::Dictionary) = nullptr;
    for (ControlTemplate* t = templatesOf(window); t;) {
        ControlTemplate* next = t->next;
        delete t;
        t = next;
    }
    templatesOf(window) = nullptr;
}

// The first 32-bit value of the property's type tells its kind. For a class-record kind, the text
// is a project object number. For an intrinsic kind, the text is converted to a 32-bit value,
// passed to the setter and then released through dropReference when the type has one. Unknown
// names, other kinds and failed conversions are ignored.
void applyDescriptionProperty(ObjectInstance* object, std::string_view name, std::string_view value) {
    PropertyNode* p = findProperty(object->cls, name);
    if (!p || !p->setter || !p->type) return;
    int32_t kind = *static_cast<const int32_t*>(p->type);
    if (kind == kClassRecordHeader) {
        ObjectInstance* item = projectObject(integerFromText(value));
        reinterpret_cast<void (*)(ObjectInstance*, int32_t, ObjectInstance*)>(p->setter)(object, p->parameter, item);
        return;
    }
    if (kind != kTypeKindIntrinsic) return;
    auto* type = static_cast<const TypeDescriptor*>(p->type);
    if (!type->fromText) return;
    Str textValue = Str::adopt(strFromView(value));
    int32_t converted = 0;
    if (!type->fromText(textValue.get(), &converted)) return;
    reinterpret_cast<void (*)(ObjectInstance*, int32_t, int32_t)>(p->setter)(object, p->parameter, converted);
    if (type->dropReference) type->dropReference(converted);
}

}  // namespace rt

using namespace rt;

// The first four bytes give the length in host byte order, and that many bytes are copied. A
// damaged description shows a message and builds nothing.
extern "C" ObjectInstance* RuntimeCreateWindow(const uint8_t* description, ObjectInstance** resultSlot) {
    if (!description) return nullptr;
    uint32_t length;
    std::memcpy(&length, description, 4);
    std::vector<uint8_t> copy(description + 4, description + 4 + length);
    WindowDescription desc;
    std::string damage = readDescription(copy.data(), length, desc);
    if (!damage.empty()) {
        showRuntimeMessage(damagedImageMessage(damage).c_str());
        return nullptr;
    }
    return createWindow(desc, resultSlot);
}

// Looks up the template by name. A control that is not an array gets the key name plus "*0" and
// keeps kNoIndex. An array member gets the first free index from 0; for example, with members 0, 1
// and 3 present, the clone gets 2. The canvas is taken from the member at the template's index.
// The result is a reference owned by the caller.
extern "C" ObjectInstance* RuntimeCloneControlReference(ObjectInstance* window, StringValue* name) {
    ControlDictionary* d = controlDictionaryOf(window);
    if (!d) return nullptr;
    ControlTemplate* t = templatesOf(window);
    while (t && !nameEqual(t->name, strView(name))) t = t->next;
    if (!t) return nullptr;
    std::string key;
    int32_t index = kNoIndex;
    if (t->index == kNoIndex) {
        key = t->name + "*0";
    } else {
        for (index = 0; d->contains(controlArrayKey(t->name, index)); ++index) {}
        key = controlArrayKey(t->name, index);
    }
    ObjRef member = ObjRef::adopt(newObject(t->cls));
    ObjectInstance* o = member.get();
    WindowPane* pane = windowPaneField(window);
    if (isControlObject(o)) {
        controlWindowField(o) = window;
        if (isPanedControlObject(o)) {
            initialiseRectControl(o, window, pane);
            if (ObjectInstance* original = d->find(controlArrayKey(t->name, t->index)))
                if (isPanedControlObject(original))
                    fieldAt<ObjectInstance*>(o, C::Canvas) = fieldAt<ObjectInstance*>(original, C::Canvas);
        }
    }
    // Inserted before the properties are applied, so setters already find the clone in the
    // dictionary.
    d->insert(key, o);
    for (const auto& [n, v] : t->properties) applyDescriptionProperty(o, n, v);
    // Set after the properties, so the computed index overrides any described Index.
    if (isControlObject(o)) fieldAt<int32_t>(o, layout::control::Index) = index;
    finishControlPane(o, pane);
    // A clone on a tab panel shows on its own tab only.
    if (tabPanelRefresh) tabPanelRefresh(window);
    raiseEvent(o, "Open");
    return member.release();
}

// Answers the dictionary's entry without locking it, unlike RuntimeControlReference.
extern "C" ObjectInstance* RuntimeControlFetch(ObjectInstance* window, StringValue* name) {
    ControlDictionary* d = controlDictionaryOf(window);
    return d ? d->find(strView(name)) : nullptr;
}

extern "C" ObjectInstance* RuntimeControlReference(ObjectInstance* window, StringValue* name) {
    ObjectInstance* c = RuntimeControlFetch(window, name);
    lockObject(c);
    return c;
}

// Builds the same key that controlArrayKey gave each member when it was inserted, and locks the
// result.
extern "C" ObjectInstance* RuntimeControlArrayItemReference(ObjectInstance* window, StringValue* name, int32_t index) {
    ControlDictionary* d = controlDictionaryOf(window);
    ObjectInstance* c = d ? d->find(controlArrayKey(strView(name), index)) : nullptr;
    lockObject(c);
    return c;
}
