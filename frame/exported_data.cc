// Definitions of the reserved exported globals, all zero.
#include <kelvix/exported_data.h>

extern "C" {
int exit_failure = 0;
char **ignorelist = nullptr;
int ignorelistnum = 0;
int g_do_comp = 0;
int g_do_other_comp = 0;
int g_list_num = 0;
NASLOG_EVENT a_event = {};
char cwd_buff[NAS_CWD_BUFF_LEN] = {};
char **g_share_list = nullptr;
int VDMC_OP_ENUM = 0;
int VDMC_SUBOP_ENUM = 0;
char log_file[NAS_LOG_FILE_LEN] = {};
}
