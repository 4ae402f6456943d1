/*
 * Service refresh calls of the appliance (stand-ins).
 *
 * Each call asks one file service to pick up the share configuration, waits
 * for the tool it runs (output discarded) and appends one trace line to
 *   <root>/var/log/kelvix_nas/services.log
 * with four fields separated by a tab: time (local, "YYYY-MM-DD HH:MM:SS"),
 * the call's name, the command run (its logical program path and
 * arguments, separated by blanks) or "<program> not installed" ("Samba not
 * installed"), and the wait status ("-" when nothing ran). A trace that cannot be written is skipped.
 * Programs are looked up under the appliance root; a call whose program is
 * missing does nothing else.
 */
#ifndef KELVIX_PLATFORM_SERVICES_H
#define KELVIX_PLATFORM_SERVICES_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/*
 * Asks a running smbd to reload its configuration:
 *   smbcontrol [-s <smb.conf>] smbd reload-config
 * with the first of /usr/local/samba/bin/smbcontrol and /usr/bin/smbcontrol
 * that is installed; "-s" names the root's /etc/config/smb.conf (as a host
 * path) when that file exists, so that the smbd serving it is the one
 * found. Returns the wait status of smbcontrol (nonzero also when no smbd
 * runs), or 0 when Samba is not installed.
 */
KELVIX_API int Refresh_Samba(void);

/* Runs "/etc/init.d/atalk.sh reload" when the script is there. Returns its
 * wait status, or 0 when it is missing. */
KELVIX_API int Reconfig_AFP(void);

/* Runs "/etc/init.d/ftp.sh reload" when the script is there, so that the
 * FTP service rebuilds its share configuration. Returns its wait status, or
 * 0 when it is missing. */
KELVIX_API int FTP_Create_Conf(void);

KELVIX_END_DECLS

#endif /* KELVIX_PLATFORM_SERVICES_H */
