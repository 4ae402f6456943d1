/*
 * Share services of the appliance (stand-ins): the legal-string test for
 * share names and the calls that tell the appliance's other services about
 * a share.
 *
 * On a plain Linux box with Samba none of these services exists: each call
 * does the least such a box can use (nothing beyond its trace line, or a
 * read of smb.conf) and writes one trace line through SM_TRACE (level 8):
 *   "<function>: <arguments>"
 * Strings are NUL-terminated; the caller keeps ownership of everything it
 * passes.
 */
#ifndef KELVIX_PLATFORM_SHARE_SERVICES_H
#define KELVIX_PLATFORM_SHARE_SERVICES_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/* The characters no share name may hold, besides every control character
 * (bytes 1 to 31 and 127). */
#define KELVIX_ILLEGAL_SHARE_CHARS "\"/\\+=.:|*?<>[];,%"

/* 1 when `str` is not empty and holds none of KELVIX_ILLEGAL_SHARE_CHARS
 * and no control character; 0 otherwise, also for a null `str`. Bytes of
 * 128 and above (UTF-8 text) are legal. No trace line. */
KELVIX_API int Is_Legal_String(const char *str);

/* Regenerates the recycle-bin settings of the file services. Stand-in:
 * trace line only. Returns 0. */
KELVIX_API int Set_Recycle_Conf(void);

/* Rebuilds the configuration of the folders that take part in file sync;
 * `renew` 1 asks for a full rebuild. Stand-in: trace line only. Returns 0. */
KELVIX_API int Renew_Vbox_Syncing_Folder_Config(int renew);

/* Publishes (enable 1) or withdraws (enable 0) `share` in the desktop
 * station. Stand-in: trace line only. Returns 0; -1 for a null `share`. */
KELVIX_API int Enable_DeskhubStation_by_ShareFolder(int enable, const char *share);

/* 1 when Samba's global section of /etc/config/smb.conf (the lines before
 * the first header and every [global] or [globals] block) sets "mangled
 * names" to yes, as smbd reads it: the name in any case and with any
 * blanks, the last line winning, the value "yes", "true" or "1" in any
 * case; else 0 (also when the file or the key is missing). No trace line. */
KELVIX_API int Get_Samba_global_mangled_names(void);

/* Makes the web server's permissions of `share` follow the access entries
 * `entries[0..count-1]` ("name(L)"); `clear` non-zero first drops the
 * former ones. Stand-in: trace line with the share, the count and the
 * clear flag (the entries are not logged). Returns 0; -1 for a null
 * `share`, or for a null `entries` with a positive count. */
KELVIX_API int Set_Share_Privilege_Dav(const char *share, char *const entries[], int count, int clear);

KELVIX_END_DECLS

#endif /* KELVIX_PLATFORM_SHARE_SERVICES_H */
