// Serial controls on a real COM port: the suite's script maps COM5 and COM6
// to the two ends of a socat pseudo-terminal pair and names them in
// RUNTIME_SERIAL_PAIR ("5,6"). Without it, the port tests skip.
#include <algorithm>
#include <cstdio>

#include "device_test_support.h"
#include "io/serial_device.h"
#include "io/serial_entry_points.h"
#include "object/builtin_layouts.h"
#include "object/field_accessors.h"

// Declared here so that the tests can read the string fields of a SerialPort object by their
// layout offsets.
extern "C" StringValue* stringGetter(void* object, int offset);

using namespace devtest;

namespace {

namespace L = rt::layout;

// Serves both as the handler name and as recordEvent's template argument, so count(kData) counts
// the DataAvailable events raised on the test object.
constexpr char kData[] = "DataAvailable";

struct PortPair {
    // These are the numbers as in "COM5". The Port field is zero-based, which is why the tests
    // store control - 1.
    int control = 0, peer = 0;  // COM numbers
};

constexpr char kNoPair[] =
    "RUNTIME_SERIAL_PAIR is not set: no COM port pair is mapped (scripts/test.sh maps one with socat)";

bool serialPair(PortPair* pair) {
    const char* spec = getenv("RUNTIME_SERIAL_PAIR");
    // True only when both numbers parse: "5,6" gives control 5 and peer 6.
    return spec && sscanf(spec, "%d,%d", &pair->control, &pair->peer) == 2;
}

// The far end, driven with the plain communication calls.
struct FarEnd {
    HANDLE h;
    explicit FarEnd(int com) {
        std::string name = "\\\\.\\COM" + std::to_string(com);
        // Opened without sharing. A failure leaves h as INVALID_HANDLE_VALUE, which the tests
        // assert against. An interval timeout of MAXDWORD with zero totals makes ReadFile return
        // at once with whatever is buffered.
        h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = MAXDWORD;
        SetCommTimeouts(h, &t);
    }
    ~FarEnd() { CloseHandle(h); }
    void write(const std::string& s) {
        DWORD n;
        WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
    }
    std::string read(size_t n) {
        std::string out;
        char buf[64];
        // Polls in reads of up to 64 bytes until n bytes have come or 5 seconds pass. It can
        // return more than n, and it returns less if the peer stops.
        for (DWORD start = GetTickCount(); out.size() < n && GetTickCount() - start < 5000;) {
            DWORD got = 0;
            if (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
            else Sleep(5);
        }
        return out;
    }
};

// A megabyte that repeats nowhere short: any lost, doubled or reordered
// piece shows.
constexpr size_t kBurst = 1 << 20;
// Printed with each burst result, so a failing run names the data it sent.
constexpr uint32_t kBurstSeed = 20261213;

std::string burstBytes() {
    std::string bytes(kBurst, '\0');
    uint32_t x = kBurstSeed;
    for (char& c : bytes) {
        // Linear congruential step, keeping the top byte of each state. The same seed always
        // yields the same megabyte, so the sent and received copies compare byte for byte.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

struct BurstWriter {
    // Shared with the writer thread. The test reads written only after joining that thread.
    HANDLE port;
    const std::string* bytes;
    size_t written = 0;
};

// Bursts of 8 KB a few milliseconds apart, so that many arrive while the
// application is busy.
DWORD WINAPI writeBurst(void* parameter) {
    auto* w = static_cast<BurstWriter*>(parameter);
    while (w->written < w->bytes->size()) {
        // Pieces of at most 8192 bytes, so the megabyte goes out as 128 full pieces when every
        // write takes all it is given.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(w->bytes->size() - w->written, 8192)), n = 0;
        // A failed or empty write ends the thread early, leaving written short of the size, which
        // the tests check.
        if (!WriteFile(w->port, w->bytes->data() + w->written, piece, &n, nullptr) || n == 0) break;
        w->written += n;
        Sleep(5);
    }
    return 0;
}

struct BurstReader {
    HANDLE port;
    size_t expected;
    std::string received;
};

// Reads until all arrived or nothing has come for ten seconds.
DWORD WINAPI readBurst(void* parameter) {
    auto* r = static_cast<BurstReader*>(parameter);
    std::vector<char> block(16384);
    // quietSince restarts at every arrival. The loop ends once expected bytes are in or after 10
    // seconds without any data.
    for (DWORD quietSince = GetTickCount(); r->received.size() < r->expected && GetTickCount() - quietSince < 10000;) {
        DWORD n = 0;
        if (ReadFile(r->port, block.data(), static_cast<DWORD>(block.size()), &n, nullptr) && n) {
            r->received.append(block.data(), n);
            quietSince = GetTickCount();
        } else {
            Sleep(1);
        }
    }
    return 0;
}

// Index of the first mismatch, or the shorter length when one string is a prefix of the other:
// "abc" against "abd" gives 2, and "ab" against "abc" also gives 2.
size_t firstDifference(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}

DWORD WINAPI postLate(void* threadId) {
    Sleep(3000);
    // Posts WM_NULL to the main thread after 3 seconds, so that a loop blocked waiting for
    // messages returns even if the serial data never wakes it.
    PostThreadMessageA(static_cast<DWORD>(reinterpret_cast<uintptr_t>(threadId)), WM_NULL, 0, 0);
    return 0;
}

struct DeviceSerialTest : ::testing::Test {
    static void SetUpTestSuite() {
        ensureRuntime();
        // The subclass is built once for the suite. Its DataAvailable handler records each event
        // it receives.
        cls = subclassWithHandlers("Serial", "TestSerial", {{"DataAvailable", &recordEvent<kData>}});
    }
    void SetUp() override {
        // Events are cleared for each test so that counts reflect only this test. A fresh object
        // is made here and unlocked in TearDown.
        seenEvents().clear();
        serial = rt::newObject(cls);
    }
    void TearDown() override { rt::unlockObject(serial); }
    void set(int32_t offset, int16_t value) { setField<int16_t>(serial, offset, value); }
    rt::SerialDevice* device() {
        // Reads the SerialDevice pointer that the object stores at L::serial::Device.
        return *reinterpret_cast<rt::SerialDevice**>(reinterpret_cast<char*>(serial) + L::serial::Device);
    }

    static inline ClassRecord* cls = nullptr;
    ObjectInstance* serial = nullptr;
};

TEST_F(DeviceSerialTest, PropertiesSelectSpeedDataBitsParityAndStopBits) {
    struct Case { int32_t value; uint32_t expected; };
    // Values outside the table fall back: a Baud of -1 gives 57600, and a Bits value of 7 or -1
    // gives 8.
    const Case baud[] = {{0, 300}, {6, 4800}, {8, 9600}, {12, 38400}, {13, 57600}, {-1, 57600}};
    for (const Case& c : baud) EXPECT_EQ(rt::serialBaudRate(c.value), c.expected) << "Baud " << c.value;
    const Case bits[] = {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {7, 8}, {-1, 8}};
    for (const Case& c : bits) EXPECT_EQ(rt::serialByteSize(c.value), c.expected) << "Bits " << c.value;
    // Parity 0 and the unknown 3 both mean no parity. Stop 0 and 5 both mean one stop bit.
    const Case parity[] = {{1, ODDPARITY}, {2, EVENPARITY}, {0, NOPARITY}, {3, NOPARITY}};
    for (const Case& c : parity) EXPECT_EQ(rt::serialParity(c.value), c.expected) << "Parity " << c.value;
    const Case stop[] = {{1, ONE5STOPBITS}, {2, TWOSTOPBITS}, {0, ONESTOPBIT}, {5, ONESTOPBIT}};
    for (const Case& c : stop) EXPECT_EQ(rt::serialStopBits(c.value), c.expected) << "Stop " << c.value;
}

TEST_F(DeviceSerialTest, PortNumberOrAttachedSerialPortNamesTheDevice) {
    set(L::serial::Port, 0);
    // The zero-based Port maps 0 to COM1 and 3 to COM4.
    EXPECT_EQ(device()->deviceName(), "COM1");
    set(L::serial::Port, 3);
    EXPECT_EQ(device()->deviceName(), "COM4");
    ObjectInstance* port = static_cast<ObjectInstance*>(getSerialPort(1));
    objSetter(serial, L::serial::SerialPort, port);
    rt::unlockObject(port);
    // Once a SerialPort object is attached, its name wins over the Port field: index 1 gives COM2
    // although Port still holds 3.
    EXPECT_EQ(device()->deviceName(), "COM2");
}

TEST_F(DeviceSerialTest, SerialPortsAreComOneToFour) {
    EXPECT_EQ(getSerialPortCount(), 4);
    // Only indices 0 to 3 exist. Both -1 and 4 give null.
    for (int i : {-1, 4}) EXPECT_EQ(getSerialPort(i), nullptr) << i;
    ObjectInstance* port = static_cast<ObjectInstance*>(getSerialPort(3));
    // The port at index 3 reports "COM4" for its name and for both driver names.
    for (int32_t offset : {L::serialPort::Name, L::serialPort::InputDriverName, L::serialPort::OutputDriverName})
        EXPECT_EQ(take(stringGetter(port, offset)), "COM4");
    EXPECT_EQ(intFieldGetter(port, L::serialPort::RatedSpeed), 115200);
    EXPECT_EQ(intFieldGetter(port, L::serialPort::MaximumSpeed), 115200);
    rt::unlockObject(port);
}

TEST_F(DeviceSerialTest, MissingPortFailsToOpenAndWritesNothing) {
    set(L::serial::Port, 40);  // COM41
    // A failed open returns 0. The following write sends nothing and a read gives "". A null
    // object also fails to open.
    EXPECT_EQ(serialOpen(serial), 0);
    serialWrite(serial, rt::Str("nowhere").get());
    EXPECT_EQ(take(serialReadAll(serial)), "");
    EXPECT_EQ(serialOpen(nullptr), 0);
}

TEST_F(DeviceSerialTest, WritesAndReadsBothWaysThroughThePort) {
    PortPair pair;
    if (!serialPair(&pair)) GTEST_SKIP() << kNoPair;
    set(L::serial::Port, static_cast<int16_t>(pair.control - 1));
    FarEnd peer(pair.peer);
    ASSERT_NE(peer.h, INVALID_HANDLE_VALUE);

    // No serialOpen comes first, so this write has to open the port itself.
    serialWrite(serial, rt::Str("hello").get());  // opens on demand
    EXPECT_EQ(peer.read(5), "hello");

    peer.write("abc");
    // Pumps the event loop until the loop's tick has delivered DataAvailable to the handler.
    ASSERT_TRUE(pumpUntil([&] { return count(kData) > 0; })) << "the loop's tick raises DataAvailable";
    // The lookahead shows the buffered bytes without taking them. read(2) then takes "ab", readAll
    // takes the rest, and a second readAll finds nothing.
    EXPECT_EQ(take(serialLookaheadGetter(serial, 0)), "abc");
    EXPECT_EQ(take(serialRead(serial, 2)), "ab");
    EXPECT_EQ(take(serialReadAll(serial)), "c");
    EXPECT_EQ(take(serialReadAll(serial)), "");

    peer.write("xyz");
    peer.read(0);
    // Ticks the device directly until all three bytes are buffered. The flush must then leave the
    // lookahead empty.
    ASSERT_TRUE(pumpUntil([&] { serialTick(serial); return device()->lookahead().size() == 3; }));
    serialFlush(serial);
    EXPECT_EQ(take(serialLookaheadGetter(serial, 0)), "");
    serialClose(serial);
    EXPECT_FALSE(device()->isOpen());
}

TEST_F(DeviceSerialTest, WaitingLoopWakesUpForReceivedBytes) {
    PortPair pair;
    if (!serialPair(&pair)) GTEST_SKIP() << kNoPair;
    set(L::serial::Port, static_cast<int16_t>(pair.control - 1));
    ASSERT_EQ(serialOpen(serial), 1);
    FarEnd peer(pair.peer);
    MSG m;
    // Empties this thread's message queue so that no old message wakes the loop early.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    // Should the loop never wake by itself, a message posted late unblocks it.
    const DWORD main = GetCurrentThreadId();
    // The main thread's id travels in the thread's pointer argument.
    HANDLE watchdog = CreateThread(nullptr, 0, &postLate, reinterpret_cast<void*>(static_cast<uintptr_t>(main)), 0, nullptr);
    // With a window open and no timers, the loop waits for messages.
    auto& hooks = rt::eventLoopHooks();
    auto saved = hooks.describedWindowCount;
    // With one window reported and no timers, an iteration blocks waiting for messages. The
    // original hook is restored after the loop.
    hooks.describedWindowCount = [] { return 1; };
    peer.write("q");
    DWORD start = GetTickCount();
    while (count(kData) == 0 && GetTickCount() - start < 2000) {
        rt::runLoopIteration();
        rt::clearQuitFlag();
    }
    hooks.describedWindowCount = saved;
    EXPECT_EQ(count(kData), 1);
    // Under 2 seconds means the received byte woke the loop, not the watchdog's message at 3
    // seconds.
    EXPECT_LT(GetTickCount() - start, 2000u);
    serialClose(serial);
    // Joins the watchdog and then removes its WM_NULL, so the message cannot reach later tests.
    WaitForSingleObject(watchdog, 5000);
    CloseHandle(watchdog);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
}

TEST_F(DeviceSerialTest, ResetAppliesTheSettingsToTheOpenPort) {
    PortPair pair;
    if (!serialPair(&pair)) GTEST_SKIP() << kNoPair;
    set(L::serial::Port, static_cast<int16_t>(pair.control - 1));
    ASSERT_EQ(serialOpen(serial), 1);
    struct Case { int16_t baud, bits, parity, stop; DWORD rate; BYTE stopBits; };
    // Baud indices 8, 13 and 4 must read back as 9600, 57600 and 2400. Stop 2 must read back as
    // two stop bits.
    const Case cases[] = {
        {8, 3, 0, 0, 9600, ONESTOPBIT},
        {13, 2, 2, 2, 57600, TWOSTOPBITS},
        {4, 7, 1, 0, 2400, ONESTOPBIT},
    };
    for (const Case& c : cases) {
        set(L::serial::Baud, c.baud);
        set(L::serial::Bits, c.bits);
        set(L::serial::Parity, c.parity);
        set(L::serial::Stop, c.stop);
        // Applies the current fields to the port that is already open. GetCommState then reads the
        // applied state back from its handle.
        serialReset(serial);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        ASSERT_TRUE(GetCommState(device()->handle(), &dcb));
        // A pseudo-terminal keeps the speed and stop bits but not the data
        // size or parity; their mapping is checked above.
        EXPECT_EQ(dcb.BaudRate, c.rate) << "Baud " << c.baud;
        EXPECT_EQ(dcb.StopBits, c.stopBits) << "Stop " << c.stop;
    }
}

}  // namespace

namespace {

TEST_F(DeviceSerialTest, MegabyteSentWhileTheApplicationIsBusyArrivesWholeAndInOrder) {
    PortPair pair;
    if (!serialPair(&pair)) GTEST_SKIP() << kNoPair;
    set(L::serial::Port, static_cast<int16_t>(pair.control - 1));
    set(L::serial::Baud, 12);  // 38400
    ASSERT_EQ(serialOpen(serial), 1);
    FarEnd peer(pair.peer);
    ASSERT_NE(peer.h, INVALID_HANDLE_VALUE);
    const std::string bytes = burstBytes();
    BurstWriter writer{peer.h, &bytes};
    HANDLE thread = CreateThread(nullptr, 0, &writeBurst, &writer, 0, nullptr);
    // The application's code keeps the loop from turning for a while at a
    // time; between such spells the loop's ticks collect what came.
    int busySpells = 0;
    // Each call sleeps 50 ms, standing for busy application code. Between calls, the pumped loop's
    // ticks move arrived bytes into the lookahead. The whole run is allowed up to 120 seconds.
    const bool whole = pumpUntil(
        [&] {
            Sleep(50);
            ++busySpells;
            return device()->lookahead().size() >= bytes.size();
        },
        120000);
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    // The test never reads, so everything that arrived is still in the lookahead.
    const std::string& got = device()->lookahead();
    std::printf("serial burst in: %zu of %zu bytes (seed %u) arrived while the application was busy %d times for "
                "50 ms; first difference at %zu\n",
                got.size(), bytes.size(), kBurstSeed, busySpells, firstDifference(got, bytes));
    EXPECT_TRUE(whole);
    EXPECT_EQ(writer.written, bytes.size());
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes) << "first difference at byte " << firstDifference(got, bytes);
    EXPECT_GE(count(kData), 1);
    serialClose(serial);
}

TEST_F(DeviceSerialTest, SenderIsHeldAtTheReceiveCeilingUntilTheApplicationReads) {
    PortPair pair;
    if (!serialPair(&pair)) GTEST_SKIP() << kNoPair;
    // A small ceiling, so that the megabyte is many times what the port keeps.
    constexpr size_t kCeiling = 64 * 1024;
    // The ceiling in force when the port opens is the one the port keeps. Resetting it to 0
    // afterwards leaves this port at 64 KB.
    rt::setSerialReceiveCeiling(kCeiling);
    set(L::serial::Port, static_cast<int16_t>(pair.control - 1));
    set(L::serial::Baud, 12);  // 38400
    ASSERT_EQ(serialOpen(serial), 1);
    rt::setSerialReceiveCeiling(0);  // the open port keeps its ceiling
    FarEnd peer(pair.peer);
    ASSERT_NE(peer.h, INVALID_HANDLE_VALUE);
    const std::string bytes = burstBytes();
    BurstWriter writer{peer.h, &bytes};
    HANDLE thread = CreateThread(nullptr, 0, &writeBurst, &writer, 0, nullptr);

    // The application reads nothing: the text fills to the ceiling and stops.
    ASSERT_TRUE(pumpUntil([&] { return device()->receivedCount() >= kCeiling; }, 60000));
    int turns = 0;
    // After the buffer reaches the ceiling, 100 more loop turns show that it does not grow past
    // it.
    pumpUntil([&] { return ++turns == 100; });
    EXPECT_EQ(device()->receivedCount(), kCeiling);
    // A writer that has not finished its megabyte shows the sender was held back rather than its
    // bytes dropped.
    EXPECT_LT(writer.written, bytes.size()) << "the writer was not held back";

    // Then it reads in small pieces; every byte comes, in order.
    std::string got;
    pumpUntil(
        [&] {
            // Each turn reads pieces of up to 5000 bytes until none are left, then lets the loop
            // collect more.
            for (std::string piece; !(piece = take(serialRead(serial, 5000))).empty();) got += piece;
            return got.size() >= bytes.size();
        },
        60000);
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    std::printf("serial flood: %zu of %zu bytes through a %zu byte ceiling; first difference at %zu\n", got.size(),
                bytes.size(), kCeiling, firstDifference(got, bytes));
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes) << "first difference at byte " << firstDifference(got, bytes);
    serialClose(serial);
}

TEST_F(DeviceSerialTest, MegabyteWrittenByTheApplicationArrivesWholeAndInOrder) {
    PortPair pair;
    if (!serialPair(&pair)) GTEST_SKIP() << kNoPair;
    set(L::serial::Port, static_cast<int16_t>(pair.control - 1));
    set(L::serial::Baud, 12);  // 38400
    FarEnd peer(pair.peer);
    ASSERT_NE(peer.h, INVALID_HANDLE_VALUE);
    const std::string bytes = burstBytes();
    BurstReader reader{peer.h, bytes.size()};
    HANDLE thread = CreateThread(nullptr, 0, &readBurst, &reader, 0, nullptr);
    // One call hands over the whole megabyte while the reader thread drains the far end.
    serialWrite(serial, rt::Str(bytes).get());  // opens on demand
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    std::printf("serial burst out: %zu of %zu bytes (seed %u) arrived; first difference at %zu\n",
                reader.received.size(), bytes.size(), kBurstSeed, firstDifference(reader.received, bytes));
    EXPECT_EQ(reader.received.size(), bytes.size());
    EXPECT_TRUE(reader.received == bytes) << "first difference at byte " << firstDifference(reader.received, bytes);
    serialClose(serial);
}

TEST_F(DeviceSerialTest, WriteToAPeerThatTakesNothingGivesUpInsteadOfBlocking) {
    PortPair pair;
    if (!serialPair(&pair)) GTEST_SKIP() << kNoPair;
    set(L::serial::Port, static_cast<int16_t>(pair.control - 1));
    // The Baud field is left at 0, which maps to 300 baud.
    ASSERT_EQ(serialOpen(serial), 1);  // at 300 baud: pieces of 27 bytes, each given 3 seconds at most
    // Nobody reads the far end: once the buffers on the way are full, the
    // port takes nothing more and the write returns with what it wrote.
    const std::string bytes = burstBytes();
    // Returns the number of bytes the port took before the write gave up.
    size_t written = device()->write(bytes);
    std::printf("serial write to a stalled peer: %zu of %zu bytes taken before giving up\n", written, bytes.size());
    EXPECT_LT(written, bytes.size());
    serialClose(serial);
    // Drain what is left on the way, so that later tests start clean.
    FarEnd peer(pair.peer);
    BurstReader drain{peer.h, written};
    readBurst(&drain);
    // Whatever reached the far end must be an unbroken leading part of the sent data.
    EXPECT_EQ(drain.received, bytes.substr(0, drain.received.size()));
}

}  // namespace
