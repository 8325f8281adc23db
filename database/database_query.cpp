// The DatabaseQuery control: runs its SQL (with "%1" replaced by the
// parameter) into a ScrollableCursor and reloads its list receivers.
#include <cstddef>

#include "database/database_entry_points.h"
#include "database/database_objects.h"
#include "database/scrollable_cursor.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"
#include "object/frame_cleanup.h"

using namespace rt;
using namespace rt::db;

namespace {

// A singly linked node of the receiver list; each node holds one lock on its receiver, taken when
// added and dropped on removal or destruction.
struct ReceiverNode {
    ReceiverNode* next;
    ObjectInstance* receiver;  // counted
};

// Fields after Database (24) and SQLQuery (28).
struct QueryFields {
    StringValue* parameter;
    ObjectInstance* result;  // ScrollableCursor or nil
    uint8_t hasRun;
    uint8_t reserved;
    uint8_t notifying;  // receivers are being told
    uint8_t reserved2;
    ReceiverNode* receivers;
};
// The block starts at byte 32 and must end at byte 48, so with 4-byte pointers the fields take 16
// bytes and notifying sits at byte 42.
static_assert(32 + sizeof(QueryFields) == 48);

// Each exported entry point except the destructor checks this first, so null, a non-query object
// or an unregistered DatabaseQuery class makes the call do nothing or return 0 or null.
bool isQuery(ObjectInstance* o) {
    ClassRecord* cls = builtInClass("DatabaseQuery");
    return o && cls && objectIsa(o, cls);
}

uint8_t* bytesOf(ObjectInstance* o) { return reinterpret_cast<uint8_t*>(o); }
QueryFields* queryFields(ObjectInstance* o) { return reinterpret_cast<QueryFields*>(bytesOf(o) + 32); }
ObjectInstance* queryDatabase(ObjectInstance* o) {
    return *reinterpret_cast<ObjectInstance**>(bytesOf(o) + layout::databaseQuery::Database);
}
StringValue* querySql(ObjectInstance* o) {
    return *reinterpret_cast<StringValue**>(bytesOf(o) + layout::databaseQuery::SQLQuery);
}

void reloadReceivers(ObjectInstance* query) {
    QueryFields* f = queryFields(query);
    // A receiver that runs the query again while being told is not told twice.
    // The flag goes down however the telling ends, a handler's exception too.
    if (f->notifying) return;
    ClassRecord* receiverInterface = builtInClass("listDataNotificationReceiver");
    HeldObjectFlag notifying(query, int32_t(32 + offsetof(QueryFields, notifying)));
    for (ReceiverNode* n = f->receivers; n; n = n->next) {
        using Reload = void (*)(ObjectInstance*);
        // Slot 3 of the listDataNotificationReceiver interface is called as the reload; a receiver
        // lacking it is skipped, and since adding prepends, the newest receiver is told first.
        if (auto reload = reinterpret_cast<Reload>(interfaceMethod(n->receiver, 3, receiverInterface)))
            reload(n->receiver);
    }
}

void runQuery(ObjectInstance* query, bool notify) {
    QueryFields* f = queryFields(query);
    // hasRun goes up before anything can fail, so a count never reruns a query that lacked a
    // database or SQL, and dropping the old result leaves such a run with nil.
    f->hasRun = 1;
    objectAssign(&f->result, nullptr);
    ObjectInstance* database = queryDatabase(query);
    StringValue* sql = querySql(query);
    if (database && strLength(sql) > 0) {
        std::string text(strView(sql));
        std::string_view parameter = strView(f->parameter);
        // Searching resumes after the inserted text, so a parameter containing %1 is not replaced
        // again; "a=%1 or b=%1" with parameter 7 becomes "a=7 or b=7".
        for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + parameter.size()))
            text.replace(at, 2, parameter);
        Str statement(text);
        // The adopted select result is released at scope end, after the scrollable cursor has been
        // made from it.
        ObjRef cursor = ObjRef::adopt(databaseSQLSelect(database, statement.get()));
        if (cursor.get()) f->result = newScrollableCursor(cursor.get());
    }
    // Receivers are told even when the run produced no result.
    if (notify) reloadReceivers(query);
}

}  // namespace

extern "C" {

void databaseQueryRunQuery(ObjectInstance* query) {
    if (isQuery(query)) runQuery(query, true);
}

void databaseQuerySetParameter(ObjectInstance* query, StringValue* value) {
    if (!isQuery(query)) return;
    strAssign(&queryFields(query)->parameter, value);
    runQuery(query, true);
}

void databaseQueryPerformAction(ObjectInstance* query) { databaseQueryRunQuery(query); }

int32_t databaseQueryGetCount(ObjectInstance* query) {
    if (!isQuery(query)) return 0;
    QueryFields* f = queryFields(query);
    // The first count runs the query lazily without telling receivers.
    if (!f->hasRun) runQuery(query, false);
    return f->result ? scrollableCursorGetCount(f->result) : 0;
}

ObjectInstance* databaseQueryGetRow(ObjectInstance* query, int32_t n) {
    if (!isQuery(query)) return nullptr;
    QueryFields* f = queryFields(query);
    // Rows never trigger a run: before a run or count the result is nil and every row is null.
    return f->result ? scrollableCursorGetRow(f->result, n) : nullptr;
}

void databaseQueryAddListDataNotificationReceiver(ObjectInstance* query, ObjectInstance* receiver) {
    if (!isQuery(query) || !receiver) return;
    QueryFields* f = queryFields(query);
    lockObject(receiver);
    f->receivers = new ReceiverNode{f->receivers, receiver};
}

void databaseQueryRemoveListDataNotificationReceiver(ObjectInstance* query, ObjectInstance* receiver) {
    if (!isQuery(query)) return;
    // Only the first match, the most recently added node, is unlinked and unlocked; walking link
    // addresses lets the head be removed like any other node.
    for (ReceiverNode** p = &queryFields(query)->receivers; *p; p = &(*p)->next)
        if ((*p)->receiver == receiver) {
            ReceiverNode* n = *p;
            *p = n->next;
            unlockObject(n->receiver);
            delete n;
            return;
        }
}

// Runs without the class check, emptying the receiver list before releasing the result, parameter,
// Database and SQLQuery fields.
void databaseQueryDestructor(ObjectInstance* query, ClassRecord*) {
    QueryFields* f = queryFields(query);
    while (ReceiverNode* n = f->receivers) {
        f->receivers = n->next;
        unlockObject(n->receiver);
        delete n;
    }
    objectAssign(&f->result, nullptr);
    strAssign(&f->parameter, nullptr);
    objectAssign(reinterpret_cast<ObjectInstance**>(bytesOf(query) + layout::databaseQuery::Database), nullptr);
    strAssign(reinterpret_cast<StringValue**>(bytesOf(query) + layout::databaseQuery::SQLQuery), nullptr);
}

}  // extern "C"
