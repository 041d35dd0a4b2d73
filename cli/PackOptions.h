// The command line of the packer:
//   orvalen-pack [OPTIONS] INPUT... -o OUTPUT
#pragma once

#include <string>
#include <vector>

#include "pack/Pack.h"

namespace orv::cli {

extern const char* const kPackUsage;

enum class PackCommand { Pack, Help, Version };

// A BadRequest failure for arguments that do not form a command line of the
// packer (exit 2).
Result ParsePackOptions(const std::vector<std::string>& args, orv::pack::PackRequest* request, PackCommand* command);

}  // namespace orv::cli
