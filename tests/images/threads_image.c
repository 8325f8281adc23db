/* Four Thread objects whose Run handlers make, copy and release strings,
 * arrays and objects (a million operations in all) on values the main thread
 * holds, while the main thread's event loop runs. A timer on a hidden window
 * waits until every worker's Thread object has been disposed, then writes
 * what it found to "result.txt" and dumps the objects to "after.txt" (the
 * same dump was taken to "before.txt" before the threads started). */
#include "image_io.h"
#include "image_project.h"

/* Builds a stress test of shared reference counts. ImageMain starts the runtime, creates the
   window, takes the shared string and object, dumps the objects, then starts four Worker threads
   and enters the event loop. Each worker's Run handler loops ROUNDS times over paired create, copy
   and release calls on the shared values, while the PollTimer's Action handler does smaller work
   of the same kind on the main thread. The Worker disposal hook counts disposals and notes any
   made off the main thread; once all four are counted, the timer writes the report once and quits.
   The Counted hooks count every object of that class made and disposed. */
extern unsigned char threads_main[];

/* Kernel32 routines bound directly: the thread id identifies the main thread, and the interlocked
   increment keeps the counters right when hooks run on several threads at once. */
unsigned __stdcall GetCurrentThreadId_(void) IMAGE_DLL("kernel32.dll", "GetCurrentThreadId");
long __stdcall InterlockedIncrement_(volatile long* value) IMAGE_DLL("kernel32.dll", "InterlockedIncrement");

#define WORKERS 4
#define ROUNDS 15625 /* 16 operations each: a million on the workers */
/* Positions of worker and counted in the IMAGE_CLASSES list below, counting from 0. */
#define WORKER_CLASS 6
#define COUNTED_CLASS 7

IMAGE_STRING(s_shared_a, "shared ");
IMAGE_STRING(s_shared_b, "text");
IMAGE_STRING(s_before, "before.txt");
IMAGE_STRING(s_after, "after.txt");

static void* main_window;
static StringValue* shared_text;
static void* shared_object;
static unsigned main_thread;
/* Changed by hooks that may run on any thread, so every change goes through InterlockedIncrement_. */
static volatile long workers_gone, workers_gone_elsewhere, counted_made, counted_gone;
/* Set by the first report, so later timer ticks do not write it again. */
static int finished;

static void counted_made_hook(void* o, void* cls) { InterlockedIncrement_(&counted_made); }
static void counted_gone_hook(void* o, void* cls) { InterlockedIncrement_(&counted_gone); }
/* Disposal hook of Worker; main_thread is set right after RuntimeInit, before any worker exists,
   so the comparison is valid for every call. */
static void worker_gone(void* o, void* cls) {
    if (GetCurrentThreadId_() != main_thread) InterlockedIncrement_(&workers_gone_elsewhere);
    InterlockedIncrement_(&workers_gone);
}

/* Each round makes 16 counted calls: four creates, five copies and seven releases, and every value
   created in the round is released before the next round starts. */
static void worker_run(void* self) {
    for (int round = 0; round < ROUNDS; ++round) {
        StringValue* number = StringStr(round);                        /* create */
        StringValue* joined = RuntimeAddString(shared_text, number);  /* create */
        RuntimeLockString(shared_text);                                /* copy */
        RuntimeUnlockString(shared_text);                              /* release */
        void* mine = RuntimeNewObject(COUNTED_CLASS);                  /* create */
        RuntimeLockObject(shared_object);                              /* copy */
        RuntimeUnlockObject(shared_object);                            /* release */
        void* array = RuntimeCreateArray();                            /* create */
        /* Not one of the 16 counted operations. */
        RuntimeArrayCreateAddIndex(array, 0, -1);
        RuntimeStringArrayAppend(array, shared_text);                  /* copy */
        RuntimeStringArrayAppend(array, joined);                       /* copy */
        StringValue* back = RuntimeDirectReadStringArray(array, 1);    /* copy */
        RuntimeDisposeStringArray(array);                              /* release */
        RuntimeUnlockString(back);                                     /* release */
        RuntimeUnlockString(joined);                                   /* release */
        RuntimeUnlockString(number);                                   /* release */
        RuntimeUnlockObject(mine);                                     /* release */
    }
}

/* Each tick does 20 rounds of string and Counted work on the main thread first, so the main thread
   competes with the workers on the same shared_text. */
static void on_poll(void* timer) {
    /* The main thread keeps working beside the workers. */
    for (int i = 0; i < 20; ++i) {
        StringValue* copy = RuntimeAddString(shared_text, &s_shared_b);
        void* mine = RuntimeNewObject(COUNTED_CLASS);
        RuntimeUnlockObject(mine);
        RuntimeUnlockString(copy);
    }
    /* Reports only once all four Worker objects are disposed, and only once. */
    if (finished || workers_gone < WORKERS) return;
    finished = 1;
    debugDumpObjects(&s_after);
    HANDLE_ out = out_open("result.txt");
    out_text(out, "workers disposed: ");
    out_int(out, workers_gone);
    out_text(out, "\nworkers disposed off the main thread: ");
    out_int(out, workers_gone_elsewhere);
    out_text(out, "\nobjects made less objects disposed: ");
    /* shared_object is made and never released, so it is part of this difference. */
    out_int(out, counted_made - counted_gone);
    out_text(out, "\nshared text count: ");
    out_int(out, shared_text->refCount);
    out_text(out, "\nshared object count: ");
    /* Reads the first word of shared_object, which the report labels its count. */
    out_int(out, *(int*)shared_object);
    out_text(out, "\noperations on the workers: ");
    /* 4 × 15625 × 16 = 1,000,000, computed in long long. */
    out_int(out, (long long)WORKERS * ROUNDS * 16);
    out_text(out, "\n");
    CloseHandle_(out);
    ApplicationQuit();
}

IMAGE_CLASS(window_ref, IMAGE_REFERENCE(IMAGE_STR("Window")));
IMAGE_CLASS(timer_ref, IMAGE_REFERENCE(IMAGE_STR("Timer")));
IMAGE_CLASS(thread_ref, IMAGE_REFERENCE(IMAGE_STR("Thread")));
IMAGE_CLASS(application_ref, IMAGE_REFERENCE(IMAGE_STR("Application")));
IMAGE_CLASS(threads_window, IMAGE_DEFINED(112, IMAGE_STR("ThreadsWindow"), 0), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(), IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(poll_timer, IMAGE_DEFINED(40, IMAGE_STR("PollTimer"), 1), IMAGE_NO_HOOKS, IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Action"), on_poll, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
/* The second hook, worker_gone, is the disposal hook, matching counted_gone_hook below; superclass
   2 is thread_ref. */
IMAGE_CLASS(worker, IMAGE_DEFINED(28, IMAGE_STR("Worker"), 2), IMAGE_HOOKS(0, worker_gone), IMAGE_ORDINARY,
            IMAGE_IMPLEMENTS(), IMAGE_METHODS(), IMAGE_HANDLERS(IMAGE_HANDLER(IMAGE_STR("Run"), worker_run, 0)),
            IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());
IMAGE_CLASS(counted, IMAGE_DEFINED(32, IMAGE_STR("Counted"), IMAGE_NO_SUPERCLASS),
            IMAGE_HOOKS(counted_made_hook, counted_gone_hook), IMAGE_ORDINARY, IMAGE_IMPLEMENTS(), IMAGE_METHODS(),
            IMAGE_HANDLERS(), IMAGE_MENU_HANDLERS(), IMAGE_VTABLE());

#define THREADS_SETTINGS(X) X(BOOL, 0) X(NUMBER, 0) X(NUMBER, 0) X(INT, 0) X(INT, 0) X(BOOL, 0) X(STRING, "Threads")
IMAGE_SETTINGS_ITEM(settings, THREADS_SETTINGS);
/* This order fixes WORKER_CLASS, COUNTED_CLASS and the superclass numbers 0, 1 and 2 used by the
   defined classes. */
IMAGE_PROJECT(project,
              IMAGE_CLASSES(window_ref, timer_ref, thread_ref, application_ref, threads_window, poll_timer, worker,
                            counted),
              IMAGE_ITEMS(&settings));

void ImageMain(void) {
    RuntimeInit(project);
    /* Taken after RuntimeInit and before any worker starts, so worker_gone compares against the
       right thread. */
    main_thread = GetCurrentThreadId_();
    /* main_window is filled through its address; the returned reference is released at once. */
    RuntimeUnlockObject(RuntimeCreateWindow(threads_main, &main_window));
    shared_text = RuntimeAddString(&s_shared_a, &s_shared_b);
    shared_object = RuntimeNewObject(COUNTED_CLASS);
    debugDumpObjects(&s_before);
    for (int i = 0; i < WORKERS; ++i) {
        void* w = RuntimeNewObject(WORKER_CLASS);
        /* Starts the worker's Run handler on its own thread. */
        threadRun(w);
        RuntimeUnlockObject(w); /* the thread's reference is the last */
    }
    RuntimeRun();
}
