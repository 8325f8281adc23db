/* A window of native controls: push buttons (Start is the default, Quit the
 * cancel button), check boxes, radio buttons, a pop-up menu of colours, a scroll
 * bar for the timer's step, a progress bar that a timer fills, a status text, a
 * line, a list box of the colours (choosing a row chooses the colour), and a
 * canvas whose Paint handler draws shapes, text and a picture in the chosen
 * colour, all on the window's own background colour. Each event also goes to
 * trace.log. */
#include "image.h"
#include "image_project.h"

/* Controls are found by name in the window created from gui_window, so every handler relies on
   ImageMain having created it first. The controls share state only through that window. Start and
   Reset drive the timer, on_tick reads the scroll bar's step to fill the progress bar, and
   on_paint rereads the pop-up, Shapes and Large each time it draws. The list box changes the
   pop-up rather than the canvas, so the colour has one source. */
extern unsigned char gui_window[];
extern unsigned int gui_badge[];

static void* window;
/* Indexed by the pop-up's selection, in the order of the Red, Green and Blue rows ImageMain adds.
   The list box's rows follow that order too, so a list row is also a colour index. */
static const int colours[] = {0xC00000, 0x008000, 0x0000C0};

IMAGE_STRING(s_red, "Red");
IMAGE_STRING(s_green, "Green");
IMAGE_STRING(s_blue, "Blue");
IMAGE_STRING(s_colour, "Colour");
IMAGE_STRING(s_progress, "Progress");
IMAGE_STRING(s_ticker, "Ticker");
IMAGE_STRING(s_fast, "Fast");
IMAGE_STRING(s_shapes, "Shapes");
IMAGE_STRING(s_large, "Large");
IMAGE_STRING(s_speed, "Speed");
IMAGE_STRING(s_drawing, "Drawing");
IMAGE_STRING(s_status, "Status");
IMAGE_STRING(s_colours, "Colours");
IMAGE_STRING(s_running, "Filling the bar...");
IMAGE_STRING(s_done, "The bar is full. Reset empties it.");
IMAGE_STRING(s_empty, "Press Start (or Return) to fill the bar.");
IMAGE_STRING(s_hello, "Hello, canvas");
IMAGE_STRING(s_font, "Arial");
IMAGE_STRING(s_event, "event: ");

static void* control(StringValue* name) { return RuntimeControlFetch(window, name); }
static void trace(StringValue* what) {
    StringValue* line = RuntimeAddString(&s_event, what);
    lineTrace(line);
    RuntimeUnlockString(line);
}
/* Where a StaticText keeps its text: the setter takes the field's offset. */
#define STATIC_TEXT_FIELD 88
static void status(StringValue* text) { staticCaptionSetter(control(&s_status), STATIC_TEXT_FIELD, text); }
static void redraw_canvas(void) { RuntimeControlRefresh(control(&s_drawing)); }

/* Buttons are told apart by their caption's first letter. S starts the timer with a period of 50
   when Fast is checked and 200 otherwise. R sets timer mode 0 and empties the bar, and any other
   caption quits. The caption stays locked until every branch has read c. */
static void on_button(void* b) {
    StringValue* caption = pushButtonTitleGetter(b, 0);
    trace(caption);
    const char* c = StringToCString(caption);
    void* bar = control(&s_progress);
    if (c[0] == 'S') {
        timerPeriodSetter(control(&s_ticker), 0, checkBoxValueGetter(control(&s_fast), 0) ? 50 : 200);
        timerModeSetter(control(&s_ticker), 0, 2);
        status(&s_running);
    } else if (c[0] == 'R') {
        timerModeSetter(control(&s_ticker), 0, 0);
        progressValueSetter(bar, 0, 0);
        status(&s_empty);
    } else {
        ApplicationQuit();
    }
    RuntimeUnlockString(caption);
}
static void on_check(void* c) {
    StringValue* caption = checkBoxTitleGetter(c, 0);
    trace(caption);
    RuntimeUnlockString(caption);
    redraw_canvas();
}
/* A radio button takes the check box's path of trace and redraw, since Large changes sizes in
   on_paint. */
static void on_radio(void* r) { on_check(r); }
static void on_popup(void* p) {
    trace(&s_colour);
    redraw_canvas();
}
/* Only traces; on_tick reads the step from the scroll bar on every tick, so nothing needs storing
   here. */
static void on_scroll(void* s) { trace(&s_speed); }
static void on_list(void* l) {
    int row = listSelectionGetter(l, 0);
    /* Rows outside the three colours are ignored. A valid row becomes the pop-up's selection,
       which on_paint reads. */
    if (row >= 0 && row < 3) RuntimePopupSelectionSetter(control(&s_colour), 0, row);
}
static void on_tick(void* t) {
    void* bar = control(&s_progress);
    /* With the bar at 96 and a step of 10, the sum of 106 is clamped to 100, the timer is set to
       mode 0 and the status says the bar is full. */
    int value = progressValueGetter(bar, 0) + scrollerPropGetter(control(&s_speed), 1);
    if (value >= 100) {
        value = 100;
        timerModeSetter(t, 0, 0);
        status(&s_done);
    }
    progressValueSetter(bar, 0, value);
}

/* The canvas's drawing: w by h. */
static void on_paint(void* canvas, void* g) {
    /* Each paint starts from a white fill and a black frame, and w - 1 and h - 1 keep that frame
       inside the canvas. An out-of-range pop-up index falls back to the first colour. */
    int w = graphicsWidthGetter(g, 0), h = graphicsHeightGetter(g, 0);
    int index = RuntimePopupSelectionGetter(control(&s_colour), 0);
    int colour = colours[index >= 0 && index < 3 ? index : 0];
    int large = radioValueGetter(control(&s_large), 0);
    graphicsForeColorSetter(g, 0, 0xFFFFFF);
    RuntimeGraphicsFillRect(g, 0, 0, w, h);
    graphicsForeColorSetter(g, 0, 0x000000);
    RuntimeGraphicsDrawRect(g, 0, 0, w - 1, h - 1);
    if (checkBoxValueGetter(control(&s_shapes), 0)) {
        int size = large ? 60 : 36;
        graphicsForeColorSetter(g, 0, colour);
        RuntimeGraphicsFillOval(g, 10, 10, size, size);
        RuntimeGraphicsFillRect(g, 80, 10, size, size / 2);
        /* The 3-pixel pen is set back to 1 before the rounded frame is drawn. */
        graphicsPenWidthSetter(g, 0, 3);
        RuntimeGraphicsDrawLine(g, 10, 90, w - 10, 90);
        graphicsPenWidthSetter(g, 0, 1);
        RuntimeGraphicsDrawRoundRect(g, 10, 100, w - 20, 40, 16, 16);
    }
    graphicsForeColorSetter(g, 0, colour);
    graphicsTextFontSetter(g, 0, &s_font);
    graphicsTextSizeSetter(g, 0, large ? 18 : 12);
    graphicsBoldSetter(g, 0, 1);
    /* The text is drawn in the chosen colour whether or not Shapes is checked, at 18 rather than
       12 when Large is on. */
    RuntimeGraphicsDrawString(g, &s_hello, 10, 170, w - 20);
    void* picture = RuntimeProjectObject(1);
    RuntimeGraphicsDrawPicture(g, picture, 10, 200, 64, 32, 0, 0, -10000, -10000);
    RuntimeUnlockObject(picture);
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(push_ref, IMAGE_REFERENCE(IMAGE_STR("PushButton")));
IMAGE_CLASS(check_ref, IMAGE_REFERENCE(IMAGE_STR("CheckBox")));
IMAGE_CLASS(radio_ref, IMAGE_REFERENCE(IMAGE_STR("RadioButton")));
IMAGE_CLASS(popup_ref, IMAGE_REFERENCE(IMAGE_STR("PopupMenu")));
IMAGE_CLASS(scroll_ref, IMAGE_REFERENCE(IMAGE_STR("ScrollBar")));
IMAGE_CLASS(progress_ref, IMAGE_REFERENCE(IMAGE_STR("ProgressBar")));
IMAGE_CLASS(static_ref, IMAGE_REFERENCE(IMAGE_STR("StaticText")));
IMAGE_CLASS(line_ref, IMAGE_REFERENCE(IMAGE_STR("Line")));
IMAGE_CLASS(canvas_ref, IMAGE_REFERENCE(IMAGE_STR("Canvas")));
IMAGE_CLASS(timer_ref, IMAGE_REFERENCE(IMAGE_STR("Timer")));
IMAGE_CLASS(list_ref, IMAGE_REFERENCE(IMAGE_STR("Listbox")));
/* The super argument of each use equals the position, counted from 0, of its base class in the
   project's IMAGE_CLASSES list: 1 is push_ref, 9 is canvas_ref and 19 is list_ref. Reordering that
   list means renumbering these. */
#define HANDLING(name, size, cls_name, super, event, handler)                                       \
    IMAGE_CLASS(name, IMAGE_DEFINED(size, IMAGE_STR(cls_name), super), IMAGE_NO_HOOKS, IMAGE_ORDINARY, \
                IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR(event), handler, 0)), \
                IMAGE_MENU_HANDLERS(), IMAGE_VTABLE())
IMAGE_CLASS(gui_window_class, IMAGE_DEFINED(112, IMAGE_STR("GuiWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(), IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
HANDLING(gui_button, 116, "GuiButton", 1, "Action", on_button);
HANDLING(gui_canvas, 100, "GuiCanvas", 9, "Paint", on_paint);
HANDLING(gui_timer, 40, "GuiTimer", 10, "Action", on_tick);
HANDLING(gui_check, 128, "GuiCheck", 2, "Action", on_check);
HANDLING(gui_radio, 120, "GuiRadio", 3, "Action", on_radio);
HANDLING(gui_popup, 116, "GuiPopup", 4, "Change", on_popup);
HANDLING(gui_scroll, 116, "GuiScroll", 5, "ValueChanged", on_scroll);
HANDLING(gui_list, 332, "GuiList", 19, "Change", on_list);

#define GUI_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "GUI example")
IMAGE_SETTINGS_ITEM(settings, GUI_SETTINGS);
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, push_ref, check_ref, radio_ref, popup_ref, scroll_ref, progress_ref,
                            static_ref, line_ref, canvas_ref, timer_ref, gui_window_class, gui_button, gui_canvas,
                            gui_timer, gui_check, gui_radio, gui_popup, gui_scroll, list_ref, gui_list),
              IMAGE_ITEMS(gui_badge, &settings));

void ImageMain(void) {
    /* The project is registered before the window is created. The pop-up gets selection 0 so the
       first paint has a colour, the list gets the same rows in the same order, and RuntimeRun
       comes last. */
    RuntimeInit(project);
    RuntimeUnlockObject(RuntimeCreateWindow(gui_window, &window));
    void* popup = control(&s_colour);
    RuntimePopupAddRow(popup, &s_red);
    RuntimePopupAddRow(popup, &s_green);
    RuntimePopupAddRow(popup, &s_blue);
    RuntimePopupSelectionSetter(popup, 0, 0);
    void* list = control(&s_colours);
    RuntimeListAddRow(list, &s_red);
    RuntimeListAddRow(list, &s_green);
    RuntimeListAddRow(list, &s_blue);
    checkBoxValueSetter(control(&s_shapes), 0, 1);
    RuntimeRun();
}
