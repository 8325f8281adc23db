// Socket controls against peers on 127.0.0.1: connecting, listening and
// accepting, sending and receiving through the event loop, the events and
// the error codes.
#include <winsock2.h>
#define PSAPI_VERSION 2  // GetProcessMemoryInfo from kernel32
#include <psapi.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "device_test_support.h"
#include "io/socket_connection.h"
#include "io/socket_entry_points.h"
#include "object/builtin_layouts.h"

using namespace devtest;

namespace {

namespace L = rt::layout;

constexpr char kConnected[] = "Connected", kData[] = "DataAvailable", kError[] = "Error", kSent[] = "SendComplete";

// The test's side of a connection: blocking Windows Sockets with a time-out.
struct Peer {
    SOCKET s = INVALID_SOCKET;
    Peer() = default;
    explicit Peer(SOCKET h) : s(h) { limit(); }
    Peer(Peer&& o) noexcept : s(o.s) { o.s = INVALID_SOCKET; }
    ~Peer() { if (s != INVALID_SOCKET) closesocket(s); }
    void limit() {
        DWORD ms = 5000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    }
    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<u_short>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static Peer listener() {
        Peer p(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in a = loopback(0);
        bind(p.s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(p.s, 4);
        return p;
    }
    int port() const {
        sockaddr_in a{};
        int n = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    // Waits at most 5 s, so that a socket that never connects fails the test
    // instead of hanging it.
    Peer accept() const {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(s, &ready);
        timeval limit{5, 0};
        if (select(0, &ready, nullptr, nullptr, &limit) != 1) return Peer();
        return Peer(::accept(s, nullptr, nullptr));
    }
    bool connectTo(int port) {
        s = socket(AF_INET, SOCK_STREAM, 0);
        limit();
        sockaddr_in a = loopback(port);
        return ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    void send(const std::string& text) const { ::send(s, text.data(), static_cast<int>(text.size()), 0); }
    std::string receive(size_t n) const {
        std::string out;
        char buf[256];
        while (out.size() < n) {
            int got = recv(s, buf, sizeof buf, 0);
            if (got <= 0) break;
            out.append(buf, got);
        }
        return out;
    }
};

// A port on which nothing listens.
int closedPort() {
    Peer p = Peer::listener();
    return p.port();
}

struct DeviceSocketTest : ::testing::Test {
    static void SetUpTestSuite() {
        ensureRuntime();
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        cls = subclassWithHandlers("Socket", "TestSocket",
                                   {{"Connected", &recordEvent<kConnected>},
                                    {"DataAvailable", &recordEvent<kData>},
                                    {"Error", &recordEvent<kError>},
                                    {"SendComplete", &recordEvent<kSent>}});
    }
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: Wine cannot make the sockets' notification windows";
        seenEvents().clear();
        control = rt::newObject(cls);
    }
    void TearDown() override { rt::unlockObject(control); }

    void connectTo(int port) {
        setString(control, L::socket::Address, "127.0.0.1");
        setField<int32_t>(control, L::socket::Port, port);
        SocketConnect(control);
    }
    bool waitFor(const char* event, int times = 1) {
        return pumpUntil([&] { return count(event) >= times; });
    }
    int32_t lastError() { return socketLastErrorCode(control, 0); }

    static inline ClassRecord* cls = nullptr;
    ObjectInstance* control = nullptr;
};

std::string moduleFolder(HMODULE m) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(m, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.find_last_of('\\'));
}

// First in this file, so that the library is loaded here: copies planted in
// the program's folder and in the current one (another system library under
// its name, which a search by bare name looks at, the program's folder even
// before the system folder) are never taken.
TEST_F(DeviceSocketTest, LibraryComesFromTheSystemFolderNeverFromAPlant) {
    char system[MAX_PATH], temp[MAX_PATH], previous[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    GetTempPathA(MAX_PATH, temp);
    GetCurrentDirectoryA(MAX_PATH, previous);
    const bool loadedAlready = rt::sockets::socketFunctions() != nullptr;
    const std::string current = std::string(temp) + "planted_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(current.c_str(), nullptr);
    const std::string plants[] = {moduleFolder(GetModuleHandleA(nullptr)) + "\\" + rt::sockets::kLibraryName,
                                  current + "\\" + rt::sockets::kLibraryName};
    for (const std::string& plant : plants)
        ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(), plant.c_str(), FALSE)) << plant;
    // Wine prefers its own copy of a system library to one found elsewhere;
    // for this test it prefers the found one, as Windows does, so that a
    // search by bare name would really take a plant.
    HKEY overrides = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &overrides, nullptr);
    if (overrides) RegSetValueExA(overrides, "wsock32", 0, REG_SZ, reinterpret_cast<const BYTE*>("native,builtin"), 15);
    Peer server = Peer::listener();
    SetCurrentDirectoryA(current.c_str());
    connectTo(server.port());
    SetCurrentDirectoryA(previous);
    if (overrides) {
        RegDeleteValueA(overrides, "wsock32");
        RegCloseKey(overrides);
    }
    // The library is loaded (or not) by now: the plants go before anything can fail.
    for (const std::string& plant : plants) DeleteFileA(plant.c_str());
    RemoveDirectoryA(current.c_str());
    Peer peer = server.accept();
    EXPECT_TRUE(waitFor(kConnected));
    EXPECT_EQ(lastError(), 0);
    ASSERT_NE(rt::sockets::socketLibraryModule(), nullptr);
    EXPECT_EQ(lstrcmpiA(moduleFolder(rt::sockets::socketLibraryModule()).c_str(), system), 0)
        << moduleFolder(rt::sockets::socketLibraryModule());
    if (loadedAlready) GTEST_SKIP() << "an earlier test loaded the library: the plants were not tried";
}

TEST_F(DeviceSocketTest, ConnectsSendsAndReceivesThroughTheEventLoop) {
    Peer server = Peer::listener();
    connectTo(server.port());
    SocketWrite(control, rt::Str("hello").get());  // queued until connected
    Peer peer = server.accept();
    ASSERT_TRUE(waitFor(kConnected));
    ASSERT_TRUE(waitFor(kSent));
    EXPECT_EQ(peer.receive(5), "hello");

    peer.send("abcdef");
    ASSERT_TRUE(pumpUntil([&] { return rt::strLength(rt::Str::adopt(socketLookahead(control)).get()) == 6; }));
    EXPECT_EQ(count(kConnected), 1);
    EXPECT_GE(count(kData), 1);
    EXPECT_EQ(count(kError), 0);
    EXPECT_EQ(seenEvents().front(), "Connected");
    EXPECT_EQ(socketGetEvents(control), rt::kEventConnected | rt::kEventDataArrived | rt::kEventSendComplete);
    EXPECT_EQ(socketGetEvents(control), 0) << "the event word is cleared by reading it";

    struct Step { const char* what; int count; const char* expected; };
    const Step steps[] = {
        {"nothing taken by a zero count", 0, ""},
        {"front of the buffer", 2, "ab"},
        {"negative count", -1, ""},
        {"more than is left", 10, "cdef"},
        {"empty buffer", 3, ""},
    };
    EXPECT_EQ(take(socketLookahead(control)), "abcdef") << "lookahead leaves the text in place";
    for (const Step& s : steps) EXPECT_EQ(take(socketRead(control, s.count)), s.expected) << s.what;

    peer.send("xyz");
    ASSERT_TRUE(pumpUntil([&] { return rt::strLength(rt::Str::adopt(socketLookahead(control)).get()) == 3; }));
    EXPECT_EQ(take(SocketReadAll(control)), "xyz");
    EXPECT_EQ(take(SocketReadAll(control)), "");
    EXPECT_EQ(take(socketLocalAddressGetter(control, 0)), "127.0.0.1");
    EXPECT_EQ(lastError(), 0);
    EXPECT_EQ(socketPPPStatus(control, 0), 0);
}

TEST_F(DeviceSocketTest, PeerClosingIsErrorOneHundredTwoAndKeepsWhatItSent) {
    Peer server = Peer::listener();
    connectTo(server.port());
    {
        Peer peer = server.accept();
        ASSERT_TRUE(waitFor(kConnected));
        peer.send("bye");
    }
    ASSERT_TRUE(waitFor(kError));
    EXPECT_EQ(lastError(), rt::kSocketLost);
    EXPECT_EQ(take(SocketReadAll(control)), "bye");
    SocketWrite(control, rt::Str("into the void").get());  // no socket: nothing happens
    socketPoll(control);
    EXPECT_EQ(count(kError), 1);
}

TEST_F(DeviceSocketTest, RefusedConnectionIsErrorOneHundredOneAndNeverConnected) {
    connectTo(closedPort());
    ASSERT_TRUE(waitFor(kError));
    EXPECT_EQ(lastError(), rt::kSocketNoConnection);
    EXPECT_EQ(count(kConnected), 0);
    EXPECT_EQ(take(socketLocalAddressGetter(control, 0)), "") << "no socket is open";
}

TEST_F(DeviceSocketTest, CloseStartsAFreshConnection) {
    connectTo(closedPort());
    ASSERT_TRUE(waitFor(kError));
    socketClose(control);
    EXPECT_EQ(lastError(), 0);

    Peer server = Peer::listener();
    socketDirectConnect(control, rt::Str("localhost").get(), server.port());
    Peer peer = server.accept();
    ASSERT_TRUE(waitFor(kConnected));
    EXPECT_EQ(lastError(), 0);
}

TEST_F(DeviceSocketTest, ListenAcceptsOnePeerAndStopsListening) {
    const int port = closedPort();
    setField<int32_t>(control, L::socket::Port, port | 0x10000);  // only the low 16 bits count
    SocketListen(control);
    Peer peer;
    ASSERT_TRUE(peer.connectTo(port));
    ASSERT_TRUE(waitFor(kConnected));
    EXPECT_EQ(take(socketRemoteAddressGetter(control, 0)), "127.0.0.1");

    peer.send("ping");
    ASSERT_TRUE(waitFor(kData));
    EXPECT_EQ(take(SocketReadAll(control)), "ping");
    SocketWrite(control, rt::Str("pong").get());
    EXPECT_EQ(peer.receive(4), "pong");

    Peer second;
    EXPECT_FALSE(second.connectTo(port)) << "one listen serves one connection";
}

TEST_F(DeviceSocketTest, ListeningOnAPortInUseIsErrorOneHundredOne) {
    Peer busy = Peer::listener();
    setField<int32_t>(control, L::socket::Port, busy.port());
    SocketListen(control);
    EXPECT_EQ(lastError(), rt::kSocketNoConnection);
    ASSERT_TRUE(waitFor(kError));
}

// ---- a peer that sends more than the application reads ----

// Byte i of a flood: a hash of its position, so that a lost, doubled or
// reordered stretch of any length shows.
uint8_t floodByte(uint64_t i) {
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
    x ^= x >> 15;
    return static_cast<uint8_t>(x ^ static_cast<uint32_t>(i >> 32));
}

// Sends total bytes of the flood on its own thread, then closes the connection.
struct Flood {
    Peer peer;
    uint64_t total;
    std::atomic<uint64_t> sent{0};
    std::atomic<bool> done{false};
    std::thread thread;
    Flood(Peer p, uint64_t bytes) : peer(std::move(p)), total(bytes) {
        thread = std::thread([this] {
            std::string block(64 * 1024, '\0');
            while (sent < total) {
                size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), total - sent));
                for (size_t k = 0; k < n; ++k) block[k] = static_cast<char>(floodByte(sent + k));
                int put = ::send(peer.s, block.data(), static_cast<int>(n), 0);
                if (put <= 0) break;
                sent += static_cast<uint64_t>(put);
            }
            closesocket(peer.s);
            peer.s = INVALID_SOCKET;
            done = true;
        });
    }
    ~Flood() { thread.join(); }
};

// Private bytes of this process; Wine leaves PrivateUsage 0 and reports them
// as PagefileUsage.
int64_t privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX m{};
    m.cb = sizeof m;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) return 0;
    return static_cast<int64_t>(m.PrivateUsage ? m.PrivateUsage : m.PagefileUsage);
}

// One turn of the real event loop, without waiting for a message: a message
// of our own keeps the loop's wait from blocking when none is queued (posted
// always, they would pile up behind the notifications the turn takes instead).
void turn() {
    MSG queued;
    if (!PeekMessageA(&queued, nullptr, 0, 0, PM_NOREMOVE)) PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    rt::runLoopIteration();
    rt::clearQuitFlag();
}

struct SocketFloodTest : DeviceSocketTest {
    void TearDown() override {
        rt::setSocketReceiveCeiling(0);  // back to the default
        DeviceSocketTest::TearDown();
    }
    rt::SocketConnection* connection() {
        return *reinterpret_cast<rt::SocketConnection**>(reinterpret_cast<char*>(control) + L::socket::Connection);
    }
    // Takes everything the flood sends through socketRead in pieces of the
    // given size, checking every byte, until the peer's close is reported.
    // Returns the bytes taken; *peak is the most private bytes seen.
    uint64_t drain(uint64_t expected, int32_t piece, int64_t* peak) {
        uint64_t taken = 0;
        for (int idle = 0; idle < 20000; ++idle) {
            turn();
            for (;;) {
                rt::Str got = rt::Str::adopt(socketRead(control, piece));
                std::string_view bytes = got.view();
                if (bytes.empty()) break;
                for (size_t k = 0; k < bytes.size(); ++k)
                    if (static_cast<uint8_t>(bytes[k]) != floodByte(taken + k)) {
                        ADD_FAILURE() << "byte " << taken + k << " is wrong";
                        return taken + k;
                    }
                taken += bytes.size();
                idle = 0;
            }
            *peak = std::max(*peak, privateBytes());
            if (lastError() != 0 && connection()->receivedCount() == 0) break;
            if (idle > 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
        return taken;
    }
};

TEST_F(SocketFloodTest, FloodIsHeldAtTheCeilingUntilReadAndArrivesWholeAndInOrder) {
    constexpr uint64_t kFlood = 512ull * 1024 * 1024;
    constexpr size_t kCeiling = rt::ReceiveQueue::kDefaultCeiling;
    // Beyond the queue: 1 MB strings handed to the application, the
    // allocators' slack and the loop's own needs, far below the flood.
    constexpr int64_t kAllowance = 24ll * 1024 * 1024;
    Peer server = Peer::listener();
    connectTo(server.port());
    Peer peer = server.accept();
    ASSERT_TRUE(waitFor(kConnected));
    const int64_t before = privateBytes();
    Flood flood(std::move(peer), kFlood);

    // The application reads nothing: the queue fills to its ceiling and stops
    // there, the rest of the flood waits in the sender.
    ASSERT_TRUE(pumpUntil([&] { return connection()->receivedCount() >= kCeiling; }, 60000));
    for (int i = 0; i < 200; ++i) turn();
    EXPECT_EQ(connection()->receivedCount(), kCeiling);
    EXPECT_LT(flood.sent.load(), kFlood / 2) << "the sender was not held back";
    int64_t peak = privateBytes();
    EXPECT_LT(peak - before, int64_t(kCeiling) + kAllowance);

    // Then it reads everything: reading makes room, the loop takes more.
    uint64_t taken = drain(kFlood, 1024 * 1024, &peak);
    EXPECT_EQ(taken, kFlood);
    EXPECT_TRUE(flood.done.load());
    EXPECT_EQ(lastError(), rt::kSocketLost) << "the close is reported after the last byte";
    EXPECT_LT(peak - before, int64_t(kCeiling) + kAllowance) << "peak private bytes over the flood";
    std::printf("flood: %llu MB through a %zu MB queue, peak private bytes +%lld MB\n",
                static_cast<unsigned long long>(kFlood >> 20), kCeiling >> 20,
                static_cast<long long>((peak - before) >> 20));
}

TEST_F(SocketFloodTest, PeerThatClosesWhileTheQueueIsFullLosesNothing) {
    // A small queue, so that the system holds most of what the peer sent
    // when its close arrives.
    constexpr size_t kCeiling = 4096;
    constexpr uint64_t kSent = 25 * kCeiling;
    rt::setSocketReceiveCeiling(kCeiling);
    Peer server = Peer::listener();
    connectTo(server.port());
    Peer peer = server.accept();
    ASSERT_TRUE(waitFor(kConnected));
    Flood flood(std::move(peer), kSent);
    for (int i = 0; i < 5000 && !flood.done; ++i) turn();
    for (int i = 0; i < 100; ++i) turn();  // the close notification comes meanwhile
    EXPECT_LE(connection()->receivedCount(), kCeiling);
    EXPECT_EQ(count(kError), 0) << "reported lost while bytes were still to come";

    int64_t peak = 0;
    EXPECT_EQ(drain(kSent, 1000, &peak), kSent);
    EXPECT_EQ(lastError(), rt::kSocketLost);
    ASSERT_TRUE(waitFor(kError));
}

TEST_F(DeviceSocketTest, NilControlIsIgnored) {
    SocketConnect(nullptr);
    SocketWrite(nullptr, rt::Str("x").get());
    socketPoll(nullptr);
    EXPECT_EQ(socketRead(nullptr, 3), nullptr);
    EXPECT_EQ(socketLastErrorCode(nullptr, 0), 0);
    EXPECT_EQ(socketGetEvents(nullptr), 0);
}

}  // namespace
