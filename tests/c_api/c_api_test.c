/* Built as C99: every public header compiles as C, and the library's C
 * interface links and answers from a C program. */
#include "all_headers.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                 \
  do {                                                              \
    if (!(cond)) {                                                  \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                   \
    }                                                               \
  } while (0)

int main(void) {
  char word[16];
  char escaped[16];
  char list[24] = "alice,bob";
  char field[8];
  char mount_point[NAS_VOLUME_PATH_LEN];
  NAS_VOLUME_CONF conf;
  char user[NAS_USER_NAME_MAX + 1] = "ROOT";
  CHECK(Get_Command_Line_Parameter_String("it's", word, (int)sizeof word) == 11);
  CHECK(strcmp(word, "'it'\"'\"'s'") == 0);
  CHECK(Str_Trans_CmdStr("a$b", escaped) == 4);
  CHECK(vrex_exec(NULL, NULL, NULL, "/bin/sh", "-c", "exit 3", (char *)NULL) == 768);
  CHECK(NAS_ERR_ILLEGAL_NAME == -24);
  {
    char value[8];
    CHECK(Conf_Get_Field("/nonexistent/c_api.conf", "s", "k", value, (int)sizeof value) == NAS_ERR_OPEN);
    CHECK(Conf_Set_Field("/nonexistent/c_api.conf", "s", "k=", "v") == NAS_ERR_BAD_ARG);
    CHECK(Get_Private_Profile_Integer("s", "k", 7, "/nonexistent/c_api.conf") == 7);
  }
  CHECK(Insert_String_Field(list, 2, ',', "@staff", (int)sizeof list) == 0);
  CHECK(Get_String_Field(list, 2, ',', field, (int)sizeof field) == 0 && strcmp(field, "@staff") == 0);
  CHECK(Get_String_Field(list, 4, ',', field, (int)sizeof field) == NAS_ERR_FAIL);
  CHECK(compare_case_string("Docs", "docs") == 0 && compare_string("Docs", "docs") != 0);
  CHECK(Blk_Dev_Generate_Mount_Point("/dev/sdb1", mount_point, (int)sizeof mount_point) == 0);
  CHECK(strcmp(mount_point, "/share/external/sdb1") == 0);
  CHECK(Get_One_Volume_Conf(0, &conf) == NAS_ERR_BAD_ARG && Get_Volume_No_For_Drive(0) == NAS_ERR_BAD_ARG);
  CHECK(Is_Reserved_User("ADMIN") == 1 && Is_Hidden_User_By_Uid(65534) == 1 && Is_Hidden_User_By_Uid(0) == 0);
  CHECK(Get_Exact_System_User_Name(user) == NAS_OK && strcmp(user, "root") == 0);
  CHECK(Get_System_User_ID("root") == 0 && Is_LDAP_Enable() == 0);
  CHECK(g_list_num == 0 && a_event.severity == 0 && log_file[0] == '\0');
  if (failures == 0) printf("c_api: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
