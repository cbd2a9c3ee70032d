#pragma once
// The ISO 20022 schemas the build installs beside the programs (bin/xsd/), where the tests run.
#include <string>

#include "framework/core/Os.h"

namespace nvx_test {

// The file of schema Name ("pain.001.001.09") in the folder beside the test program.
inline std::string SchemaFile(const std::string& Name) { return fw::ExecutableFolder() + "xsd/" + Name + ".xsd"; }

}  // namespace nvx_test
