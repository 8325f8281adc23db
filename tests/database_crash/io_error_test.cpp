// Failing file operations and a full disk, through the fault layer: a
// workload (opening a file whose last transaction was killed during its
// commit, so that recovery plays the journal back and cuts off the pages the
// transaction appended; then seeded transactions with inserts and page
// splits, long values, updates, deletes, ALTER TABLE, a sort through
// temporary runs, commits and a rollback) runs once for every N with the Nth
// file operation failing (read, write, flush, truncate, growth, creating or
// deleting a file), once with that one and every later one failing, once for
// every N with the Nth growth of a file and every later one failing, and once
// for each of a range of free disk sizes. A statement, commit or rollback
// that meets a failure reports "Unable to read or write the database file"
// (2007); the application then rolls back. An open whose recovery meets one
// fails ("Unable to open database file"). The file, reopened, holds the last
// committed state (or that of a commit that reported failure and could not
// be rolled back).
#include "fault_support.h"

#include <map>
#include <utility>

namespace {

constexpr int kTransactions = 6;
constexpr int kBaseRows = 60;

crash::Transaction workloadTransaction(uint32_t seed, uint32_t t) {
    crash::Transaction x = crash::transaction(seed, 1000 + t);
    if (t == 2) x.operations.push_back({crash::Operation::Alter, int(t), {}, {}});
    if (t == 3) x.operations.push_back({crash::Operation::Sort, 0, {}, {}});
    x.rollback = t == 4;
    return x;
}

struct Tally {
    uint64_t operations = 0;  // of the last run
    int runs = 0, failuresMet = 0, statementErrors = 0, endErrors = 0, commitsUnsure = 0;
    std::map<rt::FileOp, int> byOp;
    std::map<rt::FileOp, uint64_t> workload{{rt::FileOp::Create, 0}, {rt::FileOp::Read, 0},     {rt::FileOp::Write, 0},
                                            {rt::FileOp::Flush, 0},  {rt::FileOp::Truncate, 0}, {rt::FileOp::Grow, 0},
                                            {rt::FileOp::Delete, 0}};
};

class IoErrorCampaign {
public:
    IoErrorCampaign(uint32_t seed, const std::string& path) : seed_(seed), path_(path) {}

    void makeBase(faults::FileFaultLayer& layer) {
        faulttest::createScheduleDatabase(path_);
        rt::db::DatabaseEngine db;
        ASSERT_TRUE(db.open(path_));
        std::mt19937 rng(seed_);
        for (int id = 0; id < kBaseRows; ++id) {
            crash::Operation op{crash::Operation::Insert, id * 5, crash::text(rng, 200 + rng() % 900),
                                id % 9 == 0 ? crash::text(rng, 9000) : std::string()};
            ASSERT_TRUE(crash::perform(db, op));
            base_.rows[op.id] = crash::Row{op.payload, op.big};
        }
        ASSERT_TRUE(db.commit());
        db.close();
        const std::vector<uint8_t> committed = faulttest::readFile(path_);
        killDuringCommit(layer);
        baseBytes_ = faulttest::readFile(path_);
        journalBytes_ = faulttest::readFile(rt::db::RollbackJournal::pathFor(path_));
        ASSERT_FALSE(journalBytes_.empty()) << "the killed commit left no journal";
        ASSERT_GT(baseBytes_.size(), committed.size()) << "the killed commit appended no page";
    }

    // A transaction that appends pages and changes old ones, killed as its
    // commit clears the transaction-open flag: its pages are in the file, the
    // originals in the journal.
    void killDuringCommit(faults::FileFaultLayer& layer) {
        const std::vector<uint8_t> before = faulttest::readFile(path_);
        auto attempt = [&] {
            rt::db::DatabaseEngine db;
            ASSERT_TRUE(db.open(path_));
            std::mt19937 rng(seed_ + 1);
            for (int id = 0; id < 20; ++id) {
                crash::Operation op{crash::Operation::Insert, 1000 + id, crash::text(rng, 900), {}};
                crash::perform(db, op);
            }
            crash::perform(db, {crash::Operation::Update, 0, crash::text(rng, 300), {}});
            db.commit();
        };
        layer.reset();
        attempt();
        // The last operations of the commit: header write, flush, journal deleted.
        const uint64_t headerWrite = layer.operations() - 2;
        faulttest::removeDatabase(path_);
        faulttest::writeFile(path_, before);
        layer.reset();
        layer.killAt(headerWrite);
        attempt();
        layer.reset();
    }

    // One run of the workload under whatever the layer was told; checks the rules.
    void run(faults::FileFaultLayer& layer, const std::string& where, Tally& tally) {
        faulttest::removeDatabase(path_);
        faulttest::writeFile(path_, baseBytes_);
        faulttest::writeFile(rt::db::RollbackJournal::pathFor(path_), journalBytes_);
        crash::Model model = base_, inFlight;
        bool unsure = false;
        ++tally.runs;
        {
            rt::db::DatabaseEngine db;
            if (db.open(path_)) {
                for (uint32_t t = 1; t <= kTransactions; ++t) {
                    const crash::Transaction x = workloadTransaction(seed_, t);
                    bool failed = false;
                    for (const auto& op : x.operations) {
                        const uint64_t before = layer.failures();
                        db.clearLastError();
                        crash::perform(db, op);
                        if (layer.failures() == before) continue;
                        failed = true;
                        if (op.kind == crash::Operation::Sort) continue;  // a query has no error of its own
                        ++tally.statementErrors;
                        ASSERT_EQ(db.lastErrorCode(), rt::db::kErrIo)
                            << crash::sql(op).substr(0, 60) << " met the failure " << where;
                    }
                    if (!failed) {
                        const uint64_t before = layer.failures();
                        db.clearLastError();
                        if (x.rollback ? db.rollback() : db.commit()) {
                            if (!x.rollback) crash::apply(x, model);
                            continue;
                        }
                        ASSERT_TRUE(layer.failures() > before) << "transaction " << t << " failed by itself " << where;
                        ASSERT_EQ(db.lastErrorCode(), rt::db::kErrIo) << "transaction " << t << " ended " << where;
                        ++tally.endErrors;
                        if (!x.rollback) {
                            inFlight = model;
                            crash::apply(x, inFlight);
                        }
                    }
                    // The application gives the transaction up.
                    if (db.rollback()) continue;
                    unsure = !x.rollback;
                    break;
                }
            } else {
                ASSERT_TRUE(layer.injected()) << "the killed file does not open (recover) " << where;
            }
        }
        if (layer.injected()) {
            ++tally.failuresMet;
            ++tally.byOp[layer.injectedOp()];
        }
        if (unsure) ++tally.commitsUnsure;
        tally.operations = layer.operations();
        for (auto& [op, n] : tally.workload) n = layer.operationsOf(op);
        layer.reset();
        faulttest::expectState(path_, model, unsure ? &inFlight : nullptr, where);
    }

private:
    uint32_t seed_;
    std::string path_;
    crash::Model base_;
    std::vector<uint8_t> baseBytes_, journalBytes_;
};

const char* opName(rt::FileOp op) {
    static const char* const names[] = {"create", "open", "read", "write", "flush", "truncate", "grow", "delete"};
    return names[int(op)];
}

void print(const char* what, const Tally& t) {
    std::printf("%s: %d runs, %d met a failure (", what, t.runs, t.failuresMet);
    const char* sep = "";
    for (const auto& [op, n] : t.byOp) std::printf("%s%d %s", std::exchange(sep, ", "), n, opName(op));
    std::printf("); %d statements and %d commits or rollbacks reported error 2007; %d commits left unsure\n",
                t.statementErrors, t.endErrors, t.commitsUnsure);
}

TEST(DatabaseFaults, EveryFailingFileOperationIsReportedAndLosesNothing) {
    const uint32_t seed = testseed::campaignSeed("DATABASE_IO_SEED", "database I/O error");
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string path = faulttest::scratchPath("io.db");
    faults::FileFaultLayer layer;
    IoErrorCampaign campaign(seed, path);
    campaign.makeBase(layer);
    if (HasFatalFailure()) return;

    Tally clean;
    layer.reset();
    campaign.run(layer, "with no fault", clean);
    if (HasFatalFailure()) return;
    const uint64_t total = clean.operations;
    const uint64_t growths = clean.workload[rt::FileOp::Grow];
    for (rt::FileOp op : {rt::FileOp::Truncate, rt::FileOp::Grow})
        ASSERT_GT(clean.workload[op], 0u) << "the workload has no " << opName(op);

    Tally once, onwards, growth, disk;
    for (uint64_t n = 1; n <= total && !HasFatalFailure(); ++n) {
        layer.reset();
        layer.failAt(n);
        campaign.run(layer, "with file operation " + std::to_string(n) + " failing", once);
    }
    for (uint64_t n = 1; n <= total && !HasFatalFailure(); ++n) {
        layer.reset();
        layer.failAt(n, true);
        campaign.run(layer, "with file operations from " + std::to_string(n) + " on failing", onwards);
    }
    for (uint64_t n = 1; n <= growths && !HasFatalFailure(); ++n) {
        layer.reset();
        layer.failGrowthAt(n, true);
        campaign.run(layer, "with growths of a file from " + std::to_string(n) + " on failing", growth);
    }
    for (int64_t free = 0; !HasFatalFailure(); free += 5000) {
        layer.reset();
        layer.setDiskFree(free);
        int before = disk.failuresMet;
        campaign.run(layer, "with " + std::to_string(free) + " bytes free on the disk", disk);
        if (disk.failuresMet == before) break;
    }
    std::printf("a workload of %llu file operations (", (unsigned long long)total);
    const char* sep = "";
    for (const auto& [op, n] : clean.workload)
        std::printf("%s%llu %s", std::exchange(sep, ", "), (unsigned long long)n, opName(op));
    std::printf(")\n");
    print("each operation failing once", once);
    print("each operation failing from there on", onwards);
    print("each growth failing from there on", growth);
    print("a full disk", disk);
    faulttest::removeDatabase(path);
}

}  // namespace

// A sort that spills its rows into temporary runs and meets a failing file
// operation (of the database or of a run) gives every row, or reports 2007:
// it never ends early without a word.
TEST(DatabaseFaults, ASortMeetingAFailingFileGivesEveryRowOrReportsIt) {
    const std::string path = faulttest::scratchPath("sort.db");
    constexpr int kRows = 1500;
    {
        rt::db::DatabaseEngine db;
        ASSERT_TRUE(db.create(path));
        ASSERT_EQ(db.execute("create table t (id integer, payload varchar, primary key (id))").code, 0);
        std::mt19937 rng(7);
        for (int id = 0; id < kRows; ++id)
            ASSERT_EQ(db.execute("insert into t (id, payload) values (" + std::to_string(id) + ", '" +
                                 crash::text(rng, 150) + "')").code, 0);
        ASSERT_TRUE(db.commit());
    }
    faults::FileFaultLayer layer;
    // The rows of the query, opened with the smallest cache (and so the
    // smallest sort budget: runs after about 64 KB of rows).
    auto sortedRows = [&](rt::db::DatabaseEngine& db) {
        rt::db::SqlError e;
        auto c = db.select("select id, payload from t order by payload", &e);
        int n = 0;
        while (c && c->next()) ++n;
        return n;
    };
    uint64_t operations = 0;
    {
        rt::db::DatabaseEngine db;
        ASSERT_TRUE(db.open(path));
        db.store().setCachePages(4);
        layer.reset();
        ASSERT_EQ(sortedRows(db), kRows);
        operations = layer.operations();
        ASSERT_GT(layer.operationsOf(rt::FileOp::Create), 0u) << "the sort made no temporary run";
    }
    int whole = 0, reported = 0;
    for (uint64_t n = 1; n <= operations; ++n) {
        rt::db::DatabaseEngine db;
        layer.reset();
        ASSERT_TRUE(db.open(path));
        db.store().setCachePages(4);
        layer.reset();
        layer.failAt(n);
        const int rows = sortedRows(db);
        if (rows == kRows) {
            ++whole;
            continue;
        }
        ++reported;
        EXPECT_EQ(db.lastErrorCode(), rt::db::kErrIo) << "operation " << n << " of " << operations << " failing: "
                                                      << rows << " of " << kRows << " rows";
    }
    std::printf("sort with a failing file operation: %llu operations, %d gave every row, %d ended early with 2007\n",
                static_cast<unsigned long long>(operations), whole, reported);
    EXPECT_GT(reported, 0);
    faulttest::removeDatabase(path);
}
