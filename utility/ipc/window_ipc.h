#pragma once
// A message channel between processes of the same user, in the manner of a hidden window that other
// programs find by its class name and post numbered messages to.
//
// The receiving side is a Unix datagram socket "<className>.sock" in the per-user runtime folder, read
// by a source on the creating thread's thread-default GMainContext. A message is three 64-bit integers
// (code, WPARAM, LPARAM) in the machine's byte order, optionally followed by a short text (a second copy's
// activation token) of at most kMaxMessageText printable ASCII characters. The receiver drops datagrams
// of any other shape, datagrams sent by another user, and codes that a window would not pass on: only
// codes above kMsgUserBase, and kMsgCopyData, reach the handler.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "utility/unique_fd.h"

namespace utility {

inline constexpr std::uint32_t kMsgUserBase = 0x400;
inline constexpr std::uint32_t kMsgCopyData = 0x4A;
inline constexpr std::size_t kMaxMessageText = 255;

class IWindowIPCHandle {
  public:
    // Runs on the thread that created the channel, inside its main loop.
    virtual void onHandleWindowIPC(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam) = 0;
    // A message that came with a text; a handler that reads no texts gets the numbers alone.
    virtual void onHandleWindowIPCText(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam,
                                       const std::string& /*text*/) {
        onHandleWindowIPC(code, wParam, lParam);
    }

  protected:
    ~IWindowIPCHandle() = default;
};

struct WindowIPCReceiver;

class WindowIPC {
  public:
    WindowIPC();
    // Closes the channel; a receiver also removes its socket file.
    ~WindowIPC();
    WindowIPC(const WindowIPC&) = delete;
    WindowIPC& operator=(const WindowIPC&) = delete;

    // Starts receiving under `className`. A socket file left by a process that has died is replaced;
    // a live receiver of the same name makes this fail. The handler (not owned) is stored only on
    // success and must outlive the channel.
    bool create(const std::string& className, IWindowIPCHandle* handler);

    // Connects to the receiver of `className`; false when there is none.
    bool open(const std::string& className);

    // Any thread. False when no channel is held or the message could not be queued: a receiver whose
    // queue stays full for kPostWaitMs counts as gone.
    bool postMessage(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam);
    // The same with a text; false without sending when the text is empty, longer than kMaxMessageText
    // or holds anything but printable ASCII.
    bool postMessage(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam, std::string_view text);

    static constexpr int kPostWaitMs = 5000;

  private:
    void close();
    bool send(std::uint32_t code, std::uint64_t wParam, std::int64_t lParam, std::string_view text);

    std::unique_ptr<WindowIPCReceiver> receiver_;
    UniqueFd sender_;
};

}  // namespace utility
