// The peer channel against a real broker. The other side is a plain client of the broker that speaks the channel's
// wire by hand, as docs/peer-channel.md writes it down, so it can also try what a well-behaved channel never sends.

#include "tessil/api/peer.h"
#include "tests/support/Broker.h"
#include "tests/support/EngineTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Owns copies of both, so it stays valid after the callback has returned and released its stream.
struct Arrival {
    std::string peerName;
    std::string bytes;
};
using Published = test::BrokerClient::Message;

/// What the channel delivered, which must all come on the main thread.
struct Delivered {
    std::vector<Arrival> messages;
    std::vector<uint32_t> statuses;
    std::thread::id mainThread;
    int offThread = 0;
};
// Global because the callbacks get no pointer of the caller's through which they could reach a
// fixture.
Delivered g_delivered;

void OnMessage(const char* peerName, TessilHandle stream) {
    // Adds 1 for a call on the wrong thread. The fixture's destructor checks the sum.
    g_delivered.offThread += std::this_thread::get_id() != g_delivered.mainThread;
    // Sized from the stream instead of by a terminator, so zero bytes in a message survive.
    std::string bytes(static_cast<size_t>(AIO_Stream_GetSize(stream)), '\0');
    AIO_Stream_ReadBytes(stream, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    // The callback owns the reference it is handed. Without this the live object count would not
    // return to 0.
    Object_UnRef(stream);
    g_delivered.messages.push_back({peerName, bytes});
}

void OnStatus(uint32_t /*eventId*/, uint32_t status) {
    g_delivered.offThread += std::this_thread::get_id() != g_delivered.mainThread;
    g_delivered.statuses.push_back(status);
}

/// A loopback port whose connections wait for good, as they do at a host that drops packets: its listener has one
/// place in its queue, which is taken, and it never accepts, so the system drops every later SYN.
class Blackhole {
public:
    // The order matters. The listener needs its address before it can listen, and must listen
    // before the filler can connect. The kernel completes the filler's handshake without an
    // accept, and that takes the only place. The chain stops at the first call that fails.
    explicit Blackhole(int port) {
        const sockaddr_in address = Loopback(port);
        // The broker has just left this port, and its old connections may linger there. Without
        // the option, bind could refuse the address.
        const int reuse = 1;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
            ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::connect(m_filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "no blackhole on port " << port;
    }
    // A copy would close the same two descriptors a second time.
    Blackhole(const Blackhole&) = delete;
    Blackhole& operator=(const Blackhole&) = delete;
    // Gives the port back, which the broker needs before it can start again.
    ~Blackhole() {
        ::close(m_filler);
        ::close(m_listener);
    }

private:
    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    int m_listener = -1;
    int m_filler = -1;
};

// Linux lists each thread of the process, the main one included, as an entry in this directory.
size_t ThreadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

class PeerChannel : public test::EngineTest {
protected:
    // The record outlives a single test, so each one starts by clearing it. The thread that builds
    // the fixture also runs the test and its frames, and so counts as the main one.
    PeerChannel() {
        g_delivered = {};
        g_delivered.mainThread = std::this_thread::get_id();
    }
    ~PeerChannel() override {
        // Comes before the checks, so that the shutdown's own callbacks and log lines are covered
        // too. The broker is a member and thus still runs until this body has ended.
        TessilEnvironment_Shutdown(1);
        EXPECT_EQ(g_delivered.offThread, 0) << "a callback came off the main thread";
        for (const auto& [user, password] : broker.passwords())
            EXPECT_FALSE(Logged(password)) << "the password of " << user << " was logged";
    }

    // Null arguments go through unchanged, since some tests start without a user or a password. A
    // result of 0 means only that the start was accepted; whether the login worked comes later as
    // a status, 1 for connected and 2 for not connected.
    int32_t Start(const char* user, const char* password) {
        return ANet_CloudStation_Start(user, password, "127.0.0.1", static_cast<uint32_t>(broker.port()), OnMessage,
                                       OnStatus);
    }
    int32_t StartAs(const std::string& user) { return Start(user.c_str(), broker.password(user).c_str()); }

    // Returns what the channel answers: 0 for a message it took, -1 for one it dropped. The stream
    // is handed over without a rewind after the write, and the whole content is still expected to
    // arrive.
    static int32_t Send(const char* peer, std::string_view bytes) {
        TessilHandle stream = AIO_Stream_New(0);
        AIO_Stream_WriteBytes(stream, reinterpret_cast<const uint8_t*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()));
        const int32_t sent = ANet_CloudStation_SendP2PBinaryData(peer, stream);
        // The channel has taken its copy.
        Object_UnRef(stream);
        return sent;
    }

    /// Runs frames for a while of real time, for what must not happen.
    void FramesFor(std::chrono::milliseconds time) {
        // A steady clock, so that setting the system time can't stretch or cut the wait.
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Counts everything since the record was last cleared, not just what is new. A test that has
    // seen one status waits for 2 to get the next. More may have come by then, so tests compare
    // the whole list afterwards.
    [[nodiscard]] bool WaitForStatuses(size_t count) {
        return FramesUntil([&] { return g_delivered.statuses.size() >= count; });
    }
    [[nodiscard]] bool WaitForMessages(size_t count) {
        return FramesUntil([&] { return g_delivered.messages.size() >= count; });
    }

    // Only these two can log in. Other names in the tests, such as mallory, are strangers to the
    // broker.
    test::Broker broker{{"alice", "bob"}};
};

TEST_F(PeerChannel, CarriesBytesBothWaysUnderNamesThatTheBrokerVouchesFor) {
    test::BrokerClient bob(broker, "bob", "bob-1");
    EXPECT_EQ(StartAs("alice"), 0);
    // A send right after the start waits for the login, and the stream's bytes are copied at once.
    const std::string binary("\x01\x00\x00\xff tail", 8);
    EXPECT_EQ(Send("bob", binary), 0);
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_THAT(g_delivered.statuses, ElementsAre(1));
    ASSERT_TRUE(FramesUntil([&] { return !bob.Received().empty(); }));
    const Published sent = bob.Received().front();
    // A topic names the receiver, then the sender, then the sender's client id. The channel adds a
    // hexadecimal suffix to the user's name to make its own client id.
    EXPECT_THAT(sent.topic, testing::MatchesRegex("corvanta/peer/bob/alice/alice-[0-9a-f]+"));
    EXPECT_EQ(sent.bytes, binary);

    bob.Publish("corvanta/peer/alice/bob/bob-1", "answer");
    ASSERT_TRUE(WaitForMessages(1));
    // The reported name joins the last two parts of the topic, so an answer to bob/bob-1 can be
    // told from one to another client of his.
    EXPECT_EQ(g_delivered.messages[0].peerName, "bob@bob-1");
    EXPECT_EQ(g_delivered.messages[0].bytes, "answer");
    EXPECT_EQ(Object_GetLiveCount(), 0) << "the callee released the delivered stream";
}

TEST_F(PeerChannel, NobodyCanSendUnderAnotherNameOrReadAnotherInbox) {
    test::BrokerClient bob(broker, "bob", "bob-1");
    ASSERT_EQ(StartAs("alice"), 0);
    ASSERT_TRUE(WaitForStatuses(1));
    // Another user's id, another client's id, and a subscription to alice's inbox by bob: the broker lets none through.
    bob.Publish("corvanta/peer/alice/carol/carol-1", "forged user");
    bob.Publish("corvanta/peer/alice/bob/bob-2", "forged client");
    bob.Publish("corvanta/peer/alice/bob/bob-1", "genuine");
    ASSERT_TRUE(WaitForMessages(1));
    // The forged messages were published before the genuine one. The extra time catches any that
    // would come late.
    FramesFor(std::chrono::milliseconds(300));
    ASSERT_EQ(g_delivered.messages.size(), 1);
    EXPECT_EQ(g_delivered.messages[0].bytes, "genuine");

    test::BrokerClient eavesdropper(broker, "bob", "bob-3", "corvanta/peer/alice/#");
    // A message to oneself also goes through the broker. Its arrival below proves that it was
    // published while the eavesdropper was listening, so his empty list means something.
    EXPECT_EQ(Send("alice", "to herself"), 0);
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_THAT(g_delivered.messages[1].peerName, testing::StartsWith("alice@alice-"));
    FramesFor(std::chrono::milliseconds(200));
    EXPECT_THAT(eavesdropper.Received(), IsEmpty());
}

TEST_F(PeerChannel, AStartThatCannotLogInReportsNotConnectedOnce) {
    // Kept in a variable because the cases hold bare pointers into it.
    const std::string alicePassword = broker.password("alice");
    const auto port = static_cast<uint32_t>(broker.port());
    // A null pointer stands for an argument that is left out, which differs from an empty text.
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        const char* host;
        uint32_t port;
    };
    // The port past the highest has the broker's real port in its low 16 bits: with 1883 it would
    // be 67419, which cut to 16 bits is 1883 again. A channel that cut it short would log in and
    // fail the case.
    const Case cases[] = {
        {"a wrong password", "alice", "wrong", "127.0.0.1", port},
        {"a user that the broker lacks", "mallory", "secret", "127.0.0.1", port},
        {"no password", "alice", nullptr, "127.0.0.1", port},
        {"no user", nullptr, "secret", "127.0.0.1", port},
        {"no host", "alice", alicePassword.c_str(), nullptr, port},
        {"an id that cannot name a peer", "al/ice", alicePassword.c_str(), "127.0.0.1", port},
        {"an id with a wildcard", "alice#", alicePassword.c_str(), "127.0.0.1", port},
        {"a port past the highest", "alice", alicePassword.c_str(), "127.0.0.1", port + 65536},
        {"a negative port", "alice", alicePassword.c_str(), "127.0.0.1", static_cast<uint32_t>(-1)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Each start replaces the one before, so the list must hold only what this case reports.
        g_delivered.statuses.clear();
        // The result is not compared here, since the cases are about the status that follows.
        ANet_CloudStation_Start(test.user, test.password, test.host, test.port, OnMessage, OnStatus);
        ASSERT_TRUE(WaitForStatuses(1));
        // The channel goes on trying, but says so only once.
        FramesFor(std::chrono::milliseconds(1500));
        EXPECT_THAT(g_delivered.statuses, ElementsAre(2));
        EXPECT_FALSE(Logged("secret"));
    }
}

TEST_F(PeerChannel, ALostBrokerIsReportedOnceAndTheChannelComesBackByItself) {
    test::BrokerClient bob(broker, "bob", "bob-1");
    ASSERT_EQ(StartAs("alice"), 0);
    ASSERT_TRUE(WaitForStatuses(1));
    broker.Stop();
    ASSERT_TRUE(WaitForStatuses(2));
    // Long enough for further failed tries, none of which may add a second 2.
    FramesFor(std::chrono::milliseconds(2500));
    EXPECT_THAT(g_delivered.statuses, ElementsAre(1, 2));

    broker.Start();
    ASSERT_TRUE(WaitForStatuses(3));
    EXPECT_THAT(g_delivered.statuses, ElementsAre(1, 2, 1));
    // A new client, since the first one's connection went down with the broker.
    test::BrokerClient bobAgain(broker, "bob", "bob-2");
    bobAgain.Publish("corvanta/peer/alice/bob/bob-2", "after the restart");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(g_delivered.messages[0].bytes, "after the restart");
}

TEST_F(PeerChannel, NoCallbackComesAfterAShutdownAndAStartAfterAResumeConnects) {
    test::BrokerClient bob(broker, "bob", "bob-1");
    ASSERT_EQ(StartAs("alice"), 0);
    ASSERT_TRUE(WaitForStatuses(1));
    bob.Publish("corvanta/peer/alice/bob/bob-1", "in flight");
    // No frame runs between the publish and the shutdown, so the message may be anywhere on its
    // way. It must not surface in the frames that follow.
    TessilEnvironment_Shutdown(1);
    bob.Publish("corvanta/peer/alice/bob/bob-1", "after the shutdown");
    FramesFor(std::chrono::milliseconds(300));
    EXPECT_THAT(g_delivered.messages, IsEmpty());
    EXPECT_THAT(g_delivered.statuses, ElementsAre(1));
    // Streams can still be made and filled after the shutdown; it is the channel that turns the
    // message down.
    EXPECT_EQ(Send("bob", "closed"), -1);

    TessilEnvironment_Initialize("tests", "", "", "", "", 1);
    ASSERT_EQ(StartAs("alice"), 0);
    // The status from before the shutdown is still in the list, so the new login is the second.
    ASSERT_TRUE(WaitForStatuses(2));
    bob.Publish("corvanta/peer/alice/bob/bob-1", "resumed");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(g_delivered.messages[0].bytes, "resumed");
}

TEST_F(PeerChannel, ABrokerThatComesUpAfterTheStartIsReachedWithoutANewStart) {
    broker.Stop();
    // Accepted although nobody listens on the port, because the connection is made later.
    ASSERT_EQ(StartAs("alice"), 0);
    ASSERT_TRUE(WaitForStatuses(1));
    broker.Start();
    ASSERT_TRUE(WaitForStatuses(2));
    EXPECT_THAT(g_delivered.statuses, ElementsAre(2, 1));
}

TEST_F(PeerChannel, AConnectionThatWaitsForAnUnreachableBrokerEndsWithoutKeepingAnybodyWaiting) {
    // Both ways to end a connection are tried while it hangs in a connect.
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced by a new start" : "closed by a shutdown");
        size_t waiting = 0;
        g_delivered.statuses.clear();
        ASSERT_EQ(StartAs("alice"), 0);
        ASSERT_TRUE(WaitForStatuses(1));
        // The broker goes, and the channel's next try to reach it waits.
        broker.Stop();
        {
            // Takes over the port that the broker has just left, so the channel's next try finds a
            // listener but gets no answer.
            const Blackhole blackhole(broker.port());
            ASSERT_TRUE(WaitForStatuses(2));
            // Gives the channel time to begin a try that hangs. A try made before the port was
            // taken would have been refused at once.
            FramesFor(std::chrono::milliseconds(3000));
            EXPECT_THAT(g_delivered.statuses, ElementsAre(1, 2));
            // Counted with the connection's thread running; a sanitizer may add threads of its own before.
            waiting = ThreadCount();

            const auto begin = std::chrono::steady_clock::now();
            // The start is refused for its id but still ends the old connection. As it opens none
            // of its own, the thread count must fall.
            if (replaced)
                EXPECT_EQ(Start("al/ice", "secret"), -1);
            else
                TessilEnvironment_Shutdown(1);
            // Waiting for the connect to give up would take minutes; a busy machine takes well under seconds.
            EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        }
        // The thread may end a little after the call that gave it up, so the count is polled.
        EXPECT_TRUE(FramesUntil([&] { return ThreadCount() < waiting; })) << "the waiting connection's thread ended";
        broker.Start();
        // Both rounds come through here: the library still runs after the first and is shut down
        // after the second.
        TessilEnvironment_Initialize("tests", "", "", "", "", 1);
    }
}

// Tests the broker itself. The other tests prove something only if it really turns strangers away.
TEST_F(PeerChannel, TheBrokerAdmitsOnlyTheUsersOfItsPasswordFile) {
    struct Case {
        const char* what;
        const char* user;
        std::string password;
        bool admitted;
    };
    const Case cases[] = {
        {"an anonymous client", nullptr, "", false},
        {"a user without a password", "alice", "", false},
        {"a wrong password", "alice", "wrong", false},
        {"a user that the password file lacks", "mallory", "secret", false},
        {"a user and her password", "alice", broker.password("alice"), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // An empty text becomes null, so those cases log in with no password instead of an empty
        // one.
        const int answer = broker.LoginAnswer(test.user, test.password.empty() ? nullptr : test.password.c_str());
        // Without this a broker that is down would pass each case that expects a refusal, because
        // -1 is not 0 either.
        EXPECT_NE(answer, -1) << "the broker answered";
        EXPECT_EQ(answer == 0, test.admitted) << answer;
    }
}

// Records first, so the size is 1 only during the first event. The new start gets the plain
// OnStatus, so its own status 2 can't set off another start.
void RestartOnFirstStatus(uint32_t eventId, uint32_t status) {
    OnStatus(eventId, status);
    // Replaces the connection whose event this is, with one that is refused.
    if (g_delivered.statuses.size() == 1)
        ANet_CloudStation_Start("al/ice", "secret", "127.0.0.1", 1, OnMessage, OnStatus);
}

TEST_F(PeerChannel, AStartFromInsideACallbackReplacesTheConnectionAndIsReported) {
    test::BrokerClient bob(broker, "bob", "bob-1");
    ASSERT_EQ(ANet_CloudStation_Start("alice", broker.password("alice").c_str(), "127.0.0.1",
                                      static_cast<uint32_t>(broker.port()), OnMessage, RestartOnFirstStatus),
              0);
    ASSERT_TRUE(WaitForStatuses(2));
    // The 1 is from the login, the 2 from the refused start made inside its callback.
    EXPECT_THAT(g_delivered.statuses, ElementsAre(1, 2));
    bob.Publish("corvanta/peer/alice/bob/bob-1", "to the replaced connection");
    FramesFor(std::chrono::milliseconds(300));
    EXPECT_THAT(g_delivered.messages, IsEmpty());
    EXPECT_THAT(g_delivered.statuses, ElementsAre(1, 2));
}

TEST_F(PeerChannel, ASendToAnIdThatNamesNoPeerIsDroppedWithALogLine) {
    ASSERT_EQ(StartAs("alice"), 0);
    // A slash would add a level to the topic, + and # are wildcards, and @ divides user and client
    // in a reported name. The cast gives the list one element type, which a bare nullptr would
    // not.
    for (const char* peer : {static_cast<const char*>(nullptr), "", "b/ob", "b+ob", "#", "bob@home"}) {
        SCOPED_TRACE(peer ? peer : "null");
        // The log keeps earlier lines, so the count is taken anew before each send.
        const std::size_t logged = CountLogged("names no peer");
        EXPECT_EQ(Send(peer, "lost"), -1);
        EXPECT_EQ(CountLogged("names no peer"), logged + 1) << "one line for each message dropped";
    }
}

} // namespace
