#pragma once
// The database file both windows work on. The IBAN window's Edit6 sets it as the user edits it;
// the SEPA window and the BIC lookup read it. A Windows-1252 text, as the windows show it.
#include <string>

namespace DatabasePath {

const std::string& Current();
void Set(const std::string& Path);

}  // namespace DatabasePath
