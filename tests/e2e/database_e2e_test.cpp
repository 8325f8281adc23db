// An application image that creates, fills, edits and queries a database,
// run by the real runtime: every value it read through the fields'
// StringValue is in its report, and the file it left opens again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "database/database_engine.h"
#include "image_runner.h"

namespace {

const std::string kImages = TEST_IMAGES_DIR;

using e2e::lines;

TEST(DatabaseEndToEnd, CreatesFillsEditsAndQueries) {
    e2e::TempFolder dir("database");
    std::string exe = dir.file("app.exe");
    ASSERT_TRUE(CopyFileA((kImages + "/database_image.exe").c_str(), exe.c_str(), FALSE));
    e2e::RunResult r = e2e::runImage(exe, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.messages, "");
    const std::vector<std::string> expected = {
        "created: 1",
        "error: 2003",
        "message: Insert failed: primary key violation",
        "field: name",
        "bad: nil",
        "error: 200",
        "message: Expecting ','",
        "opened: 1",
        "bof: 0",
        // Columns by name: added, id, name, note, price, stocked.
        "item: 2001-2-3|1|Lamp||19.5|true",
        "item: 1999-12-31|2|Desk|it's big|120|false",
        "item: |3|Armchair||45.25|true",
        "bof: 0",
        "join: Lamp|4",
        "join: Armchair|2",
        "join: Lamp|1",
        "bof: 0",
        "group: 1|2|5",
        "group: 3|1|2",
        "bof: 1",
    };
    EXPECT_EQ(lines(e2e::readFile(dir.file("result.txt"))), expected);

    rt::db::DatabaseEngine db;
    ASSERT_TRUE(db.open(dir.file("shop.db")));
    rt::db::SqlError e;
    auto c = db.select("select qty from orders", &e);
    ASSERT_TRUE(c);
    int rows = 0;
    while (c->next()) ++rows;
    EXPECT_EQ(rows, 3);  // the delete was rolled back
    c.reset();
    db.close();
    DeleteFileA(dir.file("shop.db").c_str());
    DeleteFileA(dir.file("shop.db-journal").c_str());
}

}  // namespace
