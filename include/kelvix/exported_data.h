/*
 * Exported data.
 *
 * These globals belong to the folder scan, the event record and the trace
 * of subsystems that callers drive directly. The library defines them with
 * zero values and reserves them: none of its functions reads or changes
 * them today, and callers should not rely on their contents.
 */
#ifndef KELVIX_EXPORTED_DATA_H
#define KELVIX_EXPORTED_DATA_H

#include <kelvix/export.h>
#include <kelvix_platform/event_log.h>

KELVIX_BEGIN_DECLS

/* Exit status a helper program uses on failure. */
KELVIX_API extern int exit_failure;
/* Folder scan: names left out of the scan, and how many there are. */
KELVIX_API extern char **ignorelist;
KELVIX_API extern int ignorelistnum;
/* Folder scan: component switches and the number of listed entries. */
KELVIX_API extern int g_do_comp;
KELVIX_API extern int g_do_other_comp;
KELVIX_API extern int g_list_num;
/* The event record last filled for the event log. */
KELVIX_API extern NASLOG_EVENT a_event;
/* Folder scan: the folder being scanned. */
#define NAS_CWD_BUFF_LEN 4096
KELVIX_API extern char cwd_buff[NAS_CWD_BUFF_LEN];
/* Folder scan: share names being scanned (null-terminated array). */
KELVIX_API extern char **g_share_list;
/* Trace: the operation and sub-operation in progress. */
KELVIX_API extern int VDMC_OP_ENUM;
KELVIX_API extern int VDMC_SUBOP_ENUM;
/* Trace: path of the trace file of the subsystem in progress. */
#define NAS_LOG_FILE_LEN 256
KELVIX_API extern char log_file[NAS_LOG_FILE_LEN];

KELVIX_END_DECLS

#endif /* KELVIX_EXPORTED_DATA_H */
