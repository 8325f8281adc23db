/*
 * Shared helpers for the tool's commands: opening a database and printing the engine's error, and
 * removing flags and options from the argument list before a command checks what is left.
 */
#include <algorithm>

#include "dbtool/tool_command.h"

namespace dbtool {

bool openExisting(rt::db::DatabaseEngine& engine, const std::string& path) {
    if (engine.open(path)) return true;
    // An error code of 0 means the engine recorded nothing, so a fixed message stands in for its
    // text.
    std::fprintf(stderr, "dbtool: %s: error %d: %s\n", path.c_str(), engine.lastErrorCode(),
                 engine.lastErrorCode() ? engine.lastErrorMessage().c_str() : "Unable to open database file");
    return false;
}

// Always returns kExitFailed, so a command can return this call directly.
int reportEngineError(rt::db::DatabaseEngine& engine, const std::string& context) {
    int code = engine.lastErrorCode();
    std::string message = code ? engine.lastErrorMessage() : "the operation failed";
    std::fprintf(stderr, "%serror %d: %s\n", context.empty() ? "" : (context + ": ").c_str(), code, message.c_str());
    return kExitFailed;
}

// Removes only the first matching argument.
bool takeFlag(Args& args, const char* name) {
    auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

// Accepts "name value" as two arguments or "name=value" as one, and removes what it used. A bare
// name in the last position matches neither form.
bool takeOption(Args& args, const char* name, std::string& value) {
    std::string prefix = std::string(name) + "=";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) {
            value = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            return true;
        }
        if (args[i].compare(0, prefix.size(), prefix) == 0) {
            value = args[i].substr(prefix.size());
            args.erase(args.begin() + long(i));
            return true;
        }
    }
    return false;
}

}  // namespace dbtool
