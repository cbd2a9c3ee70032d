#include "framework/core/SplitText.h"

namespace fw {

namespace {
constexpr size_t kMaxParts = 20;

bool IsBlankOnly(std::string_view S) {
  for (char C : S)
    if (static_cast<unsigned char>(C) > ' ') return false;
  return true;
}
}  // namespace

void SplitText(std::string_view Text, std::string_view Separator, TStringDynArray& Parts) {
  Parts.clear();
  if (IsBlankOnly(Text)) return;
  if (Separator.empty()) {
    Parts.emplace_back(Text);
    return;
  }
  std::string_view Rest = Text;
  size_t P = Rest.find(Separator);
  while (P != std::string_view::npos && Parts.size() < kMaxParts - 1) {
    Parts.emplace_back(Rest.substr(0, P));
    Rest.remove_prefix(P + Separator.size());
    P = Rest.find(Separator);
  }
  // The rest behind the last cut separator, or the whole text when there was none; the last of
  // the 20 pieces keeps whatever separators remain in it.
  Parts.emplace_back(Rest);
}

}  // namespace fw
