/*
 * Event log of the appliance (stand-in).
 *
 * On a plain Linux box the log is the text file
 *   <root>/var/log/kelvix_nas/event.log     (mode 0640)
 * with one record per line and six fields separated by a tab:
 *   time (local, "YYYY-MM-DD HH:MM:SS"), severity (decimal), user,
 *   source address, application, message
 * A backslash, tab, CR or LF inside a field is written as "\\", "\t", "\r",
 * "\n", so a record is always exactly one line. Records are appended under
 * an exclusive lock on the log file itself. An empty application field is
 * filled with the calling program's name.
 */
#ifndef KELVIX_PLATFORM_EVENT_LOG_H
#define KELVIX_PLATFORM_EVENT_LOG_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/* Severities used by the library. */
#define NASLOG_INFO 0
#define NASLOG_WARNING 1
#define NASLOG_ERROR 2

#define NASLOG_USER_LEN 64
#define NASLOG_ADDR_LEN 64
#define NASLOG_APP_LEN 64
#define NASLOG_MESSAGE_LEN 1024

/* One event record; every text is NUL-terminated within its array. */
typedef struct naslog_event {
  int severity;
  char user[NASLOG_USER_LEN + 1];
  char source_address[NASLOG_ADDR_LEN + 1];
  char application[NASLOG_APP_LEN + 1];
  char message[NASLOG_MESSAGE_LEN + 1];
} NASLOG_EVENT;

/* Appends one record. Returns 0, or -1 when the record is null or the log
 * cannot be written. */
KELVIX_API int naslog_event_add(const NASLOG_EVENT *event);

KELVIX_END_DECLS

#endif /* KELVIX_PLATFORM_EVENT_LOG_H */
