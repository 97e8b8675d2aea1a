#include "entities/AgentCommandReply.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

#include "zyl/Text.h"

namespace Agent {
namespace {

/// Swallows the SIGPIPE of this thread's writes. A pipe has no MSG_NOSIGNAL, and the signal's
/// disposition is the host's to choose.
class SigpipeShield {
 public:
  SigpipeShield() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &previousMask_);
    wasPending_ = isPending();
  }
  SigpipeShield(const SigpipeShield&) = delete;

  ~SigpipeShield() {
    const timespec atOnce{};
    if (!wasPending_ && isPending()) sigtimedwait(&sigpipe_, nullptr, &atOnce);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }

 private:
  static bool isPending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
  }

  sigset_t sigpipe_;
  sigset_t previousMask_;
  bool wasPending_;
};

/// A number that reads as negative names no file, and poll would wait out the patience for it.
bool awaitRoom(int descriptor, std::chrono::milliseconds patience) {
  if (descriptor < 0) return false;
  pollfd wanted{.fd = descriptor, .events = POLLOUT, .revents = 0};
  return TEMP_FAILURE_RETRY(poll(&wanted, 1, patience.count())) > 0;
}

}  // namespace

void writeReply(U32 socket, std::string_view text, std::chrono::milliseconds patience) {
  const SigpipeShield shield;
  while (!text.empty() && awaitRoom(socket, patience)) {
    // No more than this is sure to fit once there is room; more could block.
    const std::string_view piece = text.substr(0, PIPE_BUF);
    const ssize_t written = write(socket, piece.data(), piece.size());
    if (written > 0) {
      text.remove_prefix(written);
    } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
      return;
    }
  }
}

SocketState replyUnknownCommand(U32 socket, std::string_view command) {
  writeReply(socket, Zyl::format("Unknown command '{}'\n", command));
  return SocketState::open;
}

}  // namespace Agent
