/*
 * Builds and secures the on-disk home of embedded plug-ins. Its path is made of the local
 * application-data folder, the application's folder name, "Plug-ins", a digest of the file's bytes
 * and the file name. Folders are created, and plug-in folders re-secured, with a descriptor that
 * grants full access only to the current user and blocks inherited entries; writePluginFile uses
 * the same descriptor for the file. Because the digest is part of the path, different contents
 * land in different folders.
 */
#include "loader/plugin_files_folder.h"

#include <shlobj.h>

#include <vector>

namespace rt {
namespace {

constexpr char kPluginFolder[] = "Plug-ins";

// A name that is safe as one folder name: no separators, no drive, no dots
// that climb.
std::string folderNameFrom(std::string_view name) {
    std::string out;
    // Separators, colons and control characters become underscores, so "a/b:c" becomes "a_b_c"; a
    // name left empty, "." or ".." becomes "Application".
    for (char c : name) out += (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    if (out.empty() || out == "." || out == "..") out = "Application";
    return out;
}

std::string localApplicationData() {
    char folder[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return folder;
    DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", folder, MAX_PATH);
    // A result of MAX_PATH or more means the buffer was too small, and yields an empty string.
    return n > 0 && n < MAX_PATH ? std::string(folder, n) : std::string();
}

struct UserOnly {
    std::vector<uint8_t> user, acl;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
    bool ready = false;

    UserOnly() {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        // The first call only asks for the size; the second fills the buffer.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size ? size : 1);
        bool haveUser = GetTokenInformation(token, TokenUser, user.data(), size, &size);
        CloseHandle(token);
        if (!haveUser) return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
        // Room for the list header and one access-allowed entry holding the user's SID.
        DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
        acl.resize(aclSize);
        auto* list = reinterpret_cast<PACL>(acl.data());
        // One entry, inherited by the files and folders inside; the parent's
        // entries are not inherited (the list is protected).
        ready = InitializeAcl(list, aclSize, ACL_REVISION) &&
                AddAccessAllowedAceEx(list, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                      sid) &&
                InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
                SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        // Filled even when ready is false; userOnlySecurity then returns null instead.
        attributes = {sizeof attributes, &descriptor, FALSE};
    }
};

}  // namespace

SECURITY_ATTRIBUTES* userOnlySecurity() {
    // Built once, on the first call.
    static UserOnly userOnly;
    return userOnly.ready ? &userOnly.attributes : nullptr;
}

std::string applicationName() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A full buffer may hold a truncated path and gives an empty name, which folderNameFrom turns
    // into "Application".
    std::string name(path, n < MAX_PATH ? n : 0);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    // Only the last dot goes, and a leading dot is kept: "Tool.v2.exe" gives "Tool.v2", while
    // ".exe" stays ".exe".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return folderNameFrom(name);
}

std::string pluginContentDigest(const uint8_t* bytes, uint32_t length) {
    uint64_t hash = 0xcbf29ce484222325ull;
    // Each byte is XORed in, then the state is multiplied; the result is printed as 16 hex digits,
    // high half first.
    for (uint32_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    char text[17];
    wsprintfA(text, "%08lx%08lx", static_cast<unsigned long>(hash >> 32), static_cast<unsigned long>(hash));
    return text;
}

std::string pluginFilePath(std::string_view application, std::string_view fileName, const uint8_t* bytes,
                           uint32_t length) {
    std::string root = localApplicationData();
    if (root.empty()) return {};
    return root + "\\" + folderNameFrom(application) + "\\" + kPluginFolder + "\\" +
           pluginContentDigest(bytes, length) + "\\" + std::string(fileName);
}

bool makePrivateFolderFor(const std::string& filePath, std::string& why) {
    SECURITY_ATTRIBUTES* security = userOnlySecurity();
    if (!security) {
        why = "the user's identity could not be read";
        return false;
    }
    std::string root = localApplicationData();
    size_t end = filePath.find_last_of('\\');
    // end is the separator before the file name; it must lie past the position of the separator
    // that follows the root.
    if (root.empty() || end == std::string::npos || end <= root.size()) {
        why = "there is no local application-data folder";
        return false;
    }
    // Each level below the application-data folder: application, Plug-ins, digest.
    for (size_t at = filePath.find('\\', root.size() + 1);; at = filePath.find('\\', at + 1)) {
        std::string folder = filePath.substr(0, at == std::string::npos || at > end ? end : at);
        if (!CreateDirectoryA(folder.c_str(), security)) {
            DWORD error = GetLastError();
            DWORD attributes = GetFileAttributesA(folder.c_str());
            // An existing entry is accepted only if it is a real directory, not a file or a
            // reparse point.
            if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
                !(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                why = "the folder " + folder + " could not be created (error " + std::to_string(error) + ")";
                return false;
            }
            // A plug-in folder made earlier becomes private again; the
            // application's own folder may hold its other files and is left as it is.
            if (folder.size() > root.size() && folder.find(kPluginFolder, root.size()) != std::string::npos)
                SetFileSecurityA(folder.c_str(), DACL_SECURITY_INFORMATION, security->lpSecurityDescriptor);
        }
        if (at == std::string::npos || at >= end) return true;
    }
}

}  // namespace rt
