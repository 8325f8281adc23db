// Damaged window descriptions: 10,000 seeded mutations of a packed
// description (window properties, a control array, a canvas, a binding) given
// to RuntimeCreateWindow. Each either builds a window (closed again) or is
// refused with a message that names the description damaged; never a crash
// or a hang. WINDOW_MUTATION_SEED replays a run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "ui/window_instantiation.h"
#include "window_test_support.h"
#include "../campaign_seed.h"

using namespace wintest;

namespace {

extern "C" void RuntimeCloseWindow(ObjectInstance* window);

std::vector<uint8_t> soundDescription() {
    DescriptionWriter w;
    w.integer(4).integer(kWindowClass);
    w.string("Title").string("Mutations").string("Width").string("300").string("Height").string("200");
    w.string("Frame").string("0");
    w.integer(5);
    for (int i = 0; i < 3; ++i)
        w.integer(kRectControlClass).pairs({{"Name", "Cell"}, {"Index", std::to_string(i)}, {"Left", std::to_string(10 * i)},
                                            {"Top", "5"}, {"Width", "20"}, {"Height", "20"}, {"LockRight", "True"}});
    w.integer(kCanvasClass).pairs({{"Name", "Paper"}, {"Left", "50"}, {"Top", "50"}, {"Width", "80"}, {"Height", "60"}});
    w.integer(kBinderClass).pairs({{"Name", "Binder"}});
    w.integer(1);
    w.integer(0).string("").integer(3).string("").integer(kBinderClass).string("value").string("enabled");
    return w.bytes();
}

struct WindowMutationTest : WindowTest {};

TEST_F(WindowMutationTest, DamagedWindowDescriptionsAreRefusedWithAMessage) {
    const uint32_t seed = testseed::campaignSeed("WINDOW_MUTATION_SEED", "window description mutation");
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return rng() % n; };

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string messages = std::string(temp) + "window_mutation_messages_" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(messages.c_str());
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", messages.c_str());

    const std::vector<uint8_t> sound = soundDescription();
    rt::WindowPane* before = rt::firstWindow();
    {
        ObjectInstance* slot = nullptr;
        ObjectInstance* window = RuntimeCreateWindow(sound.data(), &slot);
        ASSERT_TRUE(window) << "the sound description";
        RuntimeCloseWindow(window);
        rt::unlockObject(window);
    }
    {
        // A control class where the window class belongs: the window object
        // would be built with the wrong layout, so the description is refused.
        std::vector<uint8_t> controlAsWindow = sound;
        controlAsWindow[5] = kRectControlClass;
        ObjectInstance* slot = nullptr;
        EXPECT_EQ(RuntimeCreateWindow(controlAsWindow.data(), &slot), nullptr);
        EXPECT_EQ(rt::firstWindow(), before);
    }
    const int kMutations = 10000;
    int built = 0, refused = 0;
    for (int i = 0; i < kMutations; ++i) {
        std::vector<uint8_t> bytes = sound;
        for (uint32_t n = 1 + pick(pick(4) ? 3 : 16); n > 0 && bytes.size() > 4; --n) {
            switch (pick(6)) {
            case 0:  // cut short, the length word telling the truth
                bytes.resize(4 + pick(uint32_t(bytes.size() - 4)));
                break;
            case 1:  // a packed integer made large, negative or endless
                bytes[4 + pick(uint32_t(bytes.size() - 4))] = uint8_t(0x80 | rng());
                break;
            default:
                bytes[4 + pick(uint32_t(bytes.size() - 4))] = uint8_t(rng());
            }
        }
        uint32_t length = uint32_t(bytes.size() - 4);
        // A length word may claim less than the bytes hold (more would send
        // any reader past the description: where it lies decides that).
        if (pick(20) == 0) length = pick(length + 1);
        for (int k = 0; k < 4; ++k) bytes[k] = uint8_t(length >> (8 * k));
        bytes.resize(bytes.size() + 8, 0);  // what follows is not the description's
        ObjectInstance* slot = nullptr;
        ObjectInstance* window = RuntimeCreateWindow(bytes.data(), &slot);
        if (window) {
            ++built;
            RuntimeCloseWindow(window);
            rt::unlockObject(window);
            if (rt::firstWindow() != before) {
                std::string hex;
                for (uint8_t c : bytes) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
                ADD_FAILURE() << "mutation " << i << " built a window that did not close: " << hex;
                break;
            }
        } else {
            ++refused;
            EXPECT_EQ(rt::firstWindow(), before) << "mutation " << i << " left a window behind";
        }
    }
    SetEnvironmentVariableA("RUNTIME_MESSAGE_FILE", nullptr);
    std::ifstream in(messages);
    std::stringstream text;
    text << in.rdbuf();
    int lines = 0, damaged = 0;
    for (std::string line; std::getline(text, line);) {
        ++lines;
        damaged += line.find("damaged") != std::string::npos;
    }
    in.close();
    DeleteFileA(messages.c_str());
    EXPECT_EQ(damaged, refused + 1) << lines << " messages";
    std::printf("%d mutated window descriptions: %d built, %d refused with a message\n", kMutations, built, refused);
}

}  // namespace
