// backup: a copy of a file that other programs may be changing.
//
// The copy is taken under a read hold of our own engine on the file: while
// the hold's shared lock is kept no program can commit (a commit needs the
// exclusive lock), so the bytes copied are one committed state, whatever
// writers are doing meanwhile.
#include <windows.h>

#include "database/integrity_check.h"
#include "dbtool/tool_command.h"

namespace dbtool {

using namespace rt::db;

namespace {

bool copyBytes(const std::string& from, const std::string& to, std::string* why) {
    HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return *why = from + " cannot be opened", false;
    HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return *why = to + " cannot be created", false;
    }
    LARGE_INTEGER size;
    GetFileSizeEx(in, &size);
    std::vector<char> buffer(1 << 20);
    long long left = size.QuadPart;
    bool ok = true;
    while (ok && left > 0) {
        DWORD want = DWORD(std::min<long long>(left, (long long)buffer.size())), got = 0, put = 0;
        ok = ReadFile(in, buffer.data(), want, &got, nullptr) && got == want &&
             WriteFile(out, buffer.data(), got, &put, nullptr) && put == got;
        left -= got;
    }
    ok = ok && FlushFileBuffers(out);
    CloseHandle(in);
    CloseHandle(out);
    if (!ok) *why = "copying to " + to + " failed";
    return ok;
}

}  // namespace

int commandBackup(Args args) {
    if (args.size() != 2) return kExitUsage;
    std::string why;
    {
        DatabaseEngine engine;
        if (!openExisting(engine, args[0])) return kExitFailed;
        PageStore::Start start = engine.store().beginRead();
        if (start == PageStore::Start::Busy || start == PageStore::Start::Failed) {
            if (start == PageStore::Start::Busy) std::fprintf(stderr, "error %d: %s\n", int(kErrBusy), kBusyMessage);
            else std::fprintf(stderr, "error %d: %s\n", int(kErrIo), kIoMessage);
            return kExitFailed;
        }
        bool copied = copyBytes(args[0], args[1], &why);
        engine.store().endRead();
        if (!copied) {
            std::fprintf(stderr, "dbtool: %s\n", why.c_str());
            DeleteFileA(args[1].c_str());
            return kExitFailed;
        }
    }
    // The copy is opened as any database would be, and checked.
    DatabaseEngine copy;
    std::string problem;
    if (!copy.open(args[1]) || !checkIntegrity(copy, &problem)) {
        std::fprintf(stderr, "dbtool: the copy does not check: %s\n", problem.c_str());
        return kExitFailed;
    }
    std::printf("backed up %s to %s (%u pages)\n", args[0].c_str(), args[1].c_str(), copy.store().pageCount());
    return kExitOk;
}

}  // namespace dbtool
