// Closing a window of any frame kind leaves no modal window behind: later
// windows are made (not owned by a dead handle) and input is not blocked.
#include "ui/ui_objects.h"
#include "ui/window_instantiation.h"
#include "window_test_support.h"

using namespace wintest;

extern "C" void RuntimeCloseWindow(ObjectInstance* window);

namespace {

struct WindowModalCloseTest : WindowTest {};

TEST_F(WindowModalCloseTest, ClosedWindowsLeaveNoModalBehind) {
    for (int frame = 0; frame < 8; ++frame) {
        ObjectInstance* slot = nullptr;
        auto d = describeWindow({{"Title", "Closing"}, {"Frame", std::to_string(frame)}}, {});
        ObjectInstance* w = RuntimeCreateWindow(d.data(), &slot);
        ASSERT_NE(w, nullptr) << "frame " << frame;
        EXPECT_NE(rt::windowPaneField(w)->hwnd, nullptr) << "frame " << frame;
        RuntimeCloseWindow(w);
        rt::unlockObject(w);
        EXPECT_FALSE(rt::modalWindowUp()) << "frame " << frame;
    }
}

}  // namespace
