#pragma once
// The one temporary folder of the tests, benchmarks and fuzzers. Header only, so that programs
// without the test framework can use it too.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/core/Exceptions.h"

namespace nvx_test {

// A folder of its own below $NVX_TMP (or the system's temporary folder), removed with everything in
// it at destruction. Raises fw::Exception when it cannot be created.
class TTempFolder {
 public:
  TTempFolder() {
    const char* Env = std::getenv("NVX_TMP");
    std::string Base = Env && *Env ? Env : std::filesystem::temp_directory_path().string();
    std::string Templ = Base + "/nvx-test-XXXXXX";
    if (!mkdtemp(Templ.data())) throw fw::Exception("Tempor\xE4rer Ordner kann nicht angelegt werden: " + Templ);
    Path_ = Templ + "/";
  }
  ~TTempFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(Path_, Ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // With a trailing '/'.
  const std::string& Path() const { return Path_; }
  // Path() + Name.
  std::string File(const std::string& Name) const { return Path_ + Name; }

 private:
  std::string Path_;
};

}  // namespace nvx_test
