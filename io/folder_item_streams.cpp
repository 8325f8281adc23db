// The FolderItem methods that open and create streams. Each gives nil when
// the file cannot be opened or created; an existing file is truncated only by
// an explicit create.
#include <windows.h>

#include <memory>

#include "runtime/file_object.h"
#include "io/folder_item.h"
#include "io/folder_item_entry_points.h"
#include "io/stream_instances.h"

using namespace rt;

namespace {

bool isLockedFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

enum class Opening { Create, Append, Read, ReadWrite };

std::unique_ptr<FileObject> openFile(ObjectInstance* f, Opening how) {
    if (!f) return nullptr;
    std::string path = folderItemPath(f);
    if (!isUsablePath(path)) return nullptr;
    // Locked files are refused here too: the file system may not enforce it
    // (an administrator's writes pass), and a create would truncate them.
    if (how != Opening::Read && isLockedFile(path)) return nullptr;
    auto file = std::make_unique<FileObject>();
    bool ok = false;
    switch (how) {
    case Opening::Create: ok = file->create(path); break;
    case Opening::Read: ok = file->openReadOnly(path); break;
    case Opening::ReadWrite: ok = file->openReadWrite(path); break;
    case Opening::Append:
        ok = file->openReadWrite(path);
        // Only a missing file is created: one that exists but refuses writing
        // (locked, or held by another program) must keep its contents.
        if (!ok && !fileExists(path)) ok = file->create(path);
        if (ok) {
            int64_t end = file->length();
            ok = end >= 0 && file->seek(static_cast<uint32_t>(end));
        }
        break;
    }
    return ok ? std::move(file) : nullptr;
}

}  // namespace

extern "C" {

ObjectInstance* FolderItemCreateTextFile(ObjectInstance* f) {
    auto file = openFile(f, Opening::Create);
    return file ? newTextOutputStream(std::move(file)) : nullptr;
}

ObjectInstance* FolderItemAppendTextFile(ObjectInstance* f) {
    auto file = openFile(f, Opening::Append);
    return file ? newTextOutputStream(std::move(file)) : nullptr;
}

ObjectInstance* FolderItemOpenTextFile(ObjectInstance* f) {
    auto file = openFile(f, Opening::Read);
    return file ? newTextInputStream(std::move(file)) : nullptr;
}

ObjectInstance* FolderItemOpenBinaryFile(ObjectInstance* f, int32_t readWrite) {
    auto file = openFile(f, readWrite ? Opening::ReadWrite : Opening::Read);
    return file ? newBinaryStream(std::move(file)) : nullptr;
}

// The file type argument names a project file type; Windows files carry none.
ObjectInstance* FolderItemCreateBinaryFile(ObjectInstance* f, StringValue*) {
    auto file = openFile(f, Opening::Create);
    return file ? newBinaryStream(std::move(file)) : nullptr;
}

}  // extern "C"
