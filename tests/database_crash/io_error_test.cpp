// Failing file operations and a full disk, through the fault layer: a
// workload of seeded transactions (inserts with page splits, long values,
// updates, deletes, ALTER TABLE, a sort through temporary runs, commits and
// a rollback) runs once for every N with the Nth file operation failing
// (read, write, flush, truncate, growth, creating or deleting a file), once
// with that one and every later one failing, and once for each of a range of
// free disk sizes. A statement, commit or rollback that meets a failure
// reports "Unable to read or write the database file" (2007); the
// application then rolls back; the file, reopened, holds the last committed
// state (or that of a commit that reported failure and could not be rolled back).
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
};

class IoErrorCampaign {
public:
    IoErrorCampaign(uint32_t seed, const std::string& path) : seed_(seed), path_(path) {}

    void makeBase() {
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
        baseBytes_ = faulttest::readFile(path_);
    }

    // One run of the workload under whatever the layer was told; checks the rules.
    void run(faults::FileFaultLayer& layer, const std::string& where, Tally& tally) {
        faulttest::removeDatabase(path_);
        faulttest::writeFile(path_, baseBytes_);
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
                ASSERT_TRUE(layer.injected()) << "the base file does not open " << where;
            }
        }
        if (layer.injected()) {
            ++tally.failuresMet;
            ++tally.byOp[layer.injectedOp()];
        }
        if (unsure) ++tally.commitsUnsure;
        tally.operations = layer.operations();
        layer.reset();
        faulttest::expectState(path_, model, unsure ? &inFlight : nullptr, where);
    }

private:
    uint32_t seed_;
    std::string path_;
    crash::Model base_;
    std::vector<uint8_t> baseBytes_;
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
    const uint32_t seed = faulttest::seedFrom("DATABASE_IO_SEED", "database I/O error");
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string path = faulttest::scratchPath("io.db");
    faults::FileFaultLayer layer;
    IoErrorCampaign campaign(seed, path);
    campaign.makeBase();
    if (HasFatalFailure()) return;

    Tally clean;
    layer.reset();
    campaign.run(layer, "with no fault", clean);
    if (HasFatalFailure()) return;
    const uint64_t total = clean.operations;

    Tally once, onwards, disk;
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
    for (int64_t free = 0; !HasFatalFailure(); free += 5000) {
        layer.reset();
        layer.setDiskFree(free);
        int before = disk.failuresMet;
        campaign.run(layer, "with " + std::to_string(free) + " bytes free on the disk", disk);
        if (disk.failuresMet == before) break;
    }
    std::printf("a workload of %llu file operations\n", (unsigned long long)total);
    print("each operation failing once", once);
    print("each operation failing from there on", onwards);
    print("a full disk", disk);
    faulttest::removeDatabase(path);
}

}  // namespace
