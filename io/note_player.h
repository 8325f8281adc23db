// NotePlayer objects: single MIDI notes on MIDI output device 0. All players
// share one open output handle; each owns one of the 16 channels while it
// lives (a player made while all 16 are taken stays silent for its whole life).
// The handle is opened with the first live player and closed with the last.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "object/object.h"

namespace rt {

// The MIDI output the players talk to; winmm's by default.
struct MidiOutput {
    MMRESULT(WINAPI* open)(HMIDIOUT* handle, UINT device) = nullptr;
    MMRESULT(WINAPI* shortMessage)(HMIDIOUT handle, DWORD message) = nullptr;
    MMRESULT(WINAPI* close)(HMIDIOUT handle) = nullptr;
};
MidiOutput windowsMidiOutput();
// Replaces the output (only while no player lives); answers the previous one.
MidiOutput setMidiOutput(const MidiOutput& output);

// Process-wide state, for inspection.
HMIDIOUT sharedMidiHandle();
int32_t livePlayerCount();

// The short messages the players send: status | data1 << 8 | data2 << 16.
constexpr DWORD noteOnMessage(int channel, int note, int velocity) {
    return DWORD(0x90 + channel) | (DWORD(note & 0xFF) << 8) | (DWORD(velocity & 0xFF) << 16);
}
constexpr DWORD noteOffMessage(int channel, int note) {
    return DWORD(0x80 + channel) | (DWORD(note & 0xFF) << 8) | (DWORD(0x40) << 16);
}
constexpr DWORD programChangeMessage(int channel, int program) {
    return DWORD(0xC0 + channel) | (DWORD(program & 0xFF) << 8);
}

// Class constructor and destructor of "NotePlayer".
void notePlayerConstructor(ObjectInstance* player, ClassRecord* cls);
void notePlayerDestructor(ObjectInstance* player, ClassRecord* cls);

}  // namespace rt

extern "C" {
void notePlayerPlayNote(ObjectInstance* player, int32_t note, int32_t velocity);
void notePlayerInstrumentSetter(ObjectInstance* player, int32_t param, int32_t instrument);
}
