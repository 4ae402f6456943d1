// Reading the volume service's files (formats in kelvix/volume.h) through
// the configuration service. Each function reads its file once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.h"
#include "frame/volume_record.h"

namespace nas::frame {

// Every volume of /etc/volume.conf, by increasing number; none when the
// file is missing.
Result<std::vector<Volume>> read_volumes();

// The "Default Volume" setting of the system configuration, when it is a
// number.
Result<std::optional<int>> read_default_volume();

// Every remote device, by increasing index; none when the file is missing.
Result<std::vector<RemoteDevice>> read_remote_devices();

// The "path" of share `share` (name matched regardless of case), when the
// share exists and has one.
Result<std::optional<std::string>> read_share_path(std::string_view share);

// The "path" of every share section that has one.
Result<std::vector<std::string>> read_share_paths();

}  // namespace nas::frame
