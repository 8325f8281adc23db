// FolderItem.OpenStyledEditField and SaveStyledEditField: the field's pane
// reads or writes the file; a nil item, a nil field or one without a pane
// does nothing.
#include "io/folder_item.h"
#include "ui/control_panes.h"
#include "ui/edit_field_pane.h"

using namespace rt;

extern "C" {

void FolderItemOpenStyledEditField(ObjectInstance* item, ObjectInstance* field) {
    if (auto* pane = controlPaneAs<EditFieldPane>(field); pane && item) pane->LoadFile(folderItemPath(item).c_str());
}
void FolderItemSaveStyledEditField(ObjectInstance* item, ObjectInstance* field) {
    if (auto* pane = controlPaneAs<EditFieldPane>(field); pane && item) pane->SaveFile(folderItemPath(item).c_str());
}

}  // extern "C"
