/*
 * Keeps one path string for the whole program, empty until Set runs.
 */
#include "app/DatabasePath.h"

namespace DatabasePath {

namespace {
std::string Path;
}  // namespace

const std::string& Current() { return Path; }
void Set(const std::string& NewPath) { Path = NewPath; }

}  // namespace DatabasePath
