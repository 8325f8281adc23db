// Kills and power cuts in process, through the fault layer: the crash
// schedule (inserts, updates, deletes, page splits, long values, ALTER TABLE,
// sorts through temporary runs, commits and rollbacks) runs until the layer
// stops it at a random file operation. A kill leaves every write made so far
// in the files; a power cut keeps only what was flushed plus a random part of
// the rest, sector by sector. Now and then the recovery that follows is cut
// short the same way. After each, the file must open at the last committed
// state, or at the state of a commit that had not returned, and be consistent.
// DATABASE_FAULT_CACHE_PAGES=n gives half the rounds a cache of n pages.
#include "fault_support.h"

namespace {

TEST(DatabaseFaults, KillsAndPowerCutsLeaveTheLastCommittedState) {
    const uint32_t seed = testseed::campaignSeed("DATABASE_FAULT_SEED", "database kill and power-cut");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string path = faulttest::scratchPath("cuts.db");
    faulttest::createScheduleDatabase(path);
    faults::FileFaultLayer layer;
    const char* cacheText = std::getenv("DATABASE_FAULT_CACHE_PAGES");
    const size_t smallCache = cacheText ? size_t(std::strtoul(cacheText, nullptr, 10)) : 0;

    crash::Model model;  // after transaction t, the last committed
    uint32_t t = 0;
    uint32_t databases = 1;
    const int kEach = 1000;  // kills, and as many power cuts
    int recoveryCrashes = 0, inFlightLanded = 0, inFlightLost = 0;
    uint64_t landed = 0, lost = 0;
    for (int round = 0; round < 2 * kEach; ++round) {
        const bool cut = round % 2 == 1;
        if (round > 0 && round % 100 == 0) {
            // A fresh file now and then keeps the file small and the run short;
            // the schedule goes on where it was.
            faulttest::createScheduleDatabase(path);
            model = crash::Model();
            ++databases;
        }
        const uint32_t point = 1 + rng() % 250;
        std::string where = std::string(cut ? "after power cut " : "after kill ") + std::to_string(round / 2) +
                            " at file operation " + std::to_string(point) + " in transaction " + std::to_string(t + 1);
        layer.reset();
        layer.keepUnflushedWrites(cut);
        layer.killAt(point);
        crash::Model inFlight;
        bool flying = false;
        {
            rt::db::DatabaseEngine db;
            // DATABASE_FAULT_CACHE_PAGES=n runs every other pair of rounds with
            // a cache of n pages, so that changed pages are also written back
            // early, inside their transaction.
            if (smallCache && round % 4 >= 2) db.store().setCachePages(smallCache);
            if (!db.open(path)) {
                ASSERT_TRUE(layer.dead()) << "open failed " << where;
            }
            while (!layer.dead()) {
                const crash::Transaction x = crash::transaction(seed, t + 1);
                for (const auto& op : x.operations) crash::perform(db, op);
                if (layer.dead()) break;
                const bool ended = x.rollback ? db.rollback() : db.commit();
                if (layer.dead()) {
                    flying = !x.rollback;
                    where += flying ? " (during its commit)" : " (during its rollback)";
                    inFlight = model;
                    crash::apply(x, inFlight);
                    break;
                }
                ASSERT_TRUE(ended) << "transaction " << t + 1 << " failed with no fault injected";
                crash::apply(x, model);
                ++t;
            }
            // The engine goes as a killed process goes: its clean-up reaches no file.
        }
        if (cut) {
            layer.powerCut(rng);
            landed += layer.sectorsLanded();
            lost += layer.sectorsLost();
        }
        layer.reset();
        if (rng() % 3 == 0) {
            // A second crash while the journal is played back.
            const bool cutAgain = rng() % 2 == 0;
            layer.keepUnflushedWrites(cutAgain);
            const uint32_t again = 1 + rng() % 24;
            where += std::string(", then ") + (cutAgain ? "cut" : "killed") + " at recovery operation " +
                     std::to_string(again);
            layer.killAt(again);
            {
                rt::db::DatabaseEngine db;
                db.open(path);
            }
            if (cutAgain) layer.powerCut(rng);
            layer.reset();
            ++recoveryCrashes;
        }
        int which = 0;
        faulttest::expectState(path, model, flying ? &inFlight : nullptr, where, &which);
        if (HasFatalFailure()) return;
        if (flying) {
            (which ? inFlightLanded : inFlightLost)++;
            if (which) {
                model = inFlight;
                ++t;
            }
        }
    }
    std::printf("%d kills and %d power cuts (%llu sectors landed, %llu lost), %d crashes during recovery; "
                "%u transactions in %u files; commits cut short: %d landed, %d lost\n",
                kEach, kEach, (unsigned long long)landed, (unsigned long long)lost, recoveryCrashes, t, databases,
                inFlightLanded, inFlightLost);
    faulttest::removeDatabase(path);
}

}  // namespace
