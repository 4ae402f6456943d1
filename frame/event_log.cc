/*
 * Sends one message, empty for null and cut to the event's fixed field, to the platform log;
 * failures become -1.
 */
#include "frame/event_log.h"

#include <kelvix_platform/event_log.h>

#include "frame/buffer.h"

namespace nas::frame {

int Write_Event_Log(const char *message, int severity) {
  NASLOG_EVENT event = {};
  event.severity = severity;
  copy_to_buffer(message ? message : "", event.message, sizeof event.message);
  return naslog_event_add(&event) < 0 ? -1 : 0;
}

}  // namespace nas::frame
