// The library's messages to the appliance's event log.
#pragma once

namespace nas::frame {

// Fills an event record (empty user and source address, the message cut to
// 1024 bytes) and hands it to the event-log service. Returns -1 when the
// service reports failure, else 0.
int Write_Event_Log(const char *message, int severity);

}  // namespace nas::frame
