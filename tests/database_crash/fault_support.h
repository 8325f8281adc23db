// Shared pieces of the in-process fault tests: seeds, scratch files and the
// crash schedule run under the fault layer.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../campaign_seed.h"
#include "crash_check.h"
#include "database/integrity_check.h"
#include "file_fault_layer.h"

namespace faulttest {

inline std::string scratchPath(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "dbfault_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
    return path;
}

inline void removeDatabase(const std::string& path) {
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A new database holding the schedule's table, committed.
inline void createScheduleDatabase(const std::string& path) {
    removeDatabase(path);
    rt::db::DatabaseEngine db;
    ASSERT_TRUE(db.create(path));
    ASSERT_FALSE(db.execute(crash::kCreateTable));
    ASSERT_TRUE(db.commit());
}

// Opens the file with no faults and checks it holds one of the given states
// and is consistent; names the state it matched (0 or 1) in *which.
inline void expectState(const std::string& path, const crash::Model& committed, const crash::Model* inFlight,
                        const std::string& where, int* which = nullptr) {
    rt::db::DatabaseEngine db;
    ASSERT_TRUE(db.open(path)) << "the file does not open " << where;
    crash::Model found;
    std::string why;
    ASSERT_TRUE(crash::readState(db, found, why)) << why << " " << where;
    if (found == committed) {
        if (which) *which = 0;
    } else {
        ASSERT_TRUE(inFlight && found == *inFlight)
            << crash::describe(committed, found) << " against the last committed state " << where;
        if (which) *which = 1;
    }
    ASSERT_TRUE(rt::db::checkIntegrity(db, &why)) << why << " " << where;
}

}  // namespace faulttest
