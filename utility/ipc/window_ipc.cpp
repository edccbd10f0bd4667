/*
 * Carries small numbered messages, with an optional short text, between processes of one user over
 * a Unix datagram socket whose file lives in the runtime folder under the channel's name. create
 * binds the socket, replacing a file whose owner has died, and attaches a reader to the
 * thread-default main context. Each readable event takes one datagram, checks the sender's uid,
 * the size and the text, and hands accepted codes to the handler. open connects to another
 * process's channel. Without that connection, send posts to this process's own receiver.
 */
#include "utility/ipc/window_ipc.h"

#include <errno.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/log/log.h"
#include "utility/md5.h"
#include "utility/ufile.h"
#include "utility/unique_fd.h"

namespace utility {

struct WindowIPCReceiver {
    UniqueFd fd;
    GSource* source = nullptr;
    IWindowIPCHandle* handler = nullptr;
    std::string path;
    // Identity of the socket file we bound, so that only that file is removed at the end.
    dev_t fileDevice = 0;
    ino_t fileInode = 0;

    ~WindowIPCReceiver();
    // Reads one datagram and hands it on when it is a well-formed message from this user.
    void receiveOne();
};

namespace {

struct WireMessage {
    // Fixed-width fields keep the 24-byte layout identical in every process, and the static_assert
    // fails the build if padding changes it. The code field is 64 bits wide on the wire, but
    // receiveOne drops any code above 32 bits.
    std::uint64_t code;
    std::uint64_t wParam;
    std::int64_t lParam;
};
static_assert(sizeof(WireMessage) == 24);

constexpr size_t kShortNameDigits = 12;
constexpr std::string_view kSocketSuffix = ".sock";

// The socket address of a channel; false when the name cannot be a file name in the runtime folder.
bool channelAddress(const std::string& className, sockaddr_un& address, std::string& path) {
    // Refuses names that could not be a single file name in the folder: empty names, "." and "..",
    // names containing "/" or a zero byte, and names too long for NAME_MAX once ".sock" is added.
    if (className.empty() || className.size() > NAME_MAX - kSocketSuffix.size() || className == "." ||
        className == ".." || className.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return false;
    const std::string folder = ufile::runtimeDir();
    if (folder.empty())
        return false;
    path = folder + "/" + className + std::string(kSocketSuffix);
    // Socket addresses hold 108 bytes: a deep folder gets a short name derived from the class name.
    if (path.size() >= sizeof address.sun_path)
        path = folder + "/" + md5Hex(className).substr(0, kShortNameDigits) + std::string(kSocketSuffix);
    // This check catches a folder path that is itself too long; errno is set for callers that read
    // it.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The +1 copies the terminating zero, which fits because the path is shorter than sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int newDatagramSocket() {
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

bool connectTo(int fd, const sockaddr_un& address) {
    // On a datagram socket, connect only fixes the peer. It fails with ENOENT when the file is
    // missing and with ECONNREFUSED when no socket is bound there.
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Whether a process is reading the socket at `address` right now (a dead owner refuses connections).
bool hasLiveReceiver(const sockaddr_un& address) {
    const UniqueFd probe(newDatagramSocket());
    return probe && connectTo(probe.get(), address);
}

// Binds `fd` at `address`, replacing a socket file whose owner has died.
bool bindReplacingStale(int fd, const sockaddr_un& address) {
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    if (::bind(fd, raw, sizeof address) == 0)
        return true;
    if (errno != EADDRINUSE)
        return false;
    struct stat st {};
    // lstat does not follow links. Only a socket file with no live reader is unlinked; a regular
    // file, a link or a live channel keeps EADDRINUSE, so a second copy of the program fails to
    // create.
    if (::lstat(address.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode) || hasLiveReceiver(address)) {
        errno = EADDRINUSE;
        return false;
    }
    // ENOENT is tolerated because the file may have vanished between the checks; the second bind
    // then runs on a free path.
    if (::unlink(address.sun_path) != 0 && errno != ENOENT)
        return false;
    return ::bind(fd, raw, sizeof address) == 0;
}

// Closes every descriptor a sender passed along; the channel carries numbers only.
void closePassedDescriptors(msghdr& message) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // The count comes from the header's length: a cmsg_len of CMSG_LEN(8) means two 4-byte
        // descriptors.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int passed;
            std::memcpy(&passed, CMSG_DATA(header) + i * sizeof(int), sizeof passed);
            // The UniqueFd closes each passed descriptor at the end of the iteration, so none
            // stays open in this process.
            const UniqueFd closedOnReturn(passed);
        }
    }
}

// The sender's user as the kernel reports it; false when the datagram carries no credentials.
bool senderUid(msghdr& message, uid_t& uid) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        // The kernel attaches these credentials to every datagram once SO_PASSCRED is set on the
        // receiver, even when the sender sent none.
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
            header->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred credentials;
            std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            uid = credentials.uid;
            return true;
        }
    }
    return false;
}

bool passesToHandler(std::uint32_t code) {
    // Codes at or below kMsgUserBase, other than kMsgCopyData, are read and then dropped silently.
    return code > kMsgUserBase || code == kMsgCopyData;
}

// A text the channel carries: printable ASCII without blanks, within the bound.
bool isMessageText(std::string_view text) {
    // Accepts every byte from '!' through '~'.
    return !text.empty() && text.size() <= kMaxMessageText &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

void WindowIPCReceiver::receiveOne() {
    WireMessage wire{};
    // One byte more than a text may have, so that a longer one shows.
    char text[kMaxMessageText + 1];
    iovec parts[2] = {{&wire, sizeof wire}, {text, sizeof text}};
    // The control buffer has room for the credentials plus up to 16 passed descriptors, so that
    // those descriptors can be seen and closed.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(16 * sizeof(int))];
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_DONTWAIT keeps the main loop from ever blocking here. MSG_CMSG_CLOEXEC keeps passed
    // descriptors from reaching a child process before they are closed.
    const ssize_t size = ::recvmsg(fd.get(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (size < 0)
        return;
    // Descriptors are closed before any check, so a dropped datagram leaves none open.
    closePassedDescriptors(message);

    uid_t uid = 0;
    if (!senderUid(message, uid)) {
        LOGP("drop message without sender credentials");
        return;
    }
    if (uid != ::geteuid()) {
        LOGP("drop message from another user, uid = %u", static_cast<unsigned>(uid));
        return;
    }
    // A 30-byte datagram carries 6 bytes of text. A datagram shorter than the wire header carries
    // none and is rejected just below.
    const std::string_view carried(
        text, size > static_cast<ssize_t>(sizeof wire) ? static_cast<size_t>(size) - sizeof wire : 0);
    // A text of kMaxMessageText+1 bytes fits the buffer, and isMessageText then refuses it; a
    // longer datagram is cut short and sets MSG_TRUNC.
    if (size < static_cast<ssize_t>(sizeof wire) || (message.msg_flags & MSG_TRUNC) ||
        (!carried.empty() && !isMessageText(carried))) {
        LOGP("drop malformed message of %zd bytes", size);
        return;
    }
    if (wire.code > std::numeric_limits<std::uint32_t>::max()) {
        LOGP("drop malformed message code %llu", static_cast<unsigned long long>(wire.code));
        return;
    }
    const auto code = static_cast<std::uint32_t>(wire.code);
    // With no handler, a valid message is still read and then dropped.
    if (!passesToHandler(code) || !handler)
        return;
    // postMessage with text refuses empty text, so the text-free overload always reaches
    // onHandleWindowIPC and the text overload reaches onHandleWindowIPCText.
    if (carried.empty())
        handler->onHandleWindowIPC(code, wire.wParam, wire.lParam);
    else
        handler->onHandleWindowIPCText(code, wire.wParam, wire.lParam, std::string(carried));
}

namespace {

// One datagram per dispatch: the handler may close the channel, so nothing here touches the
// receiver after it returns.
gboolean onReadable(gint, GIOCondition, gpointer data) {
    static_cast<WindowIPCReceiver*>(data)->receiveOne();
    return G_SOURCE_CONTINUE;
}

}  // namespace

WindowIPCReceiver::~WindowIPCReceiver() {
    if (source) {
        // The source is destroyed in the body, before the fd member is closed, so no dispatch can
        // run on a closed descriptor or on a freed receiver.
        g_source_destroy(source);
        g_source_unref(source);
    }
    struct stat st {};
    // Removal happens only when device and inode still match, so a socket that a newer owner bound
    // at the same path after replacing this one is left alone.
    if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && st.st_dev == fileDevice && st.st_ino == fileInode)
        ::unlink(path.c_str());
}

WindowIPC::WindowIPC() = default;

WindowIPC::~WindowIPC() {
    close();
}

void WindowIPC::close() {
    // Resetting the receiver runs its destructor, which detaches the source and removes the socket
    // file.
    receiver_.reset();
    sender_.reset();
}

bool WindowIPC::create(const std::string& className, IWindowIPCHandle* handler) {
    // Any earlier channel is dropped first, so a failure below leaves the object with neither a
    // receiver nor a sender.
    close();
    sockaddr_un address;
    std::string path;
    if (!channelAddress(className, address, path)) {
        LOGP("no channel path for className:%s", className.c_str());
        return false;
    }
    auto receiver = std::make_unique<WindowIPCReceiver>();
    receiver->fd.reset(newDatagramSocket());
    const int passCredentials = 1;
    // SO_PASSCRED is set before the bind, so every datagram carries the credentials that
    // receiveOne requires.
    if (!receiver->fd ||
        ::setsockopt(receiver->fd.get(), SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof passCredentials) !=
            0 ||
        !bindReplacingStale(receiver->fd.get(), address)) {
        LOGP("create channel [%s] failed! error = %d.", path.c_str(), errno);
        return false;
    }
    struct stat st {};
    // If lstat fails, path stays empty: the file is then never removed, and send cannot post to
    // this receiver.
    if (::lstat(path.c_str(), &st) == 0) {
        receiver->path = path;
        receiver->fileDevice = st.st_dev;
        receiver->fileInode = st.st_ino;
    }
    receiver->handler = handler;
    receiver->source = g_unix_fd_source_new(receiver->fd.get(), G_IO_IN);
    // The raw pointer stays valid while receiver_ owns the receiver, because its destructor
    // destroys the source first.
    g_source_set_callback(receiver->source, G_SOURCE_FUNC(onReadable), receiver.get(), nullptr);
    // Messages are dispatched on whichever thread runs the context that was thread-default when
    // create was called.
    GMainContext* context = g_main_context_ref_thread_default();
    g_source_attach(receiver->source, context);
    g_main_context_unref(context);
    receiver_ = std::move(receiver);
    return true;
}

bool WindowIPC::open(const std::string& className) {
    close();
    sockaddr_un address;
    std::string path;
    if (!channelAddress(className, address, path))
        return false;
    UniqueFd fd(newDatagramSocket());
    if (fd && connectTo(fd.get(), address)) {
        // SO_SNDTIMEO bounds how long a send blocks on a full queue. A kPostWaitMs of 1500 would
        // give {1, 500000}.
        const timeval wait{kPostWaitMs / 1000, (kPostWaitMs % 1000) * 1000};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        sender_ = std::move(fd);
        return true;
    }
    const int error = errno;
    fd.reset();
    // No socket file, or one whose owner has died: simply no receiver.
    if (error != 0 && error != ENOENT && error != ECONNREFUSED)
        LOGP("className:%s, windowName:%s, error:%d", className.c_str(), "", error);
    return false;
}

bool WindowIPC::postMessage(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam) {
    return send(code, wParam, lParam, {});
}

bool WindowIPC::postMessage(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam,
                            std::string_view text) {
    // Invalid text gives false without sending anything.
    return isMessageText(text) && send(code, wParam, lParam, text);
}

bool WindowIPC::send(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam, std::string_view text) {
    WireMessage wire{code, wParam, lParam};
    iovec parts[2] = {{&wire, sizeof wire}, {const_cast<char*>(text.data()), text.size()}};
    msghdr message{};
    message.msg_iov = parts;
    // Without text a single part is sent, so the datagram is exactly the 24-byte header.
    message.msg_iovlen = text.empty() ? 1 : 2;
    const auto size = static_cast<ssize_t>(sizeof wire + text.size());
    if (sender_)
        return ::sendmsg(sender_.get(), &message, MSG_NOSIGNAL) == size;
    if (receiver_ && !receiver_->path.empty()) {
        sockaddr_un self{};
        self.sun_family = AF_UNIX;
        std::memcpy(self.sun_path, receiver_->path.c_str(), receiver_->path.size() + 1);
        message.msg_name = &self;
        message.msg_namelen = sizeof self;
        // A channel with no sender posts to itself through its own socket file. MSG_DONTWAIT makes
        // a full queue fail at once rather than block the thread that must drain it.
        return ::sendmsg(receiver_->fd.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT) == size;
    }
    return false;
}

}  // namespace utility
