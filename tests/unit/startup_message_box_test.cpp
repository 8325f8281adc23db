// The runtime's message box: caption and owner rules, seen through the
// unattended message file.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "runtime/event_loop.h"
#include "runtime/message_box.h"
#include "object/memory.h"

namespace {

// RUNTIME_MESSAGE_FILE names a per-process temporary file. Each message is then written there as a
// "caption: text" line, and shown() reads the file back.
struct MessageBoxTest : ::testing::Test {
    std::string file;
    void SetUp() override {
        rt::initGlobalLock();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        file = std::string(temp) + "startup_messages_" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(file.c_str());
        SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", file.c_str());
    }
    // The caption and every owner provider are reset to null, so a test's settings do not reach
    // the next test.
    void TearDown() override {
        SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
        DeleteFileA(file.c_str());
        rt::setMessageCaption(nullptr);
        rt::setModalDialogProvider(nullptr);
        rt::setFrontWindowProvider(nullptr);
        rt::setMdiFrameWindow(nullptr);
    }
    std::string shown() {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The caption is "Message" until setMessageCaption gives a title. Passing null brings "Message"
// back, both for RuntimeMsgBox and for showRuntimeMessage.
TEST_F(MessageBoxTest, CaptionIsMessageUnlessTheTitleIsGiven) {
    rt::Str text("Disk full");
    RuntimeMsgBox(text.get());
    rt::Str title("My App");
    rt::setMessageCaption(title.get());  // what start-up does in MDI mode
    RuntimeMsgBox(text.get());
    rt::setMessageCaption(nullptr);
    rt::showRuntimeMessage("again");
    EXPECT_EQ(shown(), "Message: Disk full\nMy App: Disk full\nMessage: again\n");
}

// The handles are static so that the captureless lambdas, which must convert to plain function
// pointers, can read them. They are made-up values compared only with messageOwner's result.
TEST_F(MessageBoxTest, OwnerIsTheModalDialogThenTheFrameThenTheFrontWindow) {
    static HWND dialog, front;
    dialog = reinterpret_cast<HWND>(0x100);
    front = reinterpret_cast<HWND>(0x300);
    HWND frame = reinterpret_cast<HWND>(0x200);
    rt::setModalDialogProvider([]() -> void* { return dialog; });
    rt::setFrontWindowProvider([]() -> void* { return front; });
    rt::setMdiFrameWindow(frame);
    const struct {
        bool dialogOpen, frameExists;
        HWND owner;
    } cases[] = {{true, true, dialog}, {false, true, frame}, {false, false, front}, {true, false, dialog}};
    for (const auto& c : cases) {
        // An open dialog wins whether or not a frame exists. Without a dialog the frame is chosen,
        // and without either the front window is chosen.
        dialog = c.dialogOpen ? reinterpret_cast<HWND>(0x100) : nullptr;
        rt::setMdiFrameWindow(c.frameExists ? frame : nullptr);
        EXPECT_EQ(rt::messageOwner(), c.owner);
    }
}

}  // namespace
