/*
 * Volume service: where storage volumes are mounted, which volume holds a
 * share or a drive, the volumes' configuration, external and remote devices,
 * and the storage trace log.
 *
 * Files (logical appliance paths, resolved under KELVIX_NAS_ROOT)
 * - /etc/volume.conf: one INI section per volume, named "VOL_<n>" with n the
 *   volume number in decimal (1, 2, ...; no sign, no leading zero; other
 *   sections are not volumes):
 *       [VOL_1]
 *       volName = DataVol1          the volume's display name
 *       mappingName = CACHEDEV1_DATA  the name of its mount point
 *       driveNo = 1                 the drive that holds it (0: unknown)
 *       fsType = 9                  its file-system type (NAS_VOLUME_FS_*)
 *       status = Ready              its status text
 *   A section whose mappingName is missing, longer than 127 bytes, ".",
 *   ".." or holds "/" is not a volume (its mount point would lie outside
 *   /share). A missing, non-numeric or negative driveNo or fsType
 *   reads as 0.
 * - The mount point of a volume is "/share/" followed by its mapping name.
 *   The volume is mounted when the root's /proc/mounts has an entry for
 *   exactly that mount point.
 * - /etc/config/Kelvix.conf, section "System", key "Default Volume": the
 *   number of the default volume.
 * - /etc/config/remote_device.conf: one section per remote device (an
 *   iSCSI or cloud LUN mounted on this box), named "REMOTE_<index>" with
 *   index 0, 1, ... in decimal:
 *       [REMOTE_0]
 *       deviceName = lun_backup      the device's name
 *       mountPath = /share/external/lun_backup
 *   Callers number remote devices as volumes NAS_REMOTE_VOLUME_BASE + index;
 *   the volume calls below know only the volumes of /etc/volume.conf.
 * - /etc/config/smb.conf: a share's configured volume is the volume whose
 *   mount point is its "path" or a folder above it (compared by path
 *   components after removing "." and ".." lexically; links are not
 *   followed). Share names match regardless of case, each run of blanks
 *   as one, as in Samba (the last "path" of all such sections counts);
 *   [global], [globals] and the lines before the first header are Samba's
 *   global section, no share.
 * - /var/log/kelvix_nas/storage.log: the storage trace (SM_TRACE).
 * The INI files are read through the configuration service (kelvix/conf.h)
 * under its shared lock; each call reads each file it needs once.
 *
 * Conventions
 * - Results are 0 or a negative NAS_* code (kelvix/result.h); volume and
 *   counts are positive / non-negative results. On failure out-parameters
 *   are left untouched.
 * - NAS_ERR_BAD_ARG (-2): a null pointer where one is required, an empty
 *   name, a volume number below 1. NAS_ERR_NOT_EXIST (-6): no such volume,
 *   share, drive, device or setting (a missing file holds none).
 *   NAS_ERR_FAIL (-1): the volume exists but is not mounted, or the mount
 *   table cannot be read. NAS_ERR_OPEN (-3): a configuration file exists
 *   but cannot be opened, locked or read as a file (the configuration
 *   service's code, passed on). NAS_ERR_NO_MEMORY (-10): an allocation
 *   failed. NAS_ERR_BUFFER_TOO_SMALL (-9): a caller array holds fewer
 *   entries than the result.
 * - Texts are copied into caller buffers (`buf`, capacity `size` bytes) cut
 *   to size - 1 bytes and terminated; a null buffer or a size below 1 is
 *   NAS_ERR_BAD_ARG.
 */
#ifndef KELVIX_VOLUME_H
#define KELVIX_VOLUME_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/* Capacities (bytes, terminator included) of the record texts. */
#define NAS_VOLUME_MAPPING_LEN 128
#define NAS_VOLUME_NAME_LEN 64
#define NAS_VOLUME_STATUS_LEN 64
#define NAS_VOLUME_PATH_LEN 256
#define NAS_VOLUME_DEVICE_LEN 256

/* Volume file-system types (fsType in /etc/volume.conf). Other numbers
 * are reported as stored. */
#define NAS_VOLUME_FS_UNKNOWN 0
#define NAS_VOLUME_FS_EXT3 8
#define NAS_VOLUME_FS_EXT4 9

/* Raw-disk file-system types (GetRawDiskFSType), from the type name in the
 * mount table: vfat 1, ntfs/ntfs3 2, exfat 3, hfsplus 4, xfs 5, ext2 6,
 * ext3 7, ext4 8, btrfs 10; any other name NAS_RAW_FS_UNKNOWN. */
#define NAS_RAW_FS_UNKNOWN 0
#define NAS_RAW_FS_VFAT 1
#define NAS_RAW_FS_NTFS 2
#define NAS_RAW_FS_EXFAT 3
#define NAS_RAW_FS_HFSPLUS 4
#define NAS_RAW_FS_XFS 5
#define NAS_RAW_FS_EXT2 6
#define NAS_RAW_FS_EXT3 7
#define NAS_RAW_FS_EXT4 8
#define NAS_RAW_FS_BTRFS 10

/* Remote device index i is volume NAS_REMOTE_VOLUME_BASE + i to callers. */
#define NAS_REMOTE_VOLUME_BASE 1000

/* Trace levels of SM_TRACE (other levels are written as given). */
#define SM_TRACE_ERROR 1
#define SM_TRACE_INFO 8

/* One volume's configuration, as /etc/volume.conf states it. Texts longer
 * than their capacity are cut, before the first UTF-8 character that does
 * not fit whole (the mapping name never is: see above). */
typedef struct nas_volume_conf {
  int vol_no;
  int drive_no;
  int fs_type;
  char mapping_name[NAS_VOLUME_MAPPING_LEN];
  char vol_name[NAS_VOLUME_NAME_LEN];
  char status[NAS_VOLUME_STATUS_LEN];
} NAS_VOLUME_CONF;

/* The configuration with the volume's mount state. */
typedef struct nas_volume_conf_ex {
  NAS_VOLUME_CONF conf;
  int mounted;                            /* 1 when mounted, else 0 */
  char mount_path[NAS_VOLUME_PATH_LEN];   /* "/share/<mapping name>" */
  char device[NAS_VOLUME_DEVICE_LEN];     /* the mounted device; "" when not mounted */
} NAS_VOLUME_CONF_EX;

/* ---- Mount paths ---------------------------------------------------- */

/* Copies the mount path of volume `vol_no` into `buf`. Returns 0;
 * NAS_ERR_NOT_EXIST when there is no such volume, NAS_ERR_FAIL when it is
 * not mounted. */
KELVIX_API int Volume_Get_Mount_Path(int vol_no, char *buf, int size);

/* Gives the default volume's number in *vol_no and its mount path in
 * `buf`. Returns 0; NAS_ERR_NOT_EXIST when the setting is missing, not a
 * positive number, or names no volume; NAS_ERR_FAIL when that volume is not
 * mounted; NAS_ERR_BAD_ARG for a null `vol_no` or buffer. */
KELVIX_API int Get_Default_Volume_Path(int *vol_no, char *buf, int size);

/* ---- Which volume --------------------------------------------------- */

/* *vol_no = the mounted volume that holds the folder of share `share`.
 * Returns 0 (*vol_no > 0); NAS_ERR_NOT_EXIST when the share does not exist,
 * has no path, or no volume holds it; NAS_ERR_FAIL when its volume is not
 * mounted. */
KELVIX_API int Volume_Get_Vol_ID_For_Share(const char *share, int *vol_no);

/* *vol_no = the volume whose mount point is `path` or a folder above it
 * (mounted or not). Returns 0 (*vol_no > 0); NAS_ERR_NOT_EXIST when no
 * volume's mount point covers the path; NAS_ERR_BAD_ARG for a null, empty
 * or relative path. */
KELVIX_API int Volume_Get_Vol_ID_By_Mount_Path(const char *path, int *vol_no);

/* Returns the lowest-numbered volume on drive `drive_no` (> 0);
 * NAS_ERR_NOT_EXIST when no volume is on it; NAS_ERR_BAD_ARG for a drive
 * number below 1. */
KELVIX_API int Get_Volume_No_For_Drive(int drive_no);

/* Returns the volume configured for share `share` (> 0): the one its path
 * lies on, mounted or not. NAS_ERR_NOT_EXIST as Volume_Get_Vol_ID_For_Share. */
KELVIX_API int Get_Configured_Vol_No_For_Share(const char *share);

/* Fills `vol_nos` (room for `max` numbers) with the distinct volumes that
 * the shares of smb.conf are configured on, in increasing order, and
 * returns their count (0 when no share lies on a volume). With a null
 * array and max 0 only the count is returned. NAS_ERR_BUFFER_TOO_SMALL
 * when there are more than `max` (the array then untouched);
 * NAS_ERR_BAD_ARG for a negative max or a null array with max > 0. */
KELVIX_API int Get_All_Configured_Vol_For_Share_Ex(int *vol_nos, int max);

/* ---- Volume records ------------------------------------------------- */

/* Fills *conf with volume `vol_no`'s configuration. Returns 0;
 * NAS_ERR_NOT_EXIST when there is no such volume. */
KELVIX_API int Get_One_Volume_Conf(int vol_no, NAS_VOLUME_CONF *conf);

/* As Get_One_Volume_Conf, with the mount state. */
KELVIX_API int Get_One_Volume_Conf_Ex(int vol_no, NAS_VOLUME_CONF_EX *conf);

/* Sets *list to a newly allocated array of every volume, in increasing
 * volume number, and returns the count; the caller releases the array with
 * Free_Volume_Conf_List. With no volume (also without /etc/volume.conf)
 * returns 0 and sets *list to null. */
KELVIX_API int Get_All_Volumes_Conf_Ex_2(NAS_VOLUME_CONF_EX **list);

/* Releases a list of Get_All_Volumes_Conf_Ex_2; null is a no-op. */
KELVIX_API void Free_Volume_Conf_List(NAS_VOLUME_CONF_EX *list);

/* Fills `list` (room for `max` records) with every volume, in increasing
 * volume number, and returns the count. With a null list and max 0 only
 * the count is returned. NAS_ERR_BUFFER_TOO_SMALL when there are more than
 * `max` (the list then untouched); NAS_ERR_BAD_ARG for a negative max or a
 * null list with max > 0. */
KELVIX_API int Volume_Enumerate(NAS_VOLUME_CONF *list, int max);

/* ---- Mount points and devices --------------------------------------- */

/* Copies the mount path of the volume on drive `drive_no` (the
 * lowest-numbered one). Returns 0; NAS_ERR_NOT_EXIST when no volume is on
 * the drive; NAS_ERR_FAIL when it is not mounted. */
KELVIX_API int Get_MP_String(int drive_no, char *buf, int size);

/* Copies the mount point's name (the mapping name) of the volume on drive
 * `drive_no`, mounted or not. Returns 0; NAS_ERR_NOT_EXIST when no volume
 * is on the drive. */
KELVIX_API int Get_MP_Name(int drive_no, char *buf, int size);

/* Copies the mount point of the volume whose mapping name is
 * `mapping_name` (exact). Returns 0; NAS_ERR_NOT_EXIST when no volume has
 * that name; NAS_ERR_FAIL when it is not mounted. */
KELVIX_API int Get_Mount_Point(const char *mapping_name, char *buf, int size);

/* Copies the device mounted at `mount_path` (a trailing "/" ignored), as
 * the mount table names it ("/dev/mapper/cachedev1"). Returns 0;
 * NAS_ERR_NOT_EXIST when nothing is mounted there. */
KELVIX_API int Get_Mount_DevName(const char *mount_path, char *buf, int size);

/* Copies the mount point that an external block device gets:
 * "/share/external/<name>" for the device "/dev/<name>" or "<name>".
 * Returns 0; NAS_ERR_BAD_ARG when the name is empty, ".", "..", or (after
 * "/dev/") holds a "/". Nothing is read or created. */
KELVIX_API int Blk_Dev_Generate_Mount_Point(const char *device, char *buf, int size);

/* ---- File systems and status ---------------------------------------- */

/* Returns the file-system type of volume `vol_no` (NAS_VOLUME_FS_*, >= 0);
 * NAS_ERR_NOT_EXIST when there is no such volume. */
KELVIX_API int Volume_Get_FS_Type(int vol_no);

/* Returns the file-system type (NAS_RAW_FS_*, >= 0) that the mount table
 * gives for the device `device` ("/dev/<name>", or "<name>" for
 * "/dev/<name>"); NAS_ERR_NOT_EXIST when the device is not mounted. */
KELVIX_API int GetRawDiskFSType(const char *device);

/* Copies the status text of volume `vol_no` (empty when not set). Returns
 * 0; NAS_ERR_NOT_EXIST when there is no such volume. */
KELVIX_API int Get_Volume_Message_Ex2(int vol_no, char *buf, int size);

/* ---- Remote devices ------------------------------------------------- */

/* Copies the mount path of the remote device named `device` (exact).
 * Returns 0; NAS_ERR_NOT_EXIST when no remote device has that name or it
 * has no mount path. */
KELVIX_API int FindRemoteDeviceLunMountPath(const char *device, char *buf, int size);

/* Copies the name of remote device `index` (>= 0). Returns 0;
 * NAS_ERR_NOT_EXIST when there is no such device; NAS_ERR_BAD_ARG for a
 * negative index. */
KELVIX_API int IndexToRemoteDevice(int index, char *buf, int size);

/* ---- Storage trace -------------------------------------------------- */

/*
 * Formats `fmt` (printf) and appends one line to the storage trace
 * /var/log/kelvix_nas/storage.log (mode 0640 when created), with five
 * fields separated by a tab:
 *   time (local, "YYYY-MM-DD HH:MM:SS"), level (decimal), program, process
 *   id, message
 * One line feed at the end of the message is dropped; backslash, tab, CR
 * and LF inside it are written as "\\", "\t", "\r", "\n", so that a call is
 * always one line. Never pass secrets. Returns 0, or -1 when the message
 * cannot be formatted (a null format) or the log cannot be written.
 */
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
KELVIX_API int SM_TRACE(int level, const char *fmt, ...);

KELVIX_END_DECLS

#endif /* KELVIX_VOLUME_H */
