#pragma once
// The texts of elements in a document as the writer lays it out (no attributes on the tags
// looked for), for tests that look at a few elements of a whole document.
#include <string>
#include <vector>

namespace nvx_test {

// The contents of every <Tag>...</Tag> of Xml, in their order.
inline std::vector<std::string> Elements(const std::string& Xml, const std::string& Tag) {
  std::vector<std::string> Out;
  const std::string Open = "<" + Tag + ">", Close = "</" + Tag + ">";
  for (size_t P = Xml.find(Open); P != std::string::npos; P = Xml.find(Open, P + 1)) {
    const size_t Start = P + Open.size();
    const size_t End = Xml.find(Close, Start);
    if (End == std::string::npos) break;
    Out.push_back(Xml.substr(Start, End - Start));
  }
  return Out;
}

}  // namespace nvx_test
