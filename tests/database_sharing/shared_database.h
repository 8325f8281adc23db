// One program's connection to the shared database: the file through the
// built-in engine, or, when DATABASE_SHARING_SERVER is set, the database
// server that the database mapping (RUNTIME_DATABASES) sends the file to,
// through the Database object as an application reaches it.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/database_engine.h"
#include "database/database_entry_points.h"
#include "loader/layer_assembly.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/memory.h"

namespace sharing {

// A value read: its number (0 for a text that is none) and its text.
struct Cell {
    int integer = 0;
    std::string text;
};
using Rows = std::vector<std::vector<Cell>>;

inline bool onServer() {
    const char* s = std::getenv("DATABASE_SHARING_SERVER");
    return s && *s;
}

class SharedDatabase {
public:
    SharedDatabase() {
        if (!onServer()) return;
        static const bool ready = (rt::initGlobalLock(), rt::assembleRuntimeLayers(), rt::buildBuiltInClasses(), true);
        (void)ready;
    }

    // Opens (or creates) the database of the file at path.
    bool open(const std::string& path, bool create = false) {
        if (!onServer()) return create ? file_.create(path) : file_.open(path);
        rt::ObjRef item = rt::ObjRef::adopt(rt::newObject(rt::builtInClass("FolderItem")));
        auto* base = reinterpret_cast<uint8_t*>(item.get());
        base[rt::layout::folderItem::HasPath] = 1;
        *reinterpret_cast<StringValue**>(base + rt::layout::folderItem::Path) = rt::strFromView(path);
        served_ = rt::ObjRef::adopt(create ? newMORXDatabase(item.get()) : openMORXDatabase(item.get()));
        return served_.get() && databaseErrorCodeGetter(served_.get(), 0) == 0;
    }

    // True when the statement ran without error. On the server an error stays
    // the Database's until the next insert: the first one ends the program.
    bool execute(const std::string& sql) {
        if (!onServer()) {
            file_.clearLastError();
            return !file_.execute(sql) && file_.lastErrorCode() == 0;
        }
        databaseSQLExecute(served_.get(), rt::Str(sql).get());
        return lastErrorCode() == 0;
    }

    // The rows of a query; false when it failed.
    bool select(const std::string& sql, Rows& rows) {
        rows.clear();
        if (!onServer()) {
            file_.clearLastError();
            rt::db::SqlError e;
            auto c = file_.select(sql, &e);
            while (c && c->next()) {
                std::vector<Cell> row(size_t(c->columnCount()));
                for (size_t i = 0; i < row.size(); ++i) {
                    rt::db::Value v;
                    c->columnValue(int(i), v);
                    row[i] = {v.integer, v.text};
                }
                rows.push_back(std::move(row));
            }
            return c && file_.lastErrorCode() == 0;
        }
        rt::ObjRef c = rt::ObjRef::adopt(databaseSQLSelect(served_.get(), rt::Str(sql).get()));
        if (!c.get()) return false;
        const int columns = cursorFieldCount(c.get(), 0);
        for (; !cursorEOFGetter(c.get(), 0); cursorMoveNext(c.get())) {
            std::vector<Cell> row;
            for (int i = 1; i <= columns; ++i) {
                rt::ObjRef f = rt::ObjRef::adopt(cursorGetFieldByIndex(c.get(), i));
                std::string text(rt::Str::adopt(cursorFieldStringValueGetter(f.get(), 0)).view());
                row.push_back({std::atoi(text.c_str()), text});
            }
            rows.push_back(std::move(row));
        }
        return lastErrorCode() == 0;
    }

    bool commit() {
        if (!onServer()) {
            file_.clearLastError();
            return file_.commit();
        }
        databaseCommit(served_.get());
        return lastErrorCode() == 0;
    }
    bool rollback() {
        if (!onServer()) return file_.rollback();
        databaseRollback(served_.get());
        return lastErrorCode() == 0;
    }

    int lastErrorCode() { return onServer() ? databaseErrorCodeGetter(served_.get(), 0) : file_.lastErrorCode(); }
    std::string lastErrorMessage() {
        if (!onServer()) return file_.lastErrorMessage();
        return std::string(rt::Str::adopt(databaseErrorStringGetter(served_.get(), 0)).view());
    }

    std::vector<std::string> tableNames() {
        std::vector<std::string> names;
        if (!onServer()) {
            for (const auto& t : file_.currentTables().all()) names.push_back(t.name);
            return names;
        }
        rt::ObjRef c = rt::ObjRef::adopt(databaseTableSchema(served_.get()));
        for (; c.get() && !cursorEOFGetter(c.get(), 0); cursorMoveNext(c.get())) {
            rt::ObjRef f = rt::ObjRef::adopt(cursorGetFieldByIndex(c.get(), 1));
            names.emplace_back(rt::Str::adopt(cursorFieldStringValueGetter(f.get(), 0)).view());
        }
        return names;
    }

    // The file's engine (for its integrity check); null on the server.
    rt::db::DatabaseEngine* file() { return onServer() ? nullptr : &file_; }

private:
    rt::db::DatabaseEngine file_;
    rt::ObjRef served_;
};

}  // namespace sharing
