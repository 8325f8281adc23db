/* A table of test cases from one X-macro list, CASES(X) with X(id, "text")
 * per case: CASE_TABLE(CASES) makes an enum of the ids in order, ending with
 * CASE_COUNT, and case_names[], each case's text as a string value. */
#ifndef TEST_CASE_TABLE_H
#define TEST_CASE_TABLE_H

#include "image_project.h"

#define CASE_ENUM_(id, text) id,
#define CASE_STRING_(id, text) IMAGE_STRING(name_##id, text);
#define CASE_NAME_(id, text) &name_##id,
#define CASE_TABLE(CASES)                       \
    enum { CASES(CASE_ENUM_) CASE_COUNT };      \
    CASES(CASE_STRING_)                         \
    static StringValue* const case_names[] = {CASES(CASE_NAME_)}

#endif
