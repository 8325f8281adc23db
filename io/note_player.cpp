/*
 * Keeps the process-wide MIDI state that all NotePlayer objects share: the output function table,
 * one device handle, a count of live players and a table of taken channels. A constructor opens
 * the handle when the count goes from 0 to 1, claims the lowest free channel and always bumps the
 * count. The destructor frees the channel and closes the handle when the count returns to 0. Note
 * and instrument messages go through send, which does nothing while no handle is open.
 */
#include "io/note_player.h"

#include "object/builtin_layouts.h"

namespace rt {
namespace {

namespace N = layout::notePlayer;

constexpr int kChannels = 16;

// Fits midiOutOpen to the shape of MidiOutput.open, passing no callback and no instance data.
MMRESULT WINAPI openDevice(HMIDIOUT* handle, UINT device) { return midiOutOpen(handle, device, 0, 0, CALLBACK_NULL); }

// The table is swapped only while the count is 0, so a handle is always closed through the same
// table that opened it.
MidiOutput output = windowsMidiOutput();
HMIDIOUT midiHandle = nullptr;
int32_t openCount = 0;
uint8_t channelTaken[kChannels] = {};

template <typename T>
T& field(ObjectInstance* o, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(o) + offset);
}

bool hasChannel(ObjectInstance* player) { return field<uint8_t>(player, N::HasChannel) != 0; }

void send(DWORD message) {
    if (midiHandle) output.shortMessage(midiHandle, message);
}

}  // namespace

MidiOutput windowsMidiOutput() { return MidiOutput{&openDevice, &midiOutShortMsg, &midiOutClose}; }

MidiOutput setMidiOutput(const MidiOutput& replacement) {
    MidiOutput previous = output;
    // Returns the table in use before the call, whether or not the swap took place.
    if (openCount == 0) output = replacement;
    return previous;
}

HMIDIOUT sharedMidiHandle() { return midiHandle; }
int32_t livePlayerCount() { return openCount; }

void notePlayerConstructor(ObjectInstance* player, ClassRecord*) {
    if (openCount == 0) {
        HMIDIOUT handle = nullptr;
        // If the open fails, the handle stays null and every player made before the count drops
        // back to 0 stays silent, because later constructors do not retry while players live.
        midiHandle = output.open(&handle, 0) == MMSYSERR_NOERROR ? handle : nullptr;
    }
    if (midiHandle) {
        // Takes the lowest free channel: with channels 0 and 2 taken, the player gets 1. When all
        // 16 are taken, nothing is written to the player.
        for (int i = 0; i < kChannels; ++i) {
            if (channelTaken[i]) continue;
            channelTaken[i] = 1;
            field<int32_t>(player, N::Channel) = i;
            field<uint8_t>(player, N::HasChannel) = 1;
            break;
        }
    }
    // The count goes up whether or not a channel or handle was obtained, so every destructor call
    // has a matching increment.
    ++openCount;
}

void notePlayerDestructor(ObjectInstance* player, ClassRecord*) {
    if (hasChannel(player)) {
        field<uint8_t>(player, N::HasChannel) = 0;
        int channel = field<int32_t>(player, N::Channel);
        // The range check keeps a bad stored channel from writing outside the table.
        if (channel >= 0 && channel < kChannels) channelTaken[channel] = 0;
    }
    // Testing for a count above 0 keeps an extra destructor call from driving the count below
    // zero.
    if (openCount > 0 && --openCount == 0 && midiHandle) {
        output.close(midiHandle);
        midiHandle = nullptr;
    }
}

}  // namespace rt

extern "C" {

void notePlayerPlayNote(ObjectInstance* player, int32_t note, int32_t velocity) {
    if (!player || !rt::hasChannel(player)) return;
    int channel = rt::field<int32_t>(player, rt::N::Channel);
    // A velocity of 0 sends note-off instead of note-on. For example, channel 3, note 60 and
    // velocity 100 give 0x93 | 0x3C << 8 | 0x64 << 16, which is 0x643C93.
    rt::send(velocity ? rt::noteOnMessage(channel, note, velocity) : rt::noteOffMessage(channel, note));
}

void notePlayerInstrumentSetter(ObjectInstance* player, int32_t, int32_t instrument) {
    if (!player) return;
    int32_t& stored = rt::field<int32_t>(player, rt::N::Instrument);
    // An unchanged instrument sends nothing. A new one is stored even without a channel, but a
    // program change goes out only when the player has one.
    if (stored == instrument) return;
    stored = instrument;
    if (rt::hasChannel(player)) rt::send(rt::programChangeMessage(rt::field<int32_t>(player, rt::N::Channel), instrument));
}

}  // extern "C"
