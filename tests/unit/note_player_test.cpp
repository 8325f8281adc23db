// Note players: the channel bookkeeping and the MIDI messages, first against
// a recording output (there is no MIDI device here), then against the real
// multimedia calls, where every path must stay quiet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/note_player.h"
#include "library_fixture.h"
#include "object/builtin_layouts.h"
#include "object/class_registry.h"

#include "object/field_accessors.h"

namespace {

using rt::ObjRef;

// Records each MIDI output call as a line of text, so the test can compare the exact messages sent
// and count how often the device was opened.
struct Recorder {
    static inline std::vector<std::string> log;
    static inline int opens = 0;
    // Counts the opening and hands back a fixed non-null handle so players treat the device as
    // present.
    static MMRESULT WINAPI open(HMIDIOUT* h, UINT device) {
        ++opens;
        log.push_back("open " + std::to_string(device));
        *h = reinterpret_cast<HMIDIOUT>(0x5150);
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI message(HMIDIOUT, DWORD m) {
        char text[16];
        // Each message is logged as six hex digits; a note on for note 60 at velocity 100 on
        // channel 0 logs as 643C90.
        wsprintfA(text, "msg %06X", unsigned(m));
        log.push_back(text);
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI close(HMIDIOUT) {
        log.push_back("close");
        return MMSYSERR_NOERROR;
    }
};

// Reads a player's channel and its has-channel byte straight from the NotePlayer layout offsets.
struct NotePlayerTest : libtest::LibraryTest {
    static ObjectInstance* newPlayer() { return rt::newObject(rt::builtInClass("NotePlayer")); }
    static int channelOf(ObjectInstance* p) { return intFieldGetter(p, rt::layout::notePlayer::Channel); }
    static bool hasChannel(ObjectInstance* p) {
        return reinterpret_cast<uint8_t*>(p)[rt::layout::notePlayer::HasChannel] != 0;
    }
};

TEST_F(NotePlayerTest, ChannelsMessagesAndTheSharedDevice) {
    // setMidiOutput returns the routines it replaces, which are put back at the end of the test.
    rt::MidiOutput previous = rt::setMidiOutput({&Recorder::open, &Recorder::message, &Recorder::close});
    Recorder::log.clear();

    std::vector<ObjectInstance*> players;
    // Seventeen players share one device, opened by the first; the first sixteen get channels 0 to
    // 15 in creation order and the seventeenth gets none.
    for (int i = 0; i < 17; ++i) players.push_back(newPlayer());
    EXPECT_EQ(Recorder::opens, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(hasChannel(players[i])) << i;
        EXPECT_EQ(channelOf(players[i]), i);
    }
    ObjectInstance* seventeenth = players[16];
    EXPECT_FALSE(hasChannel(seventeenth));
    rt::unlockObject(players[3]);  // frees channel 3, but not for the seventeenth
    EXPECT_FALSE(hasChannel(seventeenth));

    Recorder::log.clear();
    struct Case {
        ObjectInstance* player;
        int note, velocity;
        const char* expected;  // nullptr: nothing sent
    } notes[] = {
        {players[0], 60, 100, "msg 643C90"},  // note on, channel 0
        {players[5], 61, 1, "msg 013D95"},    // channel 5
        {players[0], 60, 0, "msg 403C80"},    // velocity 0: note off with 64
        {seventeenth, 60, 100, nullptr},
    };
    // Under the MIDI standard, 643C90 is status 0x90 (note on, channel 0), note 0x3C = 60,
    // velocity 0x64 = 100; velocity 0 instead sends 0x80 (note off) with velocity 0x40 = 64, and a
    // player without a channel sends nothing.
    for (const Case& c : notes) {
        Recorder::log.clear();
        notePlayerPlayNote(c.player, c.note, c.velocity);
        if (c.expected) {
            ASSERT_EQ(Recorder::log.size(), 1u) << c.expected;
            EXPECT_EQ(Recorder::log[0], c.expected);
        } else {
            EXPECT_TRUE(Recorder::log.empty());
        }
    }

    Recorder::log.clear();
    // A new instrument sends a program change: status 0xC2 for channel 2 with program 0x13 = 19;
    // setting the same value again sends nothing.
    notePlayerInstrumentSetter(players[2], 0, 19);
    notePlayerInstrumentSetter(players[2], 0, 19);  // unchanged: no message
    notePlayerInstrumentSetter(seventeenth, 0, 7);  // stored, not sent
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"msg 0013C2"}));
    EXPECT_EQ(intFieldGetter(players[2], rt::layout::notePlayer::Instrument), 19);
    EXPECT_EQ(intFieldGetter(seventeenth, rt::layout::notePlayer::Instrument), 7);

    // The last player closes the device; the next one opens it again.
    Recorder::log.clear();
    // Player 3 was already released, so this releases the other sixteen; only the last release
    // closes the device.
    for (int i = 0; i < 17; ++i)
        if (i != 3) rt::unlockObject(players[i]);
    EXPECT_EQ(Recorder::log, (std::vector<std::string>{"close"}));
    EXPECT_EQ(rt::sharedMidiHandle(), nullptr);
    // A player created after the close opens the device again and gets channel 0 again.
    ObjectInstance* again = newPlayer();
    EXPECT_EQ(Recorder::opens, 2);
    EXPECT_EQ(channelOf(again), 0);
    rt::unlockObject(again);
    rt::setMidiOutput(previous);
}

// Uses the real multimedia calls; on a machine with no MIDI output, the players live without
// channels, and playing or changing instruments must neither fail nor send anything.
TEST_F(NotePlayerTest, WithoutAMidiDeviceEverythingIsQuiet) {
    ObjectInstance* a = newPlayer();
    ObjectInstance* b = newPlayer();
    // Both players count as live even when no device could be opened.
    EXPECT_EQ(rt::livePlayerCount(), 2);
    // With a real device the players would get channels, so the quiet-path checks do not apply.
    if (rt::sharedMidiHandle()) GTEST_SKIP() << "this machine has a MIDI output device";
    EXPECT_FALSE(hasChannel(a));
    notePlayerPlayNote(a, 60, 100);
    notePlayerPlayNote(a, 60, 0);
    notePlayerInstrumentSetter(b, 0, 40);
    // The instrument is stored even though no message can be sent.
    EXPECT_EQ(intFieldGetter(b, rt::layout::notePlayer::Instrument), 40);
    rt::unlockObject(a);
    rt::unlockObject(b);
    EXPECT_EQ(rt::livePlayerCount(), 0);
}

}  // namespace
