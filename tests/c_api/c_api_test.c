/* Built as C99: every public header compiles as C, and the library's C
 * interface links and answers from a C program. */
#define _POSIX_C_SOURCE 200809L
#include "all_headers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int failures = 0;

static void check_userdb(void);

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
  CHECK(Check_Share_Name_Legal("docs") == 0 && Check_Share_Name_Legal("a/b") == NAS_ERR_ILLEGAL_NAME);
  CHECK(Is_Reserved_Share("USBDisk1") == 1 && Is_Legal_String("a:b") == 0);
  CHECK(sizeof(((NAS_SHARE_CREATE_INFO *)0)->name) == 65 && Create_NAS_Share(NULL) == NAS_ERR_BAD_ARG);
  CHECK(Get_NAS_User_Security_For_Share(NULL, "docs") == 0);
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
  {
    SMB_SHARE_RECORD *slot = NULL;
    SMB_USER_NODE node;
    memset(&node, 0, sizeof node);
    strcpy(node.name, "alice");
    CHECK(sizeof node.name == 264 && sizeof slot->name == 65 && sizeof slot->snapsync_alais == 32);
    CHECK(Open_SMB(NULL) == NAS_ERR_BAD_ARG && Close_And_Sync_SMB(&slot, 0) == -1 && slot == NULL);
    CHECK(Remove_User_From_List(&node, "Alice") == &node && Remove_User_From_Section(NULL, "alice") == NULL);
    SMB_Free_Share_Info(NULL);
  }
  CHECK(g_list_num == 0 && a_event.severity == 0 && log_file[0] == '\0');
  check_userdb();
  if (failures == 0) printf("c_api: all checks passed\n");
  return failures == 0 ? 0 : 1;
}

/* A record through a database of the shared layout, from C. */
static void check_userdb(void) {
  char path[64];
  char journal[80];
  Address_Book_Info record;
  Address_Book_Info found;
  snprintf(path, sizeof path, "/tmp/kelvix-c-api-%ld.db", (long)getpid());
  snprintf(journal, sizeof journal, "%s-journal", path);
  remove(path);
  CHECK(Address_Book_DB_Create_Tbl(path) == 0);
  CHECK(Init_Address_Book_Info(&record) == &record);
  record.type = 1;
  record.uid = 5;
  record.FN = Address_Book_DB_Copy(record.FN, "c'user");
  CHECK(Address_Book_Add_Info(path, &record) == 0);
  CHECK(Free_Address_Book_Info(&record) == 0);
  Init_Address_Book_Info(&found);
  CHECK(Address_Book_Query_By_Name(path, "c'user", 1, &found) == 0);
  CHECK(found.uid == 5 && found.type == 1 && strcmp(found.FN, "c'user") == 0 && found.N[0] == '\0');
  Free_Address_Book_Info(&found);
  CHECK(Address_Book_Query_Count(path, 1, 0, 0, 0) == 1);
  CHECK(Address_Book_Query_By_Name(path, "nobody", 3, &found) == NAS_ERR_OUT_OF_RANGE);
  {
    const char *const columns[] = {"TEL"};
    CHECK(User_Group_DB_Update_Columns(NULL, columns, 1) == NAS_ERR_INVALID);
  }
  CHECK(Check_Address_Book_DB(path) == NAS_ERR_FAIL);
  remove(path);
  remove(journal);
}
