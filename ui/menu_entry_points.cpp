// The menu entry points the image calls. Items they return carry a new
// reference for the caller.
#include "object/builtin_layouts.h"
#include "object/string_value.h"
#include "ui/control_fields.h"
#include "ui/menu_bar.h"

using namespace rt;

namespace {
// The look-ups return borrowed pointers, so this adds the reference that the image's caller takes
// ownership of.
ObjectInstance* withReference(ObjectInstance* item) {
    lockObject(item);
    return item;
}
}  // namespace

extern "C" {

ObjectInstance* RuntimeMenuReference(StringValue* name) { return withReference(findMenuItem(strView(name))); }

ObjectInstance* RuntimeMenuArrayReference(StringValue* name, int32_t index) {
    return withReference(findMenuItemInArray(strView(name), index));
}

ObjectInstance* RuntimeCloneMenu(StringValue* name) { return withReference(cloneMenuItem(strView(name))); }

void RuntimeCloseMenuItem(ObjectInstance* item) { closeMenuItem(item); }

// Only the item's own menu is synchronised, not every menu. A null item is ignored.
void RuntimeEnableMenu(ObjectInstance* item) {
    if (!item) return;
    setMenuItemFlag(item, layout::menuItem::Enabled, true);
    synchroniseMenu(menuItemMenu(item));
}

StringValue* menuItemTextGetter(ObjectInstance* item, int32_t) {
    return item ? copyStringField(item, layout::menuItem::Text) : nullptr;
}

void menuItemTextSetter(ObjectInstance* item, int32_t, StringValue* text) { setMenuItemText(item, text); }

// The key is only stored. Command-key matching reads this field again on every key press, so no
// menu synchronisation is needed.
void menuItemCommandKeySetter(ObjectInstance* item, int32_t, StringValue* key) {
    if (item) setStringField(item, layout::menuItem::CommandKey, key);
}

void enableMenuItems() {}

}  // extern "C"
