#pragma once
// Cutting a text at a separator, shared by the rule files of the IBAN engine and the SEPA unit.
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// A dynamic array of texts.
using TStringDynArray = std::vector<std::string>;

// Parts = the pieces of Text between the occurrences of Separator (case-sensitive), untrimmed:
// "a;b" -> "a", "b"; "a;" -> "a", ""; ";a" -> "", "a"; "a" -> "a". A Text that is empty after trimming
// gives no piece; an empty Separator gives Text as the one piece. At most 20 pieces: the 20th holds
// the rest of the text behind the 19th separator, further separators included.
void SplitText(std::string_view Text, std::string_view Separator, TStringDynArray& Parts);

}  // namespace fw
