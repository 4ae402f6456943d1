#include "tools/kelvix-nas/cli.h"

namespace nas::cli {

std::vector<std::span<const Command>> all_commands() {
  return {
      frame_commands(),
      volume_commands(),
      conf_commands(),
      accounts_commands(),
      userdb_commands(),
      shares_commands(),
      share_access_commands(),
  };
}

}  // namespace nas::cli
