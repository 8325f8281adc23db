/* A print job as an application runs one: a PrinterSetup for the default
 * printer, a printing Graphics without a dialog, text and a rectangle on the
 * first page, text on the second, and the job ends when the Graphics goes.
 * Writes the page measures it saw to "result.txt". With "styled.flag" beside
 * it, the image prints a styled field instead (EditField.styledTextPrinter):
 * a bold red 24-point heading and sixty numbered paragraphs of body text,
 * each wider than the page. */
#include "image_io.h"
#include "image_project.h"

IMAGE_CLASS(printer_setup_ref, IMAGE_REFERENCE(IMAGE_STR("PrinterSetup")));
IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(field_ref, IMAGE_REFERENCE(IMAGE_STR("EditField")));
#define PRINTER_SETUP_CLASS 0
#define SETTINGS(X)                                                                                      \
    X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0)                                                      \
    X(INT, 5) X(STRING, "m0") X(STRING, "m1") X(STRING, "m2") X(STRING, "m3") X(STRING, "Uncaught %1") \
    X(BOOL, 0) X(STRING, "Printing")
IMAGE_SETTINGS_ITEM(settings, SETTINGS);
IMAGE_PROJECT(project, IMAGE_CLASSES(printer_setup_ref, window_ref, field_ref), IMAGE_ITEMS(&settings));

extern unsigned char printing_story[];
unsigned __stdcall GetFileAttributesA_(const char* name) IMAGE_DLL("kernel32.dll", "GetFileAttributesA");

/* Appends text to buf at *at (bounded by size). */
static void append(char* buf, int size, int* at, const char* text) {
    while (*text && *at < size - 1) buf[(*at)++] = *text++;
}

static void print_styled_story(HANDLE_ out) {
    static char story[16384];
    static const char heading[] = "Styled heading";
    int at = 0;
    append(story, sizeof story, &at, heading);
    for (int i = 1; i <= 60; ++i) {
        char number[3] = {(char)('0' + i / 10), (char)('0' + i % 10), 0};
        append(story, sizeof story, &at, "\rParagraph ");
        append(story, sizeof story, &at, number);
        append(story, sizeof story, &at,
               " runs on well past the width of one printed line so that the printer must wrap it onto the next"
               " line before its closing mark mark");
        append(story, sizeof story, &at, number);
    }
    void* window = 0;
    RuntimeUnlockObject(RuntimeCreateWindow(printing_story, &window));
    void* field = RuntimeControlFetch(window, IMAGE_TEXT("Story"));
    StringValue* text = MORXBuildString(story, at);
    editTextSetter(field, 0, text);
    RuntimeUnlockString(text);
    editSelStartSetter(field, 0, 0);
    editSelLengthSetter(field, 0, sizeof heading - 1);
    editSelBoldSetter(field, 0, 1);
    editSelTextSizeSetter(field, 0, 24);
    editSelTextColorSetter(field, 0, 0xFF0000);
    editStyledTextPrinter(field);
    out_line(out, "styled", "printed");
}

static void out_number(HANDLE_ out, const char* label, int value) {
    out_text(out, label);
    out_text(out, ": ");
    out_int(out, value);
    out_text(out, "\n");
}

void ImageMain(void) {
    HANDLE_ out = out_open("result.txt");
    RuntimeInit(project);
    if (GetFileAttributesA_("styled.flag") != 0xFFFFFFFFu) {
        print_styled_story(out);
        CloseHandle_(out);
        return;
    }

    void* setup = RuntimeNewObject(PRINTER_SETUP_CLASS);
    out_number(out, "resolution", printerSetupInfoGetter(setup, 1));
    out_number(out, "page width", printerSetupInfoGetter(setup, 8));
    out_number(out, "page height", printerSetupInfoGetter(setup, 9));

    void* g = RuntimeOpenPrinter(setup);
    if (!g) {
        out_line(out, "graphics", "nil");
    } else {
        out_number(out, "graphics width", graphicsWidthGetter(g, 0));
        out_number(out, "graphics height", graphicsHeightGetter(g, 0));
        graphicsTextSizeSetter(g, 0, 18);
        RuntimeGraphicsDrawString(g, IMAGE_TEXT("Runtime print check"), 72, 100, 0);
        graphicsPenWidthSetter(g, 0, 3);
        graphicsPenHeightSetter(g, 0, 3);
        RuntimeGraphicsDrawRect(g, 72, 144, 216, 144);
        RuntimeGraphicsNextPage(g);
        RuntimeGraphicsDrawString(g, IMAGE_TEXT("Second page here"), 72, 100, 0);
        RuntimeUnlockObject(g);
        out_line(out, "job", "ended");
    }
    RuntimeUnlockObject(setup);
    CloseHandle_(out);
}
