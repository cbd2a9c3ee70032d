#pragma once
// The filter of a data set, evaluated over its fetched records.
//
// Grammar (keywords in any case):
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | "(" expr ")" | comparison
//   comparison := operand op operand | operand IS [NOT] NULL
//   op         := = | <> | != | < | > | <= | >= | LIKE | NOT LIKE
//   operand    := field name (letters, digits, "_", bytes from 0x80; or [any name])
//               | 'text' ('' for a quote) | number (1, -2, 1.5, 1,5) | TRUE | FALSE | NULL
//               | #date# (#02.01.2013#, #2013-01-02#, with an optional time)
// Comparisons follow the field's type: a text compared with a number, date or Boolean field is
// converted to that type ('02.01.2013', '1,5', 'Wahr'); text fields compare as text. LIKE takes
// "*" or "%" for any run of characters and "_" or "?" for one. "= 'M*'" matches the prefix M
// unless foNoPartialCompare is set. A comparison with a NULL value is false, except "= NULL" and
// "<> NULL" (and IS [NOT] NULL).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Variant.h"
#include "framework/db/Field.h"
#include "framework/db/SetOf.h"

namespace fw {

enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSetOf<TFilterOption>;

struct TFilterNode;

// A parsed filter expression; parse once, evaluate per record.
class TFilterExpression {
 public:
  // Parses Text. A text that does not follow the grammar raises EDatabaseError
  // "Filterausdruck 'Text' ist ungültig: <reason>". An empty or blank text accepts every record.
  explicit TFilterExpression(std::string_view Text);
  ~TFilterExpression();
  TFilterExpression(TFilterExpression&&) noexcept;
  TFilterExpression& operator=(TFilterExpression&&) noexcept;

  const std::string& Text() const { return Text_; }
  // Field names the expression reads, each once, in order of first use.
  const std::vector<std::string>& FieldNames() const { return Names_; }
  // Values[i] and Types[i] belong to FieldNames()[i]; both must have FieldNames().size() items.
  // Never raises: a value that cannot be converted for a comparison makes that comparison false.
  bool Evaluate(const std::vector<TFieldType>& Types, const std::vector<Variant>& Values, TFilterOptions Options) const;

 private:
  std::string Text_;
  std::vector<std::string> Names_;
  std::unique_ptr<TFilterNode> Root_;
};

}  // namespace fw
