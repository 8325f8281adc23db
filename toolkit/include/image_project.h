/* image_project.h: writing the project description of an application image
 * in C, without counting words by hand.
 *
 * Everything here is initialised data (the image format relocates addresses
 * stored in data, not addresses assigned by code), so all of it goes at file
 * scope. Strings are string values: IMAGE_STR("text") is a pointer to one.
 *
 *   static void on_open(void* app) { ... }
 *   IMAGE_CLASS(app_class, IMAGE_DEFINED(28, IMAGE_STR("MyApp"), 1),   // superclass: table index 1
 *               IMAGE_NO_HOOKS, IMAGE_ORDINARY,
 *               IMAGE_IMPLEMENTS(),
 *               IMAGE_METHODS(),
 *               IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Open"), on_open, 0)),
 *               IMAGE_MENU_HANDLERS(),
 *               IMAGE_VTABLE());
 *   IMAGE_CLASS(application_ref, IMAGE_REFERENCE(IMAGE_STR("Application")));
 *
 *   #define SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) \
 *                       X(INT, 1) X(STRING, "") ...  X(BOOL, 0) X(STRING, "Title")
 *   IMAGE_SETTINGS_ITEM(settings, SETTINGS);
 *
 *   IMAGE_PROJECT(project, IMAGE_CLASSES(app_class, application_ref),
 *                 IMAGE_ITEMS(&settings, 0));
 *   ... RuntimeInit((void*)project);
 */
#ifndef IMAGE_PROJECT_H
#define IMAGE_PROJECT_H

#include "image.h"

#define IMAGE_CAT_(a, b) a##b
#define IMAGE_CAT(a, b) IMAGE_CAT_(a, b)

/* The number of comma-separated arguments (0 for none). */
#define IMAGE_COUNT(...) (sizeof((void*[]){0, ##__VA_ARGS__}) / sizeof(void*) - 1)
/* A count word followed by the entries, each entry being entries_per words. */
#define IMAGE_COUNTED(per, ...) (void*)(IMAGE_COUNT(__VA_ARGS__) / (per)), ##__VA_ARGS__
#define IMAGE_WORD(x) ((void*)(x))

/* A string value in the image's data, as a pointer (never freed). For data
 * outside functions only: inside a function a compound literal lives on the
 * stack, and a runtime that keeps the string (a list row, a window title)
 * would keep a pointer into a dead frame. Inside functions use IMAGE_TEXT. */
#define IMAGE_STR(literal)                                                                                  \
    (&(StringValue){IMAGE_STATIC_REFCOUNT,                                                                  \
                    (unsigned char*)&(struct { unsigned char pascalLength; char text[sizeof(literal)]; }){ \
                        (sizeof(literal) - 1) > 255 ? 255 : (sizeof(literal) - 1), literal},              \
                    sizeof(literal) + 1, sizeof(literal) - 1})

/* The same string value, static, for use inside a function. */
#define IMAGE_TEXT(literal)                                                                                 \
    __extension__({                                                                                         \
        static struct { unsigned char pascalLength; char text[sizeof(literal)]; } image_text_buffer_ = {    \
            (sizeof(literal) - 1) > 255 ? 255 : (sizeof(literal) - 1), literal};                           \
        static StringValue image_text_ = {IMAGE_STATIC_REFCOUNT, (unsigned char*)&image_text_buffer_,       \
                                          sizeof(literal) + 1, sizeof(literal) - 1};                        \
        &image_text_;                                                                                       \
    })

/* ---- class descriptors ---- */
#define IMAGE_CLASS(name, ...) static void* name[] = {__VA_ARGS__}
#define IMAGE_NO_SUPERCLASS (-1)
/* A class defined by the application: instance size (header included), name, superclass index. */
#define IMAGE_DEFINED(size, class_name, superclass) IMAGE_WORD(0), IMAGE_WORD(size), class_name, IMAGE_WORD(superclass)
/* A reference to an existing class by name: the whole descriptor. */
#define IMAGE_REFERENCE(class_name) IMAGE_WORD(1), class_name
#define IMAGE_NO_HOOKS IMAGE_WORD(0)
#define IMAGE_HOOKS(constructor, destructor) IMAGE_WORD(1), (void*)(constructor), (void*)(destructor)
#define IMAGE_ORDINARY IMAGE_WORD(0)
#define IMAGE_INTERFACE IMAGE_WORD(1)
/* Class-table indices of the interfaces the class implements. */
#define IMAGE_IMPLEMENTS(...) IMAGE_COUNTED(1, ##__VA_ARGS__)
/* Pairs IMAGE_METHOD(name, code) for a class; for an interface, IMAGE_METHOD_NAMES(names...). */
#define IMAGE_METHOD(method_name, code) method_name, (void*)(code)
#define IMAGE_METHODS(...) IMAGE_COUNTED(2, ##__VA_ARGS__)
#define IMAGE_METHOD_NAMES(...) IMAGE_COUNTED(1, ##__VA_ARGS__)
/* Triples IMAGE_HANDLER(event name, code, hook number). */
#define IMAGE_HANDLER(event_name, code, hook) event_name, (void*)(code), IMAGE_WORD(hook)
#define IMAGE_HANDLERS(...) IMAGE_COUNTED(3, ##__VA_ARGS__)
/* Pairs IMAGE_MENU_HANDLER(menu item name, code). */
#define IMAGE_MENU_HANDLER(item_name, code) item_name, (void*)(code)
#define IMAGE_MENU_HANDLERS(...) IMAGE_COUNTED(2, ##__VA_ARGS__)
/* Code addresses of the virtual method table. */
#define IMAGE_VTABLE(...) IMAGE_COUNTED(1, ##__VA_ARGS__)

/* ---- the project description ---- */
#define IMAGE_CLASSES(...) IMAGE_COUNTED(1, ##__VA_ARGS__)
/* Pointers to project items; 0 is an empty item. */
#define IMAGE_ITEMS(...) IMAGE_COUNTED(1, ##__VA_ARGS__)
#define IMAGE_PROJECT(name, classes, items) static void* name[] = {classes, items}

/* ---- project items ---- */
/* Kind 5: a new object of project class class_index stored in the variable. */
#define IMAGE_ITEM_OBJECT(name, class_index, variable) \
    static void* name[] = {IMAGE_WORD(5), IMAGE_WORD(class_index), (void*)&(variable)}
/* Kinds 3 (movie), 6, 7, 8 (plain objects) and 9 (cursor resource number): one value word. */
#define IMAGE_ITEM_VALUE(name, kind, value) static void* name[] = {IMAGE_WORD(kind), IMAGE_WORD(value)}
/* Kind 10: a database made of the bytes of a string literal and two values. */
#define IMAGE_ITEM_DATABASE(name, literal, a, b)                                                      \
    static const char name##_bytes[] = literal;                                                      \
    static void* name[] = {IMAGE_WORD(10), IMAGE_WORD(sizeof(literal) - 1), (void*)name##_bytes, \
                                 IMAGE_WORD(a), IMAGE_WORD(b)}

/* ---- the packed encoding (settings stream, menu descriptions) ----
 * A list macro LIST(X) names the values in order, each as X(BOOL, b),
 * X(NUMBER, n) (32 bits, big-endian), X(INT, n) (packed integer) or
 * X(STRING, "text") (packed length, then the bytes). */
/* Packed integers are written in their five-byte form, valid for any value. */
#define IMAGE_MAGNITUDE_(v) ((v) < 0 ? 0u - (unsigned)(v) : (unsigned)(v))
#define IMAGE_PACKED_INT_(v)                                                                              \
    (unsigned char)((IMAGE_MAGNITUDE_(v) & 0x3F) | ((v) < 0 ? 0x40 : 0) | 0x80),                           \
        (unsigned char)(((IMAGE_MAGNITUDE_(v) >> 6) & 0x7F) | 0x80),                                       \
        (unsigned char)(((IMAGE_MAGNITUDE_(v) >> 13) & 0x7F) | 0x80),                                      \
        (unsigned char)(((IMAGE_MAGNITUDE_(v) >> 20) & 0x7F) | 0x80), (unsigned char)((IMAGE_MAGNITUDE_(v) >> 27) & 0x1F)
#define IMAGE_FIELD_ IMAGE_CAT(field_, __COUNTER__)
#define IMAGE_PACKED_DECL_BOOL(v) unsigned char IMAGE_FIELD_[1];
#define IMAGE_PACKED_DECL_NUMBER(v) unsigned char IMAGE_FIELD_[4];
#define IMAGE_PACKED_DECL_INT(v) unsigned char IMAGE_FIELD_[5];
#define IMAGE_PACKED_DECL_STRING(v) unsigned char IMAGE_FIELD_[5]; char IMAGE_FIELD_[sizeof(v) - 1];
#define IMAGE_PACKED_INIT_BOOL(v) {(v) ? 1 : 0},
#define IMAGE_PACKED_INIT_NUMBER(v) \
    {(unsigned char)((unsigned)(v) >> 24), (unsigned char)((unsigned)(v) >> 16), (unsigned char)((unsigned)(v) >> 8), (unsigned char)(v)},
#define IMAGE_PACKED_INIT_INT(v) {IMAGE_PACKED_INT_(v)},
#define IMAGE_PACKED_INIT_STRING(v) {IMAGE_PACKED_INT_((int)sizeof(v) - 1)}, v,
#define IMAGE_PACKED_DECL(kind, v) IMAGE_PACKED_DECL_##kind(v)
#define IMAGE_PACKED_INIT(kind, v) IMAGE_PACKED_INIT_##kind(v)
/* The bytes of a list as a structure type without padding, and its initialiser. */
#define IMAGE_PACKED_TYPE(LIST) struct { LIST(IMAGE_PACKED_DECL) }
#define IMAGE_PACKED_VALUE(LIST) { LIST(IMAGE_PACKED_INIT) }

/* Kind 4: the settings item. Its stream holds, in order: BOOL project flag,
 * NUMBER reserved, NUMBER script code, INT file-type count and 4 STRINGs per
 * file type, INT message count and the message STRINGs, BOOL MDI mode, STRING
 * title. */
#define IMAGE_SETTINGS_ITEM(name, LIST)          \
    static struct {                              \
        unsigned kind;                           \
        void* unused;                            \
        unsigned length;                         \
        IMAGE_PACKED_TYPE(LIST) stream;          \
    } name = {4, 0, sizeof(name.stream), IMAGE_PACKED_VALUE(LIST)}

/* Kind 2: a menu bar description in the packed encoding. */
#define IMAGE_MENU_ITEM(name, LIST)     \
    static struct {                     \
        unsigned kind;                  \
        unsigned length;                \
        IMAGE_PACKED_TYPE(LIST) bytes;  \
    } name = {2, sizeof(name.bytes), IMAGE_PACKED_VALUE(LIST)}

/* ---- embedded plug-in files, handed to Win32InstallPlugins ----
 * A record: next record (or 0), size, four unused bytes, the name as a length
 * byte and its bytes, the contents (a string literal; "\x00" escapes allowed). */
#define IMAGE_PLUGIN_FILE(name, next_record, file_name, contents)                                             \
    static struct {                                                                                          \
        void* next;                                                                                          \
        unsigned size;                                                                                       \
        unsigned char unused[4];                                                                             \
        unsigned char nameLength;                                                                            \
        char fileName[sizeof(file_name) - 1];                                                                \
        char bytes[sizeof(contents) - 1];                                                                    \
    } name = {(void*)(next_record), 5 + (sizeof(file_name) - 1) + (sizeof(contents) - 1), {0}, sizeof(file_name) - 1, \
              file_name, contents}

#endif
