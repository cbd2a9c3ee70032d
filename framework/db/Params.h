#pragma once
// Command parameters. A command text names its parameters as ":name"; ParseSqlParams finds them
// outside quoted literals, quoted names and comments of the dialect (SqlLexer.h), replaces each by
// the provider's marker "?" and lists the names in order of appearance ("::" stands for one literal
// colon). Values are bound to
// the provider as real parameters, never pasted into the command text.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Variant.h"
#include "framework/db/Field.h"
#include "framework/db/SqlLexer.h"

namespace fw {

enum TParameterDirection { pdUnknown, pdInput, pdOutput, pdInputOutput, pdReturnValue };

struct TParsedSql {
  std::string Sql;                 // the text with every parameter replaced by "?"
  std::vector<std::string> Names;  // one name per "?", in order; a name used twice appears twice
};

// A parameter name starts with a letter, "_" or a byte of 0x80 and above and goes on with those and
// digits; :"any text" names a parameter with blanks. A ":" before anything else stays as it is
// ("12:30", "#14:05#"). Never fails.
TParsedSql ParseSqlParams(std::string_view Sql, TSqlDialect Dialect = TSqlDialect::Standard);
// The parameter name that the ":" token Tokens[I] of Sql starts by the rules above; empty when it
// starts none. For scanners that walk the tokens themselves (master values put into a text).
std::string ParamNameAt(std::string_view Sql, const std::vector<TSqlToken>& Tokens, std::size_t I);

// For a NULL value at the end of the SQL text R written so far: a comparison "x =" becomes the
// test "x IS NULL", "x <>" and "x !=" become "x IS NOT NULL" (blanks before the value allowed), and
// the result is true; R ends in anything else: false, R unchanged. A comparison with NULL matches
// no row; the test matches the rows without a value, as a master-detail link of a NULL key should.
bool EndWithNullTest(std::string& R);
// Sql with every marker of a parameter named in NullNames (ignoring case) that ends a comparison
// "=", "<>" or "!=" made an IS NULL or IS NOT NULL test (EndWithNullTest); other markers stay.
std::string NullParamsAsTests(std::string_view Sql, TSqlDialect Dialect, const std::vector<std::string>& NullNames);

class TParam {
 public:
  std::string Name;
  TFieldType DataType = ftUnknown;
  TParameterDirection Direction = pdInput;
  int Size = 0;

  // Empty until a value is set. SetValue with DataType ftUnknown takes the type from the value.
  const Variant& Value() const { return Value_; }
  void SetValue(const Variant& V);
  bool IsNull() const { return Value_.IsNullOrEmpty(); }
  void Clear() { Value_ = Variant::Null(); }
  std::string AsString() const { return VarToStr(Value_); }
  long long AsInteger() const { return Value_.AsInt(); }
  void SetAsString(std::string_view S);
  void SetAsInteger(long long V);
  void SetAsFloat(double V);
  void SetAsDateTime(TDateTime V);
  void SetAsBoolean(bool V);

 private:
  Variant Value_;
};

class TParams {
 public:
  TParams() = default;
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  int Count() const { return static_cast<int>(Items_.size()); }
  // 0-based; EDatabaseError outside the list. References stay valid until the item is deleted.
  TParam& operator[](int Index);
  const TParam& operator[](int Index) const;
  TParam& Items(int Index) { return (*this)[Index]; }
  TParam& AddParameter();
  TParam& CreateParameter(std::string Name, TFieldType DataType, TParameterDirection Direction, int Size,
                          const Variant& Value = Variant());
  // ASCII case-insensitive; nullptr when absent.
  TParam* FindParam(std::string_view Name);
  const TParam* FindParam(std::string_view Name) const;
  // As FindParam; EDatabaseError "Parameter 'Name' nicht gefunden" when absent.
  TParam& ParamByName(std::string_view Name);
  int IndexOf(std::string_view Name) const;
  void Delete(int Index);
  void Clear();
  // Copies names, types, directions and values of Source.
  void Assign(const TParams& Source);

  // Parses Sql (ParseSqlParams). With DoCreate the list is rebuilt from the names in order of first
  // appearance, keeping type and value of parameters that existed under the same name. Returns the
  // text with "?" markers.
  std::string ParseSQL(std::string_view Sql, bool DoCreate, TSqlDialect Dialect = TSqlDialect::Standard);

  // Set by every change of the list (not of values); the provider layer clears it after handing the
  // parameters over.
  bool Modified() const { return Modified_; }
  void SetModified(bool M) { Modified_ = M; }

 private:
  std::vector<std::unique_ptr<TParam>> Items_;
  bool Modified_ = false;
};

}  // namespace fw
