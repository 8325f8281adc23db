// Where embedded plug-in files are written: a folder private to the user and
// the application, one sub-folder per plug-in content,
//   <local application data>\<application>\Plug-ins\<digest of the bytes>\<name>
// so that two applications, or two versions of one, that carry different
// plug-ins of the same name never share a file, and nothing is written to or
// read from a system folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// The application's name: the executable's file name without its extension.
std::string applicationName();

// 16 hexadecimal digits naming the contents (FNV-1a, 64 bits). Not a
// safeguard: the bytes on disk are compared in full before loading.
std::string pluginContentDigest(const uint8_t* bytes, uint32_t length);

// The full path of the file for that application and contents, or empty when
// the user has no local application-data folder.
std::string pluginFilePath(std::string_view application, std::string_view fileName, const uint8_t* bytes,
                           uint32_t length);

// Creates every missing folder of the path's folder; the ones made here (and
// the plug-in folders that exist already) give access to the current user
// only. False, with the reason, when the folder cannot be had.
bool makePrivateFolderFor(const std::string& filePath, std::string& why);

// Security attributes granting the current user full access and nobody else
// any, or null when the user's identity cannot be read.
SECURITY_ATTRIBUTES* userOnlySecurity();

}  // namespace rt
