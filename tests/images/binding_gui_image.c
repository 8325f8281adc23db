/* Each kind of binding in one described window, as a user meets them: a push
 * button runs a database query (actionBinder), the query fills a list box
 * (listBinder), the list's selection feeds an edit field and enables a button
 * (stringBinder, enablingBinder through the list's bound parts), a popup's
 * text and row tag feed two edit fields (stringBinder), and a check box
 * enables a button (enablingBinder); a second popup lists the query's rows
 * (listBinder). No handler of the image moves data between the controls: the
 * "Report" button's "Action" handler only writes what the controls show to
 * trace.log, the list traces its "Change", and "Add" adds a person to the
 * database (the query shows him at its next run). */
#include "image_io.h"
#include "image_project.h"

extern unsigned char binding_main[];

static void* main_window;
static void* people_db; /* held by the query */

IMAGE_STRING(db_name, "people.db");
IMAGE_STRING(create_sql, "create table people (name varchar, id integer)");
IMAGE_STRING(insert_ann, "insert into people (name, id) values ('Ann', 7)");
IMAGE_STRING(insert_bob, "insert into people (name, id) values ('Bob', 8)");
IMAGE_STRING(insert_cid, "insert into people (name, id) values ('Cid', 9)");
IMAGE_STRING(insert_abe, "insert into people (name, id) values ('Abe', 1)");
IMAGE_STRING(persons_name, "Persons");
IMAGE_STRING(people_change_line, "People: Change");
IMAGE_STRING(query_name, "Query");
IMAGE_STRING(people_name, "People");
IMAGE_STRING(name_field, "NameField");
IMAGE_STRING(remove_name, "Remove");
IMAGE_STRING(picked_text, "PickedText");
IMAGE_STRING(picked_tag, "PickedTag");
IMAGE_STRING(guarded_name, "Guarded");
IMAGE_STRING(open_line, "Open");
IMAGE_STRING(error_line, "database error");
IMAGE_STRING(red, "Red");
IMAGE_STRING(green, "Green");
IMAGE_STRING(blue, "Blue");
IMAGE_STRING(colour_column, "colour");
IMAGE_STRING(code_column, "code");
IMAGE_STRING(code_red, "R1");
IMAGE_STRING(code_green, "G2");
IMAGE_STRING(code_blue, "B3");

enum { DATABASE_RECORD_CLASS = 13, QUERY_DATABASE_OFFSET = 24 };

static void* control(StringValue* name) { return RuntimeControlFetch(main_window, name); }

/* Appends text to buf at *at. */
static void put(char* buf, int* at, const char* text) {
    while (*text && *at < 250) buf[(*at)++] = *text++;
}
static void put_int(char* buf, int* at, int v) {
    char digits[12];
    int n = 0;
    if (v < 0) { put(buf, at, "-"); v = -v; }
    do { digits[n++] = (char)('0' + v % 10); v /= 10; } while (v);
    while (n) { char c[2] = {digits[--n], 0}; put(buf, at, c); }
}
static void put_field(char* buf, int* at, StringValue* name) {
    StringValue* s = editTextGetter(control(name), 0);
    put(buf, at, StringGetCString(s));
    RuntimeUnlockString(s);
}

static void on_report(void* button) {
    char buf[256];
    int at = 0;
    put(buf, &at, "rows=");
    put_int(buf, &at, listCountGetter(control(&people_name), 0));
    put(buf, &at, " name=");
    put_field(buf, &at, &name_field);
    put(buf, &at, " remove=");
    put_int(buf, &at, controlEnabledGetter(control(&remove_name), 0));
    put(buf, &at, " picked=");
    put_field(buf, &at, &picked_text);
    put(buf, &at, " tag=");
    put_field(buf, &at, &picked_tag);
    put(buf, &at, " tagged=");
    put_int(buf, &at, controlEnabledGetter(control(&picked_tag), 0));
    put(buf, &at, " guarded=");
    put_int(buf, &at, controlEnabledGetter(control(&guarded_name), 0));
    put(buf, &at, " persons=");
    StringValue* person = popupTextGetter(control(&persons_name), 0);
    put(buf, &at, StringGetCString(person));
    RuntimeUnlockString(person);
    put(buf, &at, "/");
    put_int(buf, &at, RuntimePopupCountGetter(control(&persons_name), 0));
    StringValue* line = MORXBuildString(buf, at);
    lineTrace(line);
    RuntimeUnlockString(line);
}

/* The query's database: made beside the image, three people. */
static void on_window_open(void* w) {
    main_window = w;
    void* item = RuntimeGetFolderItem(&db_name);
    void* db = newMORXDatabase(item);
    StringValue* statements[] = {&create_sql, &insert_ann, &insert_bob, &insert_cid};
    for (int i = 0; i < 4; ++i) databaseSQLExecute(db, statements[i]);
    if (databaseErrorCodeGetter(db, 0)) lineTrace(&error_line);
    objSetter(control(&query_name), QUERY_DATABASE_OFFSET, db);
    people_db = db;
    RuntimeUnlockObject(db);
    RuntimeUnlockObject(item);
    lineTrace(&open_line);
}

static void on_add(void* button) { databaseSQLExecute(people_db, &insert_abe); }
static void on_people_change(void* list) { lineTrace(&people_change_line); }

/* Three colours, each tagged with a record whose second field is its code
 * (a record lists its columns newest first, so the code is set first). */
static void on_popup_open(void* popup) {
    StringValue* names[] = {&red, &green, &blue};
    StringValue* codes[] = {&code_red, &code_green, &code_blue};
    for (int i = 0; i < 3; ++i) {
        RuntimePopupAddRow(popup, names[i]);
        void* record = RuntimeNewObject(DATABASE_RECORD_CLASS);
        setDatabaseRecordColumn(record, &code_column, codes[i]);
        setDatabaseRecordColumn(record, &colour_column, names[i]);
        RuntimePopupSetRowTag(popup, i, record);
        RuntimeUnlockObject(record);
    }
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(pushbutton_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(checkbox_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(editfield_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
IMAGE_CLASS(listbox_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
IMAGE_CLASS(query_ref, IMAGE_REFERENCE(IMAGE_STR("DatabaseQuery")));
IMAGE_CLASS(string_binder_ref, IMAGE_REFERENCE(IMAGE_STR("stringBinder")));
IMAGE_CLASS(action_binder_ref, IMAGE_REFERENCE(IMAGE_STR("actionBinder")));
IMAGE_CLASS(enabling_binder_ref, IMAGE_REFERENCE(IMAGE_STR("enablingBinder")));
IMAGE_CLASS(list_binder_ref, IMAGE_REFERENCE(IMAGE_STR("listBinder")));
IMAGE_CLASS(binding_window, IMAGE_DEFINED(112, IMAGE_STR("BindingWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_window_open, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(report_button, IMAGE_DEFINED(116, IMAGE_STR("ReportButton"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Action"), on_report, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(record_ref, IMAGE_REFERENCE(IMAGE_STR("DatabaseRecord")));
IMAGE_CLASS(trace_popup, IMAGE_DEFINED(116, IMAGE_STR("TracePopup"), 3), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_popup_open, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(add_button, IMAGE_DEFINED(116, IMAGE_STR("AddButton"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Action"), on_add, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(trace_list, IMAGE_DEFINED(332, IMAGE_STR("TraceList"), 5), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Change"), on_people_change, 0)), IMAGE_MENU_HANDLERS(),
            IMAGE_VTABLE());

#define BINDING_SETTINGS(X)                                                           \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Binding GUI")
IMAGE_SETTINGS_ITEM(settings, BINDING_SETTINGS);
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, pushbutton_ref, checkbox_ref, popup_ref, editfield_ref, listbox_ref,
                            query_ref, string_binder_ref, action_binder_ref, enabling_binder_ref, list_binder_ref,
                            binding_window, report_button, record_ref, trace_popup, add_button, trace_list),
              IMAGE_ITEMS(&settings));

void ImageMain(void) {
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(binding_main, &main_window));
    RuntimeRun();
}
