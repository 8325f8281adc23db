// Socket controls against peers on 127.0.0.1: connecting, listening and
// accepting, sending and receiving through the event loop, the events and
// the error codes.
#include <winsock2.h>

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

TEST_F(DeviceSocketTest, NilControlIsIgnored) {
    SocketConnect(nullptr);
    SocketWrite(nullptr, rt::Str("x").get());
    socketPoll(nullptr);
    EXPECT_EQ(socketRead(nullptr, 3), nullptr);
    EXPECT_EQ(socketLastErrorCode(nullptr, 0), 0);
    EXPECT_EQ(socketGetEvents(nullptr), 0);
}

}  // namespace
