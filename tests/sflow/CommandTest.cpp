/*
 * Sends commands to the agent as request entities that carry the writing end of a pipe, and reads
 * the answers from the other end. The agent picks a callback by the request's type, and the
 * callback or its handler writes the reply. Whoever serves a request must close the descriptor
 * exactly once, so many tests check the end of the stream as well as the text. Requests made
 * before an agent starts are served at its start.
 */
#include <fcntl.h>
#include <unistd.h>

#include <future>

#include "agent/AgentSm.gen.h"
#include "entities/AgentCommandReply.h"
#include "sflow/Commands.gen.h"
#include "sflow/ScriptedCallback.gen.h"
#include "support/ChassisTest.h"

// Any command but "raise" puts another file under the socket's number, which closes the client's
// pipe on the way. Returning closed tells the caller that the number is no longer its to close.
Agent::SocketState Testing::ScriptedCallback::handleCommand(U32 socket,
                                                            const Zyl::String8& command) {
  if (command == "raise") throw Zyl::Exception("broken handler");
  dup2(STDERR_FILENO, socket);
  return Agent::SocketState::closed;
}

namespace Hardware::Sand {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

bool isOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

/// A pipe whose writing end is given away.
class Client {
 public:
  // Non-blocking by default, so that reply() returns when the pipe is empty instead of waiting for
  // a writer.
  explicit Client(int flags = O_NONBLOCK) { EXPECT_EQ(pipe2(ends_, flags), 0); }
  Client(const Client&) = delete;
  ~Client() { leave(); }

  U32 socket() const { return ends_[1]; }
  // The stored descriptor becomes -1, so the destructor's second call cannot close a file that has
  // since been given the same number.
  void leave() { close(std::exchange(ends_[0], -1)); }

  /// What was written, followed by "..." while the writing end is still open.
  std::string reply() const {
    std::string text;
    char buffer[512];
    ssize_t size = 0;
    while ((size = read(ends_[0], buffer, sizeof buffer)) > 0) text.append(buffer, size);
    // A read of 0 means that no writing end is left, while -1 here means an empty pipe that is
    // still open.
    return size == 0 ? text : text + "...";
  }

 private:
  int ends_[2];
};

class CommandTest : public Testing::ChassisTest {
 protected:
  void send(const Client& client, const std::string& command, const std::string& type = "Sand::") {
    requests->entityPtrIs("cli",
                          Agent::agentCommandRequestFactory("cli", type, command, client.socket()));
  }

  std::string ask(const std::string& command, const std::string& type = "Sand::") {
    const Client client;
    send(client, command, type);
    return client.reply();
  }

  void count(U64 received, U64 dropped) {
    driver->rxSflowCountIs(received);
    driver->rxSflowDropCountIs(dropped);
  }

  const Zyl::Ptr<Zyl::Dir> requests = chassis->cliRequestDir();
};

TEST_F(CommandTest, CountersAreShownSinceTheLastClear) {
  chassis->startAgent();
  count(100, 7);
  EXPECT_EQ(ask("sflow-counters-show"), "rxsflow 100\nrxsflow_drop 7\n");
  EXPECT_EQ(ask("sflow-counters-clear"), "");

  // The clear stored 100 and 7 as the base. The first counter then shows 130 - 100 = 30, while 6 -
  // 7 wraps around in 64 bits to 18446744073709551615.
  count(130, 6);
  // Neither this command nor the one with a trailing blank is reported as unknown, but neither
  // moves the base: the next answer still counts from the first clear.
  EXPECT_EQ(ask("sflow-counters"), "");
  EXPECT_EQ(ask("sflow-counters-clear "), "");
  EXPECT_EQ(ask("sflow-counters-show"), "rxsflow 30\nrxsflow_drop 18446744073709551615\n");

  // The base lives in the agent, so a restart shows the driver's full counts again.
  chassis->restartAgent();
  EXPECT_EQ(ask("sflow-counters-show"), "rxsflow 130\nrxsflow_drop 6\n");
}

TEST_F(CommandTest, AnythingElseIsUnknownAndEchoedAsItCame) {
  chassis->startAgent();
  agent()->agentCommandSm()->sandCommandHandlerIs(sandCommandHandlerFactory("plain"));
  // The reply must carry the text byte for byte: format characters are not interpreted, and the s
  // suffix keeps the bytes after the embedded null.
  for (const auto& command :
       {""s, "sflow"s, " sflow-counters-show"s, "%s%n{}{0}"s, "a\0\xff"s, "plain handler"s}) {
    EXPECT_EQ(ask(command), "Unknown command '" + command + "'\n");
  }
  EXPECT_EQ(ask("sflow-counters-show", "Other::"), "Unknown command 'sflow-counters-show'\n");
}

TEST_F(CommandTest, ACallbackWithoutHandlersToAskKnowsNoCommand) {
  chassis->startAgent();
  const auto callback = sandCommandCallbackFactory("", "Sand::", agent());
  const Client client;
  agent()->agentCommandSmDel();
  // The callback reports the socket as open and leaves closing to its caller, so one descriptor
  // can take both replies before the test closes it.
  EXPECT_EQ(callback->handleCommand(client.socket(), "sflow-counters"), Agent::SocketState::open);
  chassis->stopAgent();
  callback->handleCommand(client.socket(), "x");
  close(client.socket());
  EXPECT_EQ(client.reply(), "Unknown command 'sflow-counters'\nUnknown command 'x'\n");
}

TEST_F(CommandTest, TheCallbackIsRegisteredOnce) {
  chassis->startAgent();
  const auto commands = agent()->agentCommandSm();
  const auto callback = commands->cliRequestDirSm()->agentCommandCallback("Sand::");
  ASSERT_TRUE(callback);
  commands->doInitCmdHandlers();
  EXPECT_EQ(commands->cliRequestDirSm()->agentCommandCallback("Sand::"), callback);
}

TEST_F(CommandTest, ARequestWaitsForAnAgentAndIsServedOnce) {
  const Client client;
  count(5, 0);
  send(client, "sflow-counters-clear");
  EXPECT_EQ(client.reply(), "...");
  chassis->startAgent();
  EXPECT_EQ(client.reply(), "");
  EXPECT_TRUE(chassis->cliRequestStatus()->served("cli"));

  // The number of the closed descriptor comes to mean another file.
  dup2(STDERR_FILENO, client.socket());
  // The request is still in the directory but marked as served. Neither the new agent nor the
  // removal of the request may touch the number, which the successful close below confirms.
  chassis->restartAgent();
  requests->entityPtrDel("cli");
  EXPECT_FALSE(chassis->cliRequestStatus()->servedHas("cli"));
  EXPECT_EQ(close(client.socket()), 0);
  // A count of 5 shows that the clear was not run a second time; otherwise the new agent would
  // show 0.
  EXPECT_EQ(ask("sflow-counters-show"), "rxsflow 5\nrxsflow_drop 0\n");
}

TEST_F(CommandTest, NoDescriptorIsLeakedOrClosedTwice) {
  const Client withdrawn;
  send(withdrawn, "sflow-counters-show");
  requests->entityPtrDel("cli");
  // Removing a request that nobody served closes its descriptor, so the client sees the end and
  // not "...".
  EXPECT_EQ(withdrawn.reply(), "");

  chassis->startAgent();
  const auto commands = agent()->agentCommandSm();
  commands->cliRequestDirSm()->agentCommandCallbackIs(Testing::scriptedCallbackFactory("", "Test"));
  // The pipe is closed even though the handler raised, so the client is not left waiting.
  EXPECT_EQ(ask("raise", "Test"), "");
  EXPECT_THAT(Testing::takeEscapedExceptions(), ElementsAre("broken handler"));

  const Client reopened;
  send(reopened, "reopen", "Test");
  // Succeeds only if the agent left the number alone after the callback had reported it closed.
  EXPECT_EQ(close(reopened.socket()), 0);

  const Client direct;
  const auto handler = commands->sandCommandHandler("sflow-counters");
  EXPECT_EQ(handler->handleCommand(direct.socket(), "", nullptr), Agent::SocketState::closed);
  EXPECT_FALSE(isOpen(direct.socket()));
}

TEST_F(CommandTest, AClientThatHasGoneCostsOnlyItsReply) {
  chassis->startAgent();
  for (const char* command : {"sflow-counters-show", "unknown"}) {
    Client client;
    client.leave();
    // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default. The
    // agent must survive it, close the descriptor and serve the next client.
    send(client, command);
    EXPECT_FALSE(isOpen(client.socket()));
  }
  EXPECT_EQ(ask("sflow-counters-show"), "rxsflow 0\nrxsflow_drop 0\n");
}

TEST_F(CommandTest, ADescriptorThatNamesNoFileIsNotWaitedFor) {
  chassis->startAgent();
  const auto start = std::chrono::steady_clock::now();
  // As signed integers these are -1 and the smallest 32-bit value, and a descriptor is never
  // negative. The agent must give up at once instead of waiting for them to become writable.
  for (const U32 socket : {0xffffffffU, 0x80000000U}) {
    requests->entityPtrIs(
        "cli", Agent::agentCommandRequestFactory("cli", "Sand::", "sflow-counters-show", socket));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(CommandTest, AReplyLargerThanThePipeArrivesWhole) {
  chassis->startAgent();
  const std::string command(1 << 20, 'x');
  const Client client(0);
  // Only the writing end is non-blocking. The reader blocks in its own thread, because send()
  // writes the reply in this one and a megabyte does not fit into a pipe of default size.
  fcntl(client.socket(), F_SETFL, O_NONBLOCK);
  auto reply = std::async(std::launch::async, [&] { return client.reply(); });
  send(client, command);
  EXPECT_TRUE(reply.get() == "Unknown command '" + command + "'\n");
}

TEST_F(CommandTest, AClientThatStopsReadingDoesNotHoldTheAgent) {
  const std::string text(1 << 20, 'x');
  const Client client(0);
  // With no time to wait, writing stops once the pipe is full. The function leaves the descriptor
  // open, so it is closed here before the blocking read, which would otherwise never see the end.
  Agent::writeReply(client.socket(), text, std::chrono::milliseconds(0));
  close(client.socket());
  EXPECT_LT(client.reply().size(), text.size());
}

}  // namespace
}  // namespace Hardware::Sand
