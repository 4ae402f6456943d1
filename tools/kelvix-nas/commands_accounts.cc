// user exact|type|id|classify|in-group, group exact|type|id, domain refresh.
#include <kelvix/accounts.h>
#include <kelvix/result.h>

#include <string>

#include "tools/kelvix-nas/cli.h"

namespace nas::cli {

namespace {

const char *user_kind(int type) {
  switch (type) {
    case NAS_USER_TYPE_LOCAL: return "local";
    case NAS_USER_TYPE_DOMAIN: return "domain";
    case NAS_USER_TYPE_BOTH: return "both";
    default: return "unknown";
  }
}

// Runs an exact-name call on a copy of the argument; the call keeps the
// length, so the copy's own storage is enough.
int exact(int (*settle)(char *), const Invocation &in, Json &reply) {
  std::string name = in.args[0];
  const int rc = settle(name.data());
  if (rc != NAS_OK) return rc;
  reply.set("name", name);
  return NAS_OK;
}

int cmd_user_exact(const Invocation &in, Json &reply) { return exact(Get_Exact_System_User_Name, in, reply); }
int cmd_group_exact(const Invocation &in, Json &reply) { return exact(Get_Exact_System_Group_Name, in, reply); }

int cmd_user_type(const Invocation &in, Json &reply) {
  const int type = NAS_Get_User_Type(in.args[0].c_str());
  reply.set("name", in.args[0]);
  reply.set("type", type);
  reply.set("kind", user_kind(type));
  return NAS_OK;
}

int cmd_group_type(const Invocation &in, Json &reply) {
  const int type = NAS_Get_Group_Type(in.args[0].c_str());
  if (type == 0) return NAS_ERR_NO_USER;
  reply.set("name", in.args[0]);
  reply.set("type", type);
  return NAS_OK;
}

int cmd_user_id(const Invocation &in, Json &reply) {
  const int uid = Get_System_User_ID(in.args[0].c_str());
  if (uid < 0) return uid;
  reply.set("name", in.args[0]);
  reply.set("uid", uid);
  return NAS_OK;
}

int cmd_group_id(const Invocation &in, Json &reply) {
  const int gid = Get_System_Group_ID(in.args[0].c_str());
  if (gid < 0) return gid;
  reply.set("name", in.args[0]);
  reply.set("gid", gid);
  return NAS_OK;
}

int cmd_user_classify(const Invocation &in, Json &reply) {
  const char *name = in.args[0].c_str();
  std::string spelling = in.args[0];
  const int found = Get_Exact_System_User_Name(spelling.data());
  if (found != NAS_OK && found != NAS_ERR_NO_USER) return found;
  reply.set("name", in.args[0]);
  reply.set("exact", found == NAS_OK ? Json(spelling) : Json());
  reply.set("reserved", Is_Reserved_User(name) != 0);
  reply.set("hidden", Is_Hidden_User(name) != 0);
  reply.set("hidden_by_uid", Is_Hidden_User_By_Name(found == NAS_OK ? spelling.c_str() : name) != 0);
  reply.set("local", Is_System_Local_User(name) != 0);
  reply.set("system", Is_System_User(name) != 0);
  reply.set("type", user_kind(NAS_Get_User_Type(name)));
  return NAS_OK;
}

int cmd_user_in_group(const Invocation &in, Json &reply) {
  reply.set("user", in.args[0]);
  reply.set("group", in.args[1]);
  reply.set("member", User_Belongs_To_Group(in.args[0].c_str(), in.args[1].c_str()) == 1);
  return NAS_OK;
}

int cmd_domain_refresh(const Invocation &, Json &reply) {
  int users = 0;
  int groups = 0;
  const int rc = Refresh_Domain_Name_Cache(&users, &groups);
  if (rc != NAS_OK) return rc;
  reply.set("users", users);
  reply.set("groups", groups);
  return NAS_OK;
}

constexpr Command kCommands[] = {
    {"user exact", "NAME", cmd_user_exact, 1, 1},
    {"user type", "NAME", cmd_user_type, 1, 1},
    {"user id", "NAME", cmd_user_id, 1, 1},
    {"user classify", "NAME", cmd_user_classify, 1, 1},
    {"user in-group", "USER GROUP", cmd_user_in_group, 2, 2},
    {"group exact", "NAME", cmd_group_exact, 1, 1},
    {"group type", "NAME", cmd_group_type, 1, 1},
    {"group id", "NAME", cmd_group_id, 1, 1},
    {"domain refresh", "", cmd_domain_refresh, 0, 0},
};

}  // namespace

std::span<const Command> accounts_commands() { return kCommands; }

}  // namespace nas::cli
