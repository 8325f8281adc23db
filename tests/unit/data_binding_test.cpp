// Bindings between real controls of a window built from a description, the
// receiver lists behind them, and the deferred update queue.
#include <string>
#include <vector>

#include "object/class_registry.h"
#include "ui/check_box.h"
#include "ui/control_fields.h"
#include "ui/data_binding.h"
#include "ui/deferred_updates.h"
#include "ui/receiver_list.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;
using rt::Str;

extern "C" {
// These are C-linkage runtime entry points. The tests always pass 0 as the getter's second
// argument.
void RuntimeCloseWindow(ObjectInstance* window);
int32_t controlEnabledGetter(ObjectInstance* control, int32_t);
}

namespace {

// These class numbers index the class table that SetUp fills, and BoundWindow's description names
// controls by them.
enum : int32_t { kCheckBoxClass = 4, kPushButtonClass = 5, kEnablingBinderClass = 6 };
using Props = std::vector<std::pair<std::string, std::string>>;

// Returns the property pairs, all as text, for a control with the given name and Top, at a fixed
// Left, Width and Height.
Props at(const char* name, int top) {
    return {{"Name", name}, {"Left", "10"}, {"Top", std::to_string(top)}, {"Width", "100"}, {"Height", "20"}};
}

// Two check boxes and a button; box 0 enables the button.
struct BoundWindow {
    ObjectInstance* window = nullptr;
    // The description is written as follows. First comes a window with Visible True. Then comes a
    // count of three controls, each written as a class number followed by its property pairs. Last
    // is one binding record: per the struct comment, control 0 (Box) drives control 2 (Button)
    // through an enablingBinder.
    BoundWindow(bool checked) {
        DescriptionWriter d;
        d.integer(1).integer(kWindowClass).string("Visible").string("True");
        d.integer(3);
        Props box = at("Box", 10);
        box.push_back({"Value", checked ? "True" : "False"});
        d.integer(kCheckBoxClass).pairs(box);
        d.integer(kCheckBoxClass).pairs(at("Other", 40));
        d.integer(kPushButtonClass).pairs(at("Button", 70));
        d.integer(1).integer(0).string("").integer(2).string("").integer(kEnablingBinderClass).string("").string("");
        auto bytes = d.bytes();
        window = RuntimeCreateWindow(bytes.data(), nullptr);
    }
    // The window is closed before its reference is dropped, and the close is what releases the
    // binders. ClosingTheWindowReleasesTheBinders checks this through the live-object count.
    ~BoundWindow() {
        if (window) RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    ObjectInstance* control(const char* name) {
        Str key(name);
        return RuntimeControlFetch(window, key.get());
    }
};

// Counts the nodes in the singly linked receiver list kept in the check box's DataReceivers field,
// one node per binder listening to it.
int receiverCount(ObjectInstance* box) {
    int n = 0;
    for (auto* node = rt::objectField<rt::ReceiverNode*>(box, rt::controlLayout::checkBox::DataReceivers); node;
         node = node->next)
        ++n;
    return n;
}

struct DataBindingTest : WindowTest {
    void SetUp() override {
        {
            // The table is reset to seven entries so that indices 0 to 6 line up with the class
            // numbers used by the window test support and the enum above.
            rt::resetClassTable(7);
            rt::setClassTableEntry(kWindowClass, rt::windowClass());
            rt::setClassTableEntry(kRectControlClass, rt::builtInClass("RectControl"));
            rt::setClassTableEntry(kCanvasClass, rt::builtInClass("Canvas"));
            rt::setClassTableEntry(kBinderClass, rt::builtInClass("Control"));
            rt::setClassTableEntry(kCheckBoxClass, rt::builtInClass("CheckBox"));
            rt::setClassTableEntry(kPushButtonClass, rt::builtInClass("PushButton"));
            rt::setClassTableEntry(kEnablingBinderClass, rt::builtInClass("enablingBinder"));
            ensureInterfaceTables();
        }
    }
};

TEST_F(DataBindingTest, EnablingBinderFollowsTheCheckBoxFromWindowOpen) {
    // Both initial values are tried, so the button's enabled state must match the box's Value from
    // the moment the window opens, not only after a later change.
    for (bool initially : {false, true}) {
        BoundWindow w(initially);
        ASSERT_NE(w.window, nullptr);
        ObjectInstance* box = w.control("Box");
        ObjectInstance* button = w.control("Button");
        EXPECT_EQ(controlEnabledGetter(button, 0), initially ? 1 : 0);
        EXPECT_EQ(receiverCount(box), 1);
        for (bool v : {true, false, true}) {
            rt::setCheckBoxValue(box, v);
            EXPECT_EQ(controlEnabledGetter(button, 0), v ? 1 : 0);
        }
    }
}

TEST_F(DataBindingTest, RebindingLeavesTheOldSource) {
    BoundWindow w(false);
    ObjectInstance* box = w.control("Box");
    ObjectInstance* other = w.control("Other");
    ObjectInstance* button = w.control("Button");
    // A second binder is made directly. Binding it to the box adds a second receiver beside the
    // one from the window's own binder, hence the count of 2.
    rt::ObjRef binder = rt::ObjRef::adopt(rt::newObject(rt::builtInClass("enablingBinder")));
    enablingBinderBind(binder.get(), box, button);
    EXPECT_EQ(receiverCount(box), 2);
    // Rebinding the same binder to Other removes its receiver from Box, leaving only the window
    // binder there.
    enablingBinderBind(binder.get(), other, button);
    EXPECT_EQ(receiverCount(box), 1);
    EXPECT_EQ(receiverCount(other), 1);
    rt::setCheckBoxValue(other, true);
    EXPECT_EQ(controlEnabledGetter(button, 0), 1);
    // A source that is no BooleanProvider disables the destination.
    enablingBinderBind(binder.get(), button, button);
    EXPECT_EQ(controlEnabledGetter(button, 0), 0);
    EXPECT_EQ(receiverCount(other), 0);
}

TEST_F(DataBindingTest, ClosingTheWindowReleasesTheBinders) {
    // The BoundWindow lives only inside the braces, so its destructor's close and unlock must
    // bring the live-object count back to this value.
    int before = rt::liveObjectCount();
    { BoundWindow w(true); }
    EXPECT_EQ(rt::liveObjectCount(), before);
}

// A deferred update that appends its name to the shared log each time it runs.
struct Counter : rt::DeferredUpdate {
    std::vector<std::string>* log;
    std::string name;
    Counter(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void RunDeferredUpdate() override { log->push_back(name); }
};

// The expected result shows three rules. An object queued twice runs twice, in queue order. An
// object unqueued before the run never runs. Once the queue has run it is empty, so the second run
// adds nothing.
TEST(DeferredUpdateTest, QueuedObjectsRunInOrderOncePerQueueing) {
    std::vector<std::string> log;
    Counter a(&log, "a"), b(&log, "b"), gone(&log, "gone");
    rt::queueDeferredUpdate(&a);
    rt::queueDeferredUpdate(&gone);
    rt::queueDeferredUpdate(&b);
    rt::queueDeferredUpdate(&a);
    rt::unqueueDeferredUpdate(&gone);
    rt::runDeferredUpdates();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    rt::runDeferredUpdates();
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
