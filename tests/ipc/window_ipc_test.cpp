/*
 * Tests the socket-backed WindowIPC channel. Each fixture test points XDG_RUNTIME_DIR at a fresh
 * temporary folder and pushes a new GLib context as the thread default. A receiver is created with
 * a Recorder handler, and messages come from a spawned posting process, from another WindowIPC
 * that was opened, or from raw datagrams. The test then iterates the context until the marker
 * message arrives. Because datagrams arrive in order, everything sent before the marker has by
 * then been delivered or dropped, so the recorded list can be compared exactly.
 */
#include "utility/ipc/window_ipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "utility/ipc/channel_codes.h"

// Passed to posix_spawn so the posting process inherits the XDG_RUNTIME_DIR each test has just
// set, and so looks for the socket in the same folder.
extern char** environ;

namespace {

using Message = std::tuple<std::uint32_t, std::uint64_t, std::int64_t>;

// Used both as the channel name and, with ".sock" appended, as the socket file name; it is 38
// characters long, which the deep-folder test counts on.
constexpr char kName[] = "{2266E930-7040-4A6B-B7C8-E44663785cdd}";
// Ends each scenario: once it arrives, everything posted before it has been received or dropped.
const Message kMarker{utility::kMsgInstallSuccess, 0, 0};

// Funnels plain messages through the text callback with "", so that messages and texts stay
// index-aligned: texts[i] belongs to messages[i].
struct Recorder : utility::IWindowIPCHandle {
    std::vector<Message> messages;
    // The text each message came with, "" for none.
    std::vector<std::string> texts;
    std::thread::id thread;
    void onHandleWindowIPC(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam) override {
        onHandleWindowIPCText(code, wParam, lParam, "");
    }
    void onHandleWindowIPCText(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam,
                               const std::string& text) override {
        messages.emplace_back(code, wParam, lParam);
        texts.push_back(text);
        // Overwritten on every call, so it holds the thread of the most recent delivery only.
        thread = std::this_thread::get_id();
    }
};

// Runs the posting program as a second process; returns its exit status.
int postFromProcess(const std::string& name, const Message& message) {
    // Numbers travel as decimal text; a wParam of static_cast<uint64_t>(-3) becomes
    // 18446744073709551613 and an lParam of -7 becomes "-7", which the posting program reads back
    // with strtoull and strtoll.
    const std::string code = std::to_string(std::get<0>(message));
    const std::string wParam = std::to_string(std::get<1>(message));
    const std::string lParam = std::to_string(std::get<2>(message));
    char* argv[] = {const_cast<char*>(IPC_POST_PROGRAM), const_cast<char*>(name.c_str()),
                    const_cast<char*>(code.c_str()),     const_cast<char*>(wParam.c_str()),
                    const_cast<char*>(lParam.c_str()),   nullptr};
    pid_t pid;
    // The sender runs to completion before this returns, so successive calls post in order. A
    // spawn failure and an abnormal exit both give -1, which no test expects.
    if (posix_spawn(&pid, IPC_POST_PROGRAM, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Counts the entries in /proc/self/fd. The iterator's own directory descriptor is counted each
// time, so differences between two calls are still exact.
int openDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most 107 bytes into the zero-initialised struct, so sun_path stays terminated and
    // longer paths are cut short rather than overflowing.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A datagram of any shape, sent straight to the socket file.
bool sendRaw(const std::string& path, const void* data, size_t size, int passFd = -1) {
    // A fresh unbound socket on each call, so the receiver sees a sender with no name of its own.
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    iovec part{const_cast<void*>(data), size};
    // Aligned for cmsghdr because CMSG_FIRSTHDR and CMSG_DATA write through this buffer as a
    // header.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_un*>(&address);
    message.msg_namelen = sizeof address;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // With a descriptor given, it rides along as SCM_RIGHTS, so the receiver gets its own copy
    // whether or not it accepts the payload.
    if (passFd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &passFd, sizeof passFd);
    }
    // Succeeds only if every byte was sent; a socket() failure leaves fd at -1 and sendmsg fails,
    // giving false.
    const bool sent = sendmsg(fd, &message, 0) == static_cast<ssize_t>(size);
    close(fd);
    return sent;
}

class WindowIPCTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirelo-ipc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        // The previous value is saved so TearDown can restore it, or unset it if there was none.
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        if (previous)
            previousRuntime_ = previous;
        hadRuntime_ = previous != nullptr;
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        context_ = g_main_context_new();
        // Made the thread default before any channel exists, so the channels the tests create are
        // served by the context that receiveUntilMarker iterates.
        g_main_context_push_thread_default(context_);
    }

    void TearDown() override {
        // Popped before the unref, while this test still holds a reference to the context.
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // Removes the folder together with any socket file a channel left behind.
        std::filesystem::remove_all(runtime_);
    }

    // The path a channel uses under the current runtime folder when the full name fits; tests use
    // it to plant stale files and to check for removal.
    std::string socketPath() const { return runtime_ + "/" + kName + ".sock"; }

    // Runs this thread's loop until the marker has reached `recorder`.
    void receiveUntilMarker(const Recorder& recorder) {
        // Blocks in each iteration and has no bound, so a marker that never arrives hangs the test
        // instead of failing it.
        while (recorder.messages.empty() || recorder.messages.back() != kMarker)
            g_main_context_iteration(context_, TRUE);
    }

    std::string runtime_;
    std::string previousRuntime_;
    bool hadRuntime_ = false;
    GMainContext* context_ = nullptr;
};

TEST_F(WindowIPCTest, SecondProcessReachesHandlerOnlyWithWindowCodes) {
    Recorder recorder;
    utility::WindowIPC channel;
    ASSERT_TRUE(channel.create(kName, &recorder));

    // Each message goes out in its own process. 0x400, 0x3FF and 0x49 are expected to be dropped,
    // while 0x401 and the named codes arrive unchanged and in posting order.
    const std::vector<Message> posted = {
        {utility::kMsgInstallProgress, 57, 0},
        {0x400, 1, 1},  // the user base itself is not a channel message
        {0x401, 2, 3},
        {0x3FF, 4, 4},
        {utility::kMsgCopyData, 5, 6},
        {0x49, 7, 7},
        {utility::kMsgInstallError, static_cast<std::uint64_t>(-3), -7},
        {utility::kMsgAnotherCopyStarted, 0, 0},
        kMarker,
    };
    for (const Message& message : posted)
        ASSERT_EQ(postFromProcess(kName, message), 0);
    receiveUntilMarker(recorder);

    const std::vector<Message> expected = {
        {utility::kMsgInstallProgress, 57, 0},
        {0x401, 2, 3},
        {utility::kMsgCopyData, 5, 6},
        {utility::kMsgInstallError, static_cast<std::uint64_t>(-3), -7},
        {utility::kMsgAnotherCopyStarted, 0, 0},
        kMarker,
    };
    EXPECT_EQ(recorder.messages, expected);
}

TEST_F(WindowIPCTest, DeepRuntimeFolderGetsAShortSocketName) {
    // With the class name the socket path would pass the kernel's 108 bytes.
    const std::string deep = runtime_ + "/" + std::string(85 - runtime_.size(), 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    Recorder recorder;
    utility::WindowIPC channel;
    ASSERT_TRUE(channel.create(kName, &recorder));
    ASSERT_EQ(postFromProcess(kName, kMarker), 0);
    receiveUntilMarker(recorder);
    EXPECT_EQ(recorder.messages, std::vector<Message>{kMarker});
}

TEST_F(WindowIPCTest, WithoutReceiverOpenAndPostFail) {
    utility::WindowIPC sender;
    // A sender that never opened has nothing to post to.
    EXPECT_FALSE(sender.postMessage(0x401, 0, 0));
    EXPECT_FALSE(sender.open(kName));
    EXPECT_FALSE(sender.postMessage(0x401, 0, 0));
    EXPECT_EQ(postFromProcess(kName, {0x401, 0, 0}), 1);

    // A socket file whose owner is gone refuses connections: still no receiver.
    const int dead = socket(AF_UNIX, SOCK_DGRAM, 0);
    const sockaddr_un address = addressOf(socketPath());
    ASSERT_EQ(bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(dead);
    EXPECT_FALSE(sender.open(kName));
    EXPECT_EQ(postFromProcess(kName, {0x401, 0, 0}), 1);
}

TEST_F(WindowIPCTest, StaleSocketFileDoesNotBlockCreate) {
    const int dead = socket(AF_UNIX, SOCK_DGRAM, 0);
    const sockaddr_un address = addressOf(socketPath());
    ASSERT_EQ(bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(dead);

    Recorder recorder;
    utility::WindowIPC channel;
    // create must succeed over the stale file, and the posted marker must then reach the new
    // receiver.
    ASSERT_TRUE(channel.create(kName, &recorder));
    ASSERT_EQ(postFromProcess(kName, kMarker), 0);
    receiveUntilMarker(recorder);
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(WindowIPCTest, LiveReceiverKeepsItsNameAndRemovesItsFileAtTheEnd) {
    Recorder first;
    Recorder second;
    {
        utility::WindowIPC channel;
        ASSERT_TRUE(channel.create(kName, &first));
        utility::WindowIPC rival;
        // A second receiver under a live name is refused, and the marker must reach only the
        // first.
        EXPECT_FALSE(rival.create(kName, &second));

        ASSERT_EQ(postFromProcess(kName, kMarker), 0);
        receiveUntilMarker(first);
        EXPECT_TRUE(second.messages.empty());
    }
    // Both channels are gone here, and the socket file must be gone with them.
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
}

TEST_F(WindowIPCTest, NamesThatAreNotFileNamesAreRefused) {
    Recorder recorder;
    utility::WindowIPC channel;
    const std::vector<std::string> names = {"",          ".",   "..",
                                            "../escape", "a/b", std::string(NAME_MAX + 1, 'x')};
    for (const std::string& name : names) {
        EXPECT_FALSE(channel.create(name, &recorder)) << name;
        EXPECT_FALSE(channel.open(name)) << name;
    }
}

TEST_F(WindowIPCTest, MalformedDatagramsAreDroppedAndPassedDescriptorsClosed) {
    Recorder recorder;
    utility::WindowIPC channel;
    ASSERT_TRUE(channel.create(kName, &recorder));
    const std::string path = socketPath();

    const std::uint64_t wellFormed[3] = {0x401, 8, 9};
    // The low 32 bits equal 0x401, so a receiver that narrowed the code would deliver this one; it
    // is expected to be dropped.
    const std::uint64_t hugeCode[3] = {(1ull << 32) + 0x401, 1, 1};
    const char tooLong[25] = {};
    // 23 bytes is one short of the three 8-byte fields. It is expected to be dropped, as are the
    // 25 zero bytes and the empty datagram.
    ASSERT_TRUE(sendRaw(path, wellFormed, 23));
    ASSERT_TRUE(sendRaw(path, tooLong, sizeof tooLong));
    ASSERT_TRUE(sendRaw(path, tooLong, 0));
    ASSERT_TRUE(sendRaw(path, hugeCode, sizeof hugeCode));

    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    // The full 24 bytes with a pipe end attached: this is the {0x401, 8, 9} that is expected to
    // arrive, so a message that carries a descriptor is still delivered.
    ASSERT_TRUE(sendRaw(path, wellFormed, sizeof wellFormed, pipeEnds[0]));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // Taken after both local pipe ends are closed, so only the copy the receiver got could add to
    // the count.
    const int descriptorsBefore = openDescriptorCount();

    utility::WindowIPC sender;
    ASSERT_TRUE(sender.open(kName));
    ASSERT_TRUE(sender.postMessage(std::get<0>(kMarker), std::get<1>(kMarker), std::get<2>(kMarker)));
    receiveUntilMarker(recorder);

    const std::vector<Message> expected = {{0x401, 8, 9}, kMarker};
    EXPECT_EQ(recorder.messages, expected);
    // Only the sender's own socket is new: the descriptor that came along was closed.
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore + 1);
}

TEST_F(WindowIPCTest, TextsTravelWithTheirMessageOnlyWhenPrintableAndShort) {
    Recorder recorder;
    utility::WindowIPC channel;
    ASSERT_TRUE(channel.create(kName, &recorder));
    utility::WindowIPC sender;
    ASSERT_TRUE(sender.open(kName));
    // Exactly kMaxMessageText characters is the longest text accepted; the next case, one
    // character longer, is refused.
    const std::string longest(utility::kMaxMessageText, 't');
    struct Case {
        std::string text;
        bool carried;
    };
    const Case cases[] = {
        {"weston-4f0c_TIME123", true},
        {longest, true},
        {longest + "t", false},
        {"a b", false},
        {"tab\there", false},
        {"\x7f", false},
        {"caf\xc3\xa9", false},
        {"", false},
        {std::string(1000, 't'), false},
    };
    for (const Case& c : cases) {
        recorder.messages.clear();
        recorder.texts.clear();
        EXPECT_EQ(sender.postMessage(utility::kMsgAnotherCopyStarted, 0, 0, c.text), c.carried) << c.text;
        // The same datagram sent as it is, past the sender's own check: the receiver holds the same line.
        const std::uint64_t header[3] = {utility::kMsgAnotherCopyStarted, 0, 0};
        std::string raw(reinterpret_cast<const char*>(header), sizeof header);
        raw += c.text;
        ASSERT_TRUE(sendRaw(socketPath(), raw.data(), raw.size()));
        ASSERT_TRUE(sender.postMessage(std::get<0>(kMarker), std::get<1>(kMarker), std::get<2>(kMarker)));
        receiveUntilMarker(recorder);
        std::vector<std::string> expected;
        // Each round ends with the marker's "". A carried text arrives twice, once from
        // postMessage and once from the raw copy. An empty text makes postMessage fail, but its
        // raw copy is a bare header that arrives as a plain message with "". Any other refused
        // text loses both of its datagrams.
        if (c.carried)
            expected = {c.text, c.text};
        else if (c.text.empty())
            expected = {""};
        expected.push_back("");
        EXPECT_EQ(recorder.texts, expected) << c.text;
    }
}

TEST_F(WindowIPCTest, MessagesOfAnotherUserAreDropped) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to post as another user";
    Recorder recorder;
    utility::WindowIPC channel;
    ASSERT_TRUE(channel.create(kName, &recorder));
    // Let the other user reach the socket, so that only the receiver's own check stands in the way.
    ASSERT_EQ(chmod(runtime_.c_str(), 0711), 0);
    ASSERT_EQ(chmod(socketPath().c_str(), 0777), 0);

    const std::uint64_t progress[3] = {utility::kMsgInstallProgress, 99, 0};
    const sockaddr_un address = addressOf(socketPath());
    const pid_t child = fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        // Groups and gid are dropped before the uid, because once setuid gives up root the other
        // two can no longer be changed. Exit codes 10 and 11 tell setup failure apart from send
        // failure.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(10);
        const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        const ssize_t sent = sendto(fd, progress, sizeof progress, 0,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof address);
        _exit(sent == static_cast<ssize_t>(sizeof progress) ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user could not reach the socket";
    // Back to 0700 before the posting process runs as this user.
    ASSERT_EQ(chmod(runtime_.c_str(), 0700), 0);

    ASSERT_EQ(postFromProcess(kName, kMarker), 0);
    receiveUntilMarker(recorder);
    const std::vector<Message> expected = {kMarker};
    EXPECT_EQ(recorder.messages, expected);
}

// Runs outside the fixture, so it sets and clears its own runtime folder and gives the receiver
// thread its own default context.
TEST(WindowIPCThreadTest, HandlerRunsOnTheCreatingThreadsContext) {
    char pattern[] = "/tmp/mirelo-ipc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("XDG_RUNTIME_DIR", pattern, 1);

    Recorder recorder;
    std::thread::id receiverThread;
    std::promise<bool> created;
    std::thread receiver([&] {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        {
            utility::WindowIPC channel;
            receiverThread = std::this_thread::get_id();
            // The channel can post to itself as well.
            const bool ok = channel.create(kName, &recorder) && channel.postMessage(0x402, 1, 2);
            created.set_value(ok);
            // Loops only when creation succeeded; otherwise the thread ends at once and join
            // cannot wait on a marker that will never come.
            while (ok && (recorder.messages.empty() || recorder.messages.back() != kMarker))
                g_main_context_iteration(context, TRUE);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    });
    // Waits until the receiver's socket exists, so that open cannot run ahead of create.
    const bool ok = created.get_future().get();
    utility::WindowIPC sender;
    const bool posted = ok && sender.open(kName) &&
                        sender.postMessage(std::get<0>(kMarker), std::get<1>(kMarker), std::get<2>(kMarker));
    // Joined before any ASSERT, because a failing ASSERT returns early and would destroy a
    // still-joinable std::thread, which terminates the program.
    receiver.join();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(posted);

    const std::vector<Message> expected = {{0x402, 1, 2}, kMarker};
    EXPECT_EQ(recorder.messages, expected);
    // The last delivery, the marker, ran on the receiver thread that created the channel, not on
    // the main thread that posted it.
    EXPECT_EQ(recorder.thread, receiverThread);
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(pattern);
}

}  // namespace
