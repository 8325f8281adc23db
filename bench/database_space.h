// Where the bytes of a database file go, table by table, for the database
// race: our file read page by page from the catalog down (the engine closed),
// SQLite's through its dbstat table. Printed as bytes per row.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "database/page_format.h"
#include "database/record_codec.h"
#include "sqlite_session.h"

namespace bench {

// One table of our file: its rows and what its pages hold.
struct OurTableSpace {
    std::string storageName;
    std::string name;  // a user table's own name
    uint64_t rows = 0;
    uint64_t leafPages = 0, interiorPages = 0;
    uint64_t recordHeaders = 0;  // prefix and row id of each live record
    uint64_t fieldHeaders = 0;   // column number and type code of each field
    uint64_t lengthWords = 0;    // the length before each text or binary value
    uint64_t values = 0;         // the values themselves
    uint64_t deleted = 0;        // deleted records not yet dropped
    uint64_t leafFree = 0;       // entry area left empty in leaves
    uint64_t interiorUsed = 0;   // separators
};

class OurSpace {
public:
    // Reads the file at path; empty when it cannot be read.
    std::vector<OurTableSpace> read(const std::string& path) {
        std::vector<OurTableSpace> tables;
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_) return tables;
        uint8_t header[rt::db::kHeaderSize];
        if (std::fread(header, 1, sizeof header, file_) == sizeof header) {
            std::vector<std::pair<std::string, uint32_t>> roots;  // storage name, root page
            OurTableSpace catalog;
            walk(rt::db::getU32(header + rt::db::kHdrCatalogRoot), catalog, &roots, 0);
            std::map<std::string, std::string> names;  // storage name of each user table, its name
            for (const auto& [name, root] : roots) {
                OurTableSpace t;
                t.storageName = name;
                names_ = name == "sys$tables" ? &names : nullptr;
                walk(root, t, nullptr, 0);
                tables.push_back(t);
            }
            for (auto& t : tables)
                if (names.count(t.storageName)) t.name = names[t.storageName];
        }
        std::fclose(file_);
        file_ = nullptr;
        return tables;
    }

private:
    bool readPage(uint32_t number, std::vector<uint8_t>& page) {
        page.resize(rt::db::kPageSize);
        const long long at = rt::db::kHeaderSize + (long long)number * rt::db::kPageSize;
        return fseeko64(file_, at, SEEK_SET) == 0 && std::fread(page.data(), 1, page.size(), file_) == page.size();
    }

    void walk(uint32_t number, OurTableSpace& t, std::vector<std::pair<std::string, uint32_t>>* roots, int depth) {
        std::vector<uint8_t> page;
        if (depth > 40 || !readPage(number, page)) return;
        const uint8_t* area = page.data() + rt::db::kPageHeaderSize;
        const uint32_t used = std::min<uint32_t>(rt::db::getU16(page.data() + rt::db::kPgUsed), rt::db::kEntryArea);
        const uint32_t kind = rt::db::getU32(page.data() + rt::db::kPgKind);
        std::vector<uint32_t> children;
        for (uint32_t at = 0; at + rt::db::kEntryPrefix <= used;) {
            const uint32_t length = rt::db::getU16(area + at);
            if (length < rt::db::kEntryPrefix || at + length > used) break;
            const uint8_t* e = area + at;
            if (kind == rt::db::kInteriorPage) {
                children.push_back(rt::db::getU32(e + 8));
            } else if (kind == rt::db::kCatalogLeafPage && roots) {
                roots->emplace_back(std::string(reinterpret_cast<const char*>(e) + rt::db::kCatalogEntryHeader,
                                                length - rt::db::kCatalogEntryHeader),
                                    rt::db::getU32(e + 10));
            } else if (e[2] != rt::db::kLive) {
                t.deleted += length;
            } else {
                std::vector<rt::db::Field> fields;
                rt::db::decodeRecord(e, length, fields);
                if (names_ && fields.size() == 2) (*names_)[std::to_string(fields[0].value.integer)] = fields[1].value.text;
                ++t.rows;
                t.recordHeaders += rt::db::kRecordHeader;
                t.fieldHeaders += 2 * fields.size();
                for (const auto& f : fields)
                    if (f.value.type == rt::db::kTypeVarChar || f.value.type == rt::db::kTypeBinary) t.lengthWords += 4;
                t.values += length - rt::db::kRecordHeader - 2 * fields.size();
            }
            at += length;
        }
        if (kind == rt::db::kInteriorPage) {
            ++t.interiorPages;
            t.interiorUsed += used;
            for (uint32_t child : children) walk(child, t, roots, depth + 1);
        } else {
            ++t.leafPages;
            t.leafFree += rt::db::kEntryArea - used;
        }
    }

    std::FILE* file_ = nullptr;
    std::map<std::string, std::string>* names_ = nullptr;  // filled while walking the table of tables
};

// Prints, per table named in tables, bytes per row in each engine's file.
// Long values, none in the race, would show as the rows of "sys$blob".
inline void printSpace(const std::string& ourPath, SqliteSession& lite, const std::vector<std::string>& tables) {
    std::map<std::string, OurTableSpace> ours;
    for (const auto& t : OurSpace().read(ourPath)) ours[t.name.empty() ? t.storageName : t.name] = t;
    std::printf("   bytes per row (pages of %u bytes):\n", rt::db::kPageSize);
    for (const std::string& table : tables) {
        if (!ours.count(table)) continue;
        const OurTableSpace& o = ours[table];
        if (!o.rows) continue;
        const double n = double(o.rows);
        const uint64_t pages = o.leafPages + o.interiorPages;
        const double values = double(o.values - o.lengthWords);
        std::printf("   %-7s ours   %6.1f = record headers %.1f, field headers %.1f, length words %.1f, values %.1f,\n"
                    "                    free in leaves %.1f (leaves %.0f%% full), deleted %.1f, page headers %.1f,"
                    " interior pages %.1f (%llu leaves, %llu interior)\n",
                    table.c_str(), pages * double(rt::db::kPageSize) / n, o.recordHeaders / n, o.fieldHeaders / n,
                    o.lengthWords / n, values / n, o.leafFree / n,
                    100.0 * (1.0 - double(o.leafFree) / (double(o.leafPages) * rt::db::kEntryArea)), o.deleted / n,
                    o.leafPages * double(rt::db::kPageHeaderSize) / n, o.interiorPages * double(rt::db::kPageSize) / n,
                    (unsigned long long)o.leafPages, (unsigned long long)o.interiorPages);
        // dbstat: payload is each record (its header of types and its values);
        // the rest of a used page is page and cell headers and cell pointers.
        bool ok = false;
        auto rows = lite.query("select pagetype, count(*), sum(ncell), sum(payload), sum(unused) from dbstat where name = '" +
                                   table + "' group by pagetype",
                               &ok);
        if (!ok) {
            std::printf("           sqlite: dbstat not available\n");
            continue;
        }
        double leafPages = 0, cells = 0, payload = 0, unused = 0, interiorPages = 0, overflowPages = 0;
        for (const auto& r : rows) {
            if (r.size() < 5) continue;
            if (r[0] == "leaf") {
                leafPages = std::atof(r[1].c_str());
                cells = std::atof(r[2].c_str());
                payload = std::atof(r[3].c_str());
                unused = std::atof(r[4].c_str());
            } else if (r[0] == "internal") {
                interiorPages = std::atof(r[1].c_str());
            } else {
                overflowPages += std::atof(r[1].c_str());
            }
        }
        if (!cells) continue;
        const double headers = leafPages * rt::db::kPageSize - payload - unused;
        std::printf("   %-7s sqlite %6.1f = records %.1f, cell and page headers %.1f, free in leaves %.1f (leaves %.0f%% full),"
                    " interior pages %.1f, overflow pages %.1f\n",
                    table.c_str(), (leafPages + interiorPages + overflowPages) * rt::db::kPageSize / cells, payload / cells,
                    headers / cells, unused / cells, 100.0 * (1.0 - unused / (leafPages * rt::db::kPageSize)),
                    interiorPages * rt::db::kPageSize / cells, overflowPages * rt::db::kPageSize / cells);
    }
}

}  // namespace bench
