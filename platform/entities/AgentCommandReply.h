#pragma once

#include <chrono>
#include <string_view>

#include "entities/AgentCommand.gen.h"

namespace Agent {

/// Writes all of `text`. The rest is dropped when the client has gone, or has made no room for it
/// within `patience`: the event loop waits meanwhile.
void writeReply(U32 socket, std::string_view text,
                std::chrono::milliseconds patience = std::chrono::seconds(2));

SocketState replyUnknownCommand(U32 socket, std::string_view command);

}  // namespace Agent
