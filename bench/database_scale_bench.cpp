// Database engine at scale: one table grown to 1, 3 and 10 million rows
// (about 500 MB at the end) with the default page-cache budget, and at each
// size key lookups, a filtered scan, ORDER BY and GROUP BY. Printed as time
// per row (per lookup for lookups) and its growth against the first size,
// which should stay flat (linear work) or grow like log n; and the process's
// peak private bytes against the cache budget.
//   database_scale_bench [LARGEST_ROWS]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "bench_clock.h"
#include "ratio_line.h"
#include "database_drain.h"
#include "database/database_engine.h"

namespace {

volatile size_t sink;

// Private bytes: PrivateUsage on Windows; Wine leaves it 0 and reports them as
// PagefileUsage. Wine does not keep the peak either, so a thread samples.
double privateMegabytes() {
    PROCESS_MEMORY_COUNTERS_EX m{};
    m.cb = sizeof m;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) return 0;
    SIZE_T bytes = m.PrivateUsage ? m.PrivateUsage : m.PagefileUsage;
    return double(bytes) / (1024.0 * 1024.0);
}

double peakPrivateMegabytes() {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    return GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m) ? double(m.PeakPagefileUsage) / (1024.0 * 1024.0) : 0;
}

volatile double sampledPeak = 0;
volatile bool sampling = true;

DWORD WINAPI samplePrivateBytes(void*) {
    while (sampling) {
        double now = privateMegabytes();
        if (now > sampledPeak) sampledPeak = now;
        Sleep(2);
    }
    return 0;
}

double peakSoFar() {
    double reported = peakPrivateMegabytes();
    return reported > sampledPeak ? reported : sampledPeak;
}

std::string row(int id) {
    return std::to_string(id) + ", 'name" + std::to_string((id * 7919LL) % 100000) + "', " +
           std::to_string((id * 31LL) % 1000) + "." + std::to_string(id % 100) + ", " + std::to_string(id % 50);
}

std::string count(long long n) {
    std::string s = std::to_string(n);
    for (int at = int(s.size()) - 3; at > 0; at -= 3) s.insert(size_t(at), ",");
    return s;
}

struct Figures {
    int rows;
    double insert, lookup, scan, order, group;  // microseconds per row (per lookup)
};

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 10000000;
    std::vector<int> sizes;
    for (int n : {1000000, 3000000, 10000000})
        if (n < largest) sizes.push_back(n);
    sizes.push_back(largest);

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string path = std::string(temp) + "dbscale_" + std::to_string(GetCurrentProcessId()) + ".db";
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());

    rt::db::DatabaseEngine db;
    if (!db.create(path)) {
        std::printf("cannot create %s\n", path.c_str());
        return 1;
    }
    const double budgetMb = double(db.store().cachePages()) * rt::db::kPageSize / (1024.0 * 1024.0);
    const double before = privateMegabytes();
    HANDLE sampler = CreateThread(nullptr, 0, samplePrivateBytes, nullptr, 0, nullptr);
    std::printf("page cache budget %.0f MB (the default); private bytes before the first row %.1f MB\n", budgetMb,
                before);
    db.execute("create table big (id integer, name varchar, v double, g integer, primary key (id))");
    db.commit();

    std::vector<Figures> figures;
    int have = 0;
    for (int n : sizes) {
        Figures f{};
        f.rows = n;
        // Rows in key order, committed every 100,000 (as a bulk load would).
        double start = bench::seconds();
        for (int id = have; id < n; ++id) {
            db.execute("insert into big (id, name, v, g) values (" + row(id) + ")");
            if ((id + 1) % 100000 == 0) db.commit();
        }
        db.commit();
        f.insert = (bench::seconds() - start) * 1e6 / double(n - have);
        have = n;

        const int kLookups = 10000;
        start = bench::seconds();
        for (int i = 0; i < kLookups; ++i)
            sink = bench::drain(db, "select name, v from big where id = " + std::to_string(int((i * 7907LL + 13) % n)));
        f.lookup = (bench::seconds() - start) * 1e6 / kLookups;

        auto perRow = [&](const char* sql) {
            double t0 = bench::seconds();
            sink = bench::drain(db, sql);
            return (bench::seconds() - t0) * 1e6 / double(n);
        };
        f.scan = perRow("select id, name from big where v > 500 and g < 10");
        f.order = perRow("select id, v from big order by v desc");
        f.group = perRow("select g, avg(v), count(*) from big group by g");
        figures.push_back(f);

        WIN32_FILE_ATTRIBUTE_DATA a{};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a);
        std::printf("%12s rows: file %7.1f MB; private bytes now %.1f MB, peak so far %.1f MB\n", count(n).c_str(),
                    (double(a.nFileSizeHigh) * 4294967296.0 + a.nFileSizeLow) / (1024.0 * 1024.0), privateMegabytes(),
                    peakSoFar());
        std::fflush(stdout);
    }

    std::printf("\nmicroseconds per row (per lookup), and growth against %s rows\n", count(figures[0].rows).c_str());
    std::printf("%12s %16s %16s %16s %16s %16s\n", "rows", "insert", "key lookup", "filtered scan", "ORDER BY",
                "GROUP BY");
    const Figures& base = figures[0];
    for (const Figures& f : figures) {
        auto cell = [](double v, double b) {
            char s[32];
            std::snprintf(s, sizeof s, "%7.2f (%4.2fx)", v, b > 0 ? v / b : 0.0);
            return std::string(s);
        };
        std::printf("%12s %16s %16s %16s %16s %16s\n", count(f.rows).c_str(), cell(f.insert, base.insert).c_str(),
                    cell(f.lookup, base.lookup).c_str(), cell(f.scan, base.scan).c_str(),
                    cell(f.order, base.order).c_str(), cell(f.group, base.group).c_str());
    }
    // Growth per row from the first size to the largest: 1 is linear work.
    const Figures& last = figures.back();
    const std::string at = "scale." + count(last.rows) + "_vs_" + count(base.rows) + ".";
    for (auto [name, v, b] : {std::tuple{"insert", last.insert, base.insert}, {"key_lookup", last.lookup, base.lookup},
                              {"filtered_scan", last.scan, base.scan}, {"order_by", last.order, base.order},
                              {"group_by", last.group, base.group}})
        bench::printRatio(at + name, b > 0 ? v / b : 0.0, "-");
    sampling = false;
    WaitForSingleObject(sampler, INFINITE);
    const double peak = peakSoFar();
    std::printf("\npeak private bytes %.1f MB = cache budget %.0f MB + %.1f MB (%.1f MB before the first row)\n", peak,
                budgetMb, peak - budgetMb, before);
    db.close();
    DeleteFileA(path.c_str());
    return 0;
}
