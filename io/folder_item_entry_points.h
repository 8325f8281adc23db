// Entry points of FolderItem, of the routines that make folder items and of
// the special folders.
#pragma once

#include <cstdint>

#include "object/object.h"

extern "C" {
// Getters and setters take the instance and an int32 parameter that these implementations ignore;
// a nil item never raises.
StringValue* fileNameGetter(ObjectInstance* f, int32_t parameter);
void fileNameSetter(ObjectInstance* f, int32_t parameter, StringValue* name);
StringValue* fileAbsolutePathGetter(ObjectInstance* f, int32_t parameter);
int32_t fileExistsGetter(ObjectInstance* f, int32_t parameter);
// The size in bytes after buffered streams are flushed; 0 for a missing entry.
int32_t fileSizeGetter(ObjectInstance* f, int32_t parameter);
int32_t fileRFSizeGetter(ObjectInstance* f, int32_t parameter);
ObjectInstance* FolderItemOpenResourceFork(ObjectInstance* f);
ObjectInstance* FolderItemCreateResourceFork(ObjectInstance* f);
int32_t fileDirectoryGetter(ObjectInstance* f, int32_t parameter);
int32_t fileLockedGetter(ObjectInstance* f, int32_t parameter);
void fileLockedSetter(ObjectInstance* f, int32_t parameter, int32_t locked);
// Reads 1 unless HIDDEN is set, so a missing or nil item reads as visible.
int32_t fileVisibleGetter(ObjectInstance* f, int32_t parameter);
void fileVisibleSetter(ObjectInstance* f, int32_t parameter, int32_t visible);
int32_t fileAliasGetter(ObjectInstance* f, int32_t parameter);
StringValue* fileMacTypeGetter(ObjectInstance* f, int32_t parameter);
StringValue* fileMacCreatorGetter(ObjectInstance* f, int32_t parameter);
void fileMacTypeSetter(ObjectInstance* f, int32_t parameter, StringValue* value);
void fileMacCreatorSetter(ObjectInstance* f, int32_t parameter, StringValue* value);
StringValue* fileTypeGetter(ObjectInstance* f, int32_t parameter);
// Dates are in local time; the getters give nil when the entry is missing.
ObjectInstance* folderGetCreation(ObjectInstance* f, int32_t parameter);
ObjectInstance* folderGetModified(ObjectInstance* f, int32_t parameter);
void folderSetCreation(ObjectInstance* f, int32_t parameter, ObjectInstance* date);
void folderSetModified(ObjectInstance* f, int32_t parameter, ObjectInstance* date);
ObjectInstance* folderParentGetter(ObjectInstance* f, int32_t parameter);
// Takes no arguments and always returns nil.
ObjectInstance* folderFindFolder();
int32_t fileCountGetter(ObjectInstance* f, int32_t parameter);

// Delete, CreateAsFolder and CopyFileTo return without effect on a nil item or an unusable path.
void FolderItemDelete(ObjectInstance* f);
void FolderItemCreateAsFolder(ObjectInstance* f);
void FolderItemCopyFileTo(ObjectInstance* f, ObjectInstance* destination);
ObjectInstance* FolderChild(ObjectInstance* f, StringValue* name);
ObjectInstance* FolderTrueChild(ObjectInstance* f, StringValue* name);
// The index counts from 1 over the cached folder listing.
ObjectInstance* FolderItemItem(ObjectInstance* f, int32_t index);
ObjectInstance* FolderItemTrueItem(ObjectInstance* f, int32_t index);
void FolderItemLaunch(ObjectInstance* f);
ObjectInstance* FolderItemOpenSound(ObjectInstance* f);
ObjectInstance* FolderItemOpenImage(ObjectInstance* f);
void FolderItemSaveAsPicture(ObjectInstance* f, ObjectInstance* picture);

// The stream openers give nil when the file cannot be opened; only the two creates truncate, and
// files with READONLY set are refused for every mode except reading.
ObjectInstance* FolderItemCreateTextFile(ObjectInstance* f);
ObjectInstance* FolderItemAppendTextFile(ObjectInstance* f);
ObjectInstance* FolderItemOpenTextFile(ObjectInstance* f);
ObjectInstance* FolderItemOpenBinaryFile(ObjectInstance* f, int32_t readWrite);
ObjectInstance* FolderItemCreateBinaryFile(ObjectInstance* f, StringValue* fileType);

// Paths resolve against the executable's folder; an empty one names that folder.
ObjectInstance* RuntimeGetFolderItem(StringValue* path);
ObjectInstance* RuntimeGetTrueFolderItem(StringValue* path);
ObjectInstance* RuntimeGetOpenFolderItem(StringValue* fileTypes);
ObjectInstance* RuntimeGetSaveFolderItem(StringValue* fileTypes);
// A null pointer gives nil; any other string becomes an item without checks.
ObjectInstance* FolderItemFromPath(const char* path);
// Volumes are ordered C: onward, then A:, then B:; getVolume counts from 0.
int32_t getVolumeCount();
ObjectInstance* getVolume(int32_t index);

ObjectInstance* getAppleMenuFolder();
ObjectInstance* getControlPanelsFolder();
ObjectInstance* getDesktopFolder();
ObjectInstance* getExtensionsFolder();
ObjectInstance* getPreferencesFolder();
ObjectInstance* getStartupItemsFolder();
ObjectInstance* getShutdownItemsFolder();
ObjectInstance* getFontsFolder();
ObjectInstance* getTrashFolder();
ObjectInstance* getSystemFolder();
ObjectInstance* getTemporaryItemsFolder();
}
