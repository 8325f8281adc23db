/* Canvases as a user meets them: "Sketch" has a backdrop picture and a Paint
 * handler that draws a red rectangle and a blue oval; "Off" is disabled and
 * paints itself dark green. Every canvas event (and the window's MouseDown)
 * goes to trace.log with the canvas's name and the point it was given.
 * Sketch's MouseDown answers true only left of x 100, so a click further
 * right gets no MouseUp. */
#include "image.h"
#include "image_project.h"

extern unsigned char canvas_main[];
extern unsigned int canvas_picture[];

/* Stays null until ImageMain stores the Sketch control; until then name_of names every canvas
   "Off". */
static void* main_window;
static void* sketch;

IMAGE_STRING(s_space, " ");
IMAGE_STRING(s_sketch, "Sketch");
IMAGE_STRING(s_off, "Off");
IMAGE_STRING(s_window, "window");
IMAGE_STRING(s_started, "run: started");
IMAGE_STRING(s_paint, "Paint ");
IMAGE_STRING(s_down, "MouseDown ");
IMAGE_STRING(s_drag, "MouseDrag ");
IMAGE_STRING(s_up, "MouseUp ");
IMAGE_STRING(s_move, "MouseMove ");
IMAGE_STRING(s_enter, "MouseEnter ");
IMAGE_STRING(s_exit, "MouseExit ");

/* "event name x y" (event ends with a space), or "event name" when with_point is 0. */
static void trace(StringValue* event, StringValue* name, int with_point, int x, int y) {
    /* Each RuntimeAddString returns a new string that this function must unlock. With event
       "MouseDown ", name "Sketch", x 12 and y 5 the loop builds "MouseDown Sketch" (the start),
       then "MouseDown Sketch 12", then "MouseDown Sketch 12 5". */
    StringValue* line = RuntimeAddString(event, name);
    if (with_point) {
        int xy[2] = {x, y};
        for (int i = 0; i < 2; ++i) {
            StringValue* spaced = RuntimeAddString(line, &s_space);
            StringValue* digits = StringStr(xy[i]);
            /* The old line is released only after spaced has been built from it; line is then
               replaced by the joined result. */
            RuntimeUnlockString(line);
            line = RuntimeAddString(spaced, digits);
            RuntimeUnlockString(spaced);
            RuntimeUnlockString(digits);
        }
    }
    lineTrace(line);
    RuntimeUnlockString(line);
}
/* Any canvas that is not sketch counts as "Off", including Sketch itself for events that arrive
   before ImageMain has fetched it. */
static StringValue* name_of(void* canvas) { return canvas == sketch ? &s_sketch : &s_off; }

static void on_paint(void* canvas, void* g) {
    /* The point traced for Paint is the size of the graphics it was given, not a mouse position. */
    trace(&s_paint, name_of(canvas), 1, graphicsWidthGetter(g, 0), graphicsHeightGetter(g, 0));
    /* Off paints nothing but a dark green fill over its whole graphics area, then stops. */
    if (canvas != sketch) {
        graphicsForeColorSetter(g, 0, 0x008000);
        RuntimeGraphicsFillRect(g, 0, 0, graphicsWidthGetter(g, 0), graphicsHeightGetter(g, 0));
        return;
    }
    /* Colours are 0xRRGGBB; the fore colour is set before each shape, so the rectangle is red and
       the oval blue. */
    graphicsForeColorSetter(g, 0, 0xFF0000);
    RuntimeGraphicsFillRect(g, 40, 30, 50, 40);
    graphicsForeColorSetter(g, 0, 0x0000FF);
    RuntimeGraphicsFillOval(g, 120, 30, 60, 60);
}
static int on_mouse_down(void* canvas, int x, int y) {
    trace(&s_down, name_of(canvas), 1, x, y);
    /* The answer decides whether MouseUp follows: a press at x 99 gets one, a press at x 100 or
       beyond does not. */
    return x < 100;
}
static void on_mouse_drag(void* canvas, int x, int y) { trace(&s_drag, name_of(canvas), 1, x, y); }
static void on_mouse_up(void* canvas, int x, int y) { trace(&s_up, name_of(canvas), 1, x, y); }
static void on_mouse_move(void* canvas, int x, int y) { trace(&s_move, name_of(canvas), 1, x, y); }
static void on_mouse_enter(void* canvas) { trace(&s_enter, name_of(canvas), 0, 0, 0); }
static void on_mouse_exit(void* canvas) { trace(&s_exit, name_of(canvas), 0, 0, 0); }
/* The window's own MouseDown is traced under the name "window" and answers 0. */
static int on_window_mouse_down(void* window, int x, int y) {
    trace(&s_down, &s_window, 1, x, y);
    return 0;
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(canvas_ref, IMAGE_REFERENCE(IMAGE_STR("Canvas")));
IMAGE_CLASS(canvas_window, IMAGE_DEFINED(112, IMAGE_STR("CanvasWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("MouseDown"), on_window_mouse_down, 0)), IMAGE_MENU_HANDLERS(),
            IMAGE_VTABLE());
IMAGE_CLASS(traced_canvas, IMAGE_DEFINED(100, IMAGE_STR("TracedCanvas"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Paint"), on_paint, 0),
                           IMAGE_HANDLER(IMAGE_STR("MouseDown"), on_mouse_down, 0),
                           IMAGE_HANDLER(IMAGE_STR("MouseDrag"), on_mouse_drag, 0),
                           IMAGE_HANDLER(IMAGE_STR("MouseUp"), on_mouse_up, 0),
                           IMAGE_HANDLER(IMAGE_STR("MouseMove"), on_mouse_move, 0),
                           IMAGE_HANDLER(IMAGE_STR("MouseEnter"), on_mouse_enter, 0),
                           IMAGE_HANDLER(IMAGE_STR("MouseExit"), on_mouse_exit, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define CANVAS_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Canvas GUI")
IMAGE_SETTINGS_ITEM(settings, CANVAS_SETTINGS);
/* canvas_picture is listed among the project items beside the settings. */
IMAGE_PROJECT(project, IMAGE_CLASSES(window_ref, canvas_ref, canvas_window, traced_canvas),
              IMAGE_ITEMS(canvas_picture, &settings));

void ImageMain(void) {
    RuntimeInit(project);
    /* The returned window reference is released at once; main_window holds the window through the
       out-parameter. */
    RuntimeUnlockObject(RuntimeCreateWindow(canvas_main, &main_window));
    /* Fetched only after the window exists, so any Paint during RuntimeCreateWindow is traced as
       "Off". */
    sketch = RuntimeControlFetch(main_window, &s_sketch);
    lineTrace(&s_started);
    RuntimeRun();
}
