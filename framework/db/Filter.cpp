/*
 * Turns a filter text into a tree once and then tests one record at a time against it. TParser
 * reads one token ahead and descends from OR through AND to single comparisons, entering each new
 * field name in the expression's name list and leaving just its index in the tree. Evaluation
 * walks that tree, uses the index to fetch type and value from the caller's arrays, and brings
 * both sides of a comparison to one type before ordering them. Syntax errors surface while
 * parsing; a value that cannot be converted merely makes its comparison false.
 */
#include "framework/db/Filter.h"

#include <cmath>

#include "framework/core/Format.h"
#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/FieldConvert.h"

namespace fw {

namespace {

// Serves twice: as the kind of a token, and as LitKind to remember how a literal was written,
// which later decides the type two literals are compared in.
enum class TTok { End, Name, Text, Number, Date, LParen, RParen, Op, And, Or, Not, Like, Is, Null, True, False };

struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // name, literal text, number text or operator
  int Pos = 0;       // 1-based position in the filter text
};

enum class TOp { Eq, Ne, Lt, Gt, Le, Ge, Like, NotLike };

// Bounds the recursion of the parser, and with it the depth of the tree that Eval and the node
// destructors recurse through.
constexpr int MaxDepth = 200;

}  // namespace

// Stands outside the unnamed namespace because the header declares it as fw::TFilterNode. K
// selects which of the members below are meaningful; a default-built node is a Bool node with
// Value true and so accepts every record.
struct TFilterNode {
  enum Kind { And, Or, Not, Compare, IsNull, Bool } K = Bool;
  std::unique_ptr<TFilterNode> A;                  // Not
  std::vector<std::unique_ptr<TFilterNode>> Kids;  // And, Or (flat, so long chains stay shallow)
  // Compare / IsNull operands: a field slot (>= 0) or a literal.
  struct TOperand {
    // Index into the expression's field names, and so into the Types and Values given to Evaluate.
    // A value of 0 or more makes this operand a field, and the literal members are then ignored.
    int Slot = -1;
    TTok LitKind = TTok::Null;  // Text, Number, Date, True, False, Null
    Variant Lit;
    // Kept beside Lit because text comparisons use the spelling: against a text field, the number
    // 1,50 compares as "1,50" and does not equal "1,5".
    std::string LitText;  // the literal as written (texts unquoted)
  } L, R;
  TOp Op = TOp::Eq;
  bool Negate = false;  // IS NOT NULL
  bool Value = true;    // Bool node (empty filter)
};

namespace {

class TParser {
 public:
  // Reads the first token at once, so every parse method can rely on Tok_ being the next token not
  // yet consumed.
  TParser(std::string_view Text, std::vector<std::string>& Names) : S_(Text), Names_(Names) { Advance(); }

  std::unique_ptr<TFilterNode> ParseAll() {
    auto N = ParseOr(0);
    // ParseOr stops at the first token it cannot use. Without this check the rest of "A = 1 B =
    // 2", or a surplus ")", would be silently dropped.
    if (Tok_.Kind != TTok::End) Fail("unerwartetes '" + Tok_.Text + "' an Position " + IntToStr(Tok_.Pos));
    return N;
  }

  [[noreturn]] void Fail(const std::string& Reason) {
    throw EDatabaseError("Filterausdruck '" + std::string(S_) + "' ist ung\xFCltig: " + Reason);
  }

 private:
  static bool NameStart(unsigned char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C >= 0x80;
  }
  static bool NameChar(unsigned char C) { return NameStart(C) || (C >= '0' && C <= '9'); }
  static bool Digit(char C) { return C >= '0' && C <= '9'; }

  // Tells whether a "-" follows a complete operand. In "A = -1" the previous token is an operator,
  // so the minus is a sign; in "A -1" it follows a name, is not taken as a sign and ends as an
  // unexpected character.
  bool PrevIsOperand() const {
    switch (Prev_) {
      case TTok::Name:
      case TTok::Text:
      case TTok::Number:
      case TTok::Date:
      case TTok::RParen:
      case TTok::Null:
      case TTok::True:
      case TTok::False:
        return true;
      default:
        return false;
    }
  }

  // Replaces Tok_ with the next token and moves P_ behind it. Brackets, quotes and "#" are
  // stripped from the token text. At the end of the text it keeps delivering End, so calling it
  // again is harmless.
  void Advance() {
    // Must be saved before Tok_ is reset below, since PrevIsOperand needs the kind of the token
    // just left.
    Prev_ = Tok_.Kind;
    const size_t N = S_.size();
    while (P_ < N && static_cast<unsigned char>(S_[P_]) <= ' ') ++P_;
    Tok_ = TToken();
    Tok_.Pos = static_cast<int>(P_) + 1;
    if (P_ >= N) {
      Tok_.Kind = TTok::End;
      Tok_.Text = "Ende";
      return;
    }
    const char C = S_[P_];
    // Either quote character opens a text and only the same one closes it; doubled inside, it
    // stands for itself. 'O''Neil' gives O'Neil, and "O'Neil" gives the same.
    if (C == '\'' || C == '"') {
      std::string T;
      size_t I = P_ + 1;
      for (;;) {
        if (I >= N) Fail("Text ab Position " + IntToStr(Tok_.Pos) + " ist nicht abgeschlossen");
        if (S_[I] == C) {
          if (I + 1 < N && S_[I + 1] == C) {
            T += C;
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        T += S_[I++];
      }
      P_ = I;
      Tok_.Kind = TTok::Text;
      Tok_.Text = std::move(T);
      return;
    }
    // A bracketed name skips the keyword test further down, so [Like] is a field. Blanks inside
    // the brackets remain part of the name.
    if (C == '[') {
      const size_t E = S_.find(']', P_ + 1);
      if (E == std::string_view::npos) Fail("Feldname ab Position " + IntToStr(Tok_.Pos) + " ist nicht abgeschlossen");
      Tok_.Kind = TTok::Name;
      Tok_.Text = std::string(S_.substr(P_ + 1, E - P_ - 1));
      if (Trim(Tok_.Text).empty()) Fail("leerer Feldname an Position " + IntToStr(Tok_.Pos));
      P_ = E + 1;
      return;
    }
    // Only cuts out the text between the signs; ParseOperand checks that it is a date.
    if (C == '#') {
      const size_t E = S_.find('#', P_ + 1);
      if (E == std::string_view::npos) Fail("Datum ab Position " + IntToStr(Tok_.Pos) + " ist nicht abgeschlossen");
      Tok_.Kind = TTok::Date;
      Tok_.Text = std::string(S_.substr(P_ + 1, E - P_ - 1));
      P_ = E + 1;
      return;
    }
    if (C == '(' || C == ')') {
      Tok_.Kind = C == '(' ? TTok::LParen : TTok::RParen;
      Tok_.Text = std::string(1, C);
      ++P_;
      return;
    }
    if (C == '=' || C == '<' || C == '>' || C == '!') {
      std::string Op(1, C);
      if (P_ + 1 < N) {
        const char D = S_[P_ + 1];
        // Takes the longer operator first, otherwise "<=" would split into "<" and "=".
        if ((C == '<' && (D == '>' || D == '=')) || (C == '>' && D == '=') || (C == '!' && D == '=')) Op += D;
      }
      if (Op == "!") Fail("unerwartetes '!' an Position " + IntToStr(Tok_.Pos));
      P_ += Op.size();
      Tok_.Kind = TTok::Op;
      Tok_.Text = Op;
      return;
    }
    const bool Minus = C == '-' && P_ + 1 < N && Digit(S_[P_ + 1]) && !PrevIsOperand();
    if (Digit(C) || Minus) {
      size_t I = P_ + (Minus ? 1 : 0);
      while (I < N && Digit(S_[I])) ++I;
      // The separator belongs to the number only if a digit follows. "1,5" is one token, while
      // "1." gives the number 1 and then fails at the point.
      if (I + 1 < N && (S_[I] == '.' || S_[I] == ',') && Digit(S_[I + 1])) {
        ++I;
        while (I < N && Digit(S_[I])) ++I;
      }
      // Rejects "12abc" as a whole instead of reading a number followed by a name.
      if (I < N && NameChar(static_cast<unsigned char>(S_[I])))
        Fail("ung\xFCltige Zahl an Position " + IntToStr(Tok_.Pos));
      Tok_.Kind = TTok::Number;
      Tok_.Text = std::string(S_.substr(P_, I - P_));
      P_ = I;
      return;
    }
    if (NameStart(static_cast<unsigned char>(C))) {
      size_t I = P_;
      while (I < N && NameChar(static_cast<unsigned char>(S_[I]))) ++I;
      Tok_.Text = std::string(S_.substr(P_, I - P_));
      P_ = I;
      // The whole word has been read before it is compared, so a name such as ORT is not mistaken
      // for OR.
      const std::string U = UpperCase(Tok_.Text);
      if (U == "AND")
        Tok_.Kind = TTok::And;
      else if (U == "OR")
        Tok_.Kind = TTok::Or;
      else if (U == "NOT")
        Tok_.Kind = TTok::Not;
      else if (U == "LIKE")
        Tok_.Kind = TTok::Like;
      else if (U == "IS")
        Tok_.Kind = TTok::Is;
      else if (U == "NULL")
        Tok_.Kind = TTok::Null;
      else if (U == "TRUE")
        Tok_.Kind = TTok::True;
      else if (U == "FALSE")
        Tok_.Kind = TTok::False;
      else
        Tok_.Kind = TTok::Name;
      return;
    }
    Fail("unerwartetes Zeichen '" + std::string(1, C) + "' an Position " + IntToStr(Tok_.Pos));
  }

  // Depth grows by one for each NOT and each opening parenthesis. Chains of AND or OR do not add
  // to it, because their parts are siblings in Kids.
  void CheckDepth(int Depth) {
    if (Depth > MaxDepth) Fail("zu tief verschachtelt");
  }

  // A single term is returned without a wrapping node. "A=1 OR B=2 AND C=3" becomes Or[A=1,
  // And[B=2, C=3]], as ParseAnd has gathered its factors before OR is looked at.
  std::unique_ptr<TFilterNode> ParseOr(int Depth) {
    CheckDepth(Depth);
    auto L = ParseAnd(Depth);
    if (Tok_.Kind != TTok::Or) return L;
    auto N = std::make_unique<TFilterNode>();
    N->K = TFilterNode::Or;
    N->Kids.push_back(std::move(L));
    while (Tok_.Kind == TTok::Or) {
      Advance();
      N->Kids.push_back(ParseAnd(Depth));
    }
    return N;
  }

  std::unique_ptr<TFilterNode> ParseAnd(int Depth) {
    auto L = ParseFactor(Depth);
    if (Tok_.Kind != TTok::And) return L;
    auto N = std::make_unique<TFilterNode>();
    N->K = TFilterNode::And;
    N->Kids.push_back(std::move(L));
    while (Tok_.Kind == TTok::And) {
      Advance();
      N->Kids.push_back(ParseFactor(Depth));
    }
    return N;
  }

  std::unique_ptr<TFilterNode> ParseFactor(int Depth) {
    CheckDepth(Depth);
    if (Tok_.Kind == TTok::Not) {
      Advance();
      auto N = std::make_unique<TFilterNode>();
      N->K = TFilterNode::Not;
      // Takes one factor, not a whole term, so "NOT A=1 AND B=2" means (NOT A=1) AND B=2.
      N->A = ParseFactor(Depth + 1);
      return N;
    }
    if (Tok_.Kind == TTok::LParen) {
      // Remembered for the error message, because Advance overwrites Tok_.
      const int Open = Tok_.Pos;
      Advance();
      auto N = ParseOr(Depth + 1);
      if (Tok_.Kind != TTok::RParen) Fail("')' zur Klammer an Position " + IntToStr(Open) + " fehlt");
      Advance();
      return N;
    }
    return ParseComparison();
  }

  TFilterNode::TOperand ParseOperand() {
    TFilterNode::TOperand O;
    switch (Tok_.Kind) {
      case TTok::Name: {
        int Slot = -1;
        // Names differing only in case share one slot, and the first spelling is the one
        // FieldNames reports. In "Ort = 'A' OR ORT = 'B'" both operands get slot 0.
        for (size_t I = 0; I < Names_.size(); ++I)
          if (SameText(Names_[I], Tok_.Text)) Slot = static_cast<int>(I);
        if (Slot < 0) {
          Names_.push_back(Tok_.Text);
          Slot = static_cast<int>(Names_.size()) - 1;
        }
        O.Slot = Slot;
        break;
      }
      case TTok::Text:
        O.LitKind = TTok::Text;
        O.Lit = Variant(Tok_.Text);
        O.LitText = Tok_.Text;
        break;
      case TTok::Number: {
        O.LitKind = TTok::Number;
        O.LitText = Tok_.Text;
        std::string T = Tok_.Text;
        // The filter accepts point and comma alike, but TryStrToFloat reads the configured
        // separator, so both are mapped to it first.
        for (char& C : T)
          if (C == '.' || C == ',') C = FormatSettings.DecimalSeparator;
        double D = 0;
        if (!TryStrToFloat(T, D)) Fail("ung\xFCltige Zahl '" + Tok_.Text + "'");
        O.Lit = Variant(D);
        break;
      }
      case TTok::Date: {
        TDateTime D = 0;
        if (!dbconv::TryTextToDateTime(Tok_.Text, D)) Fail("ung\xFCltiges Datum '#" + Tok_.Text + "#'");
        O.LitKind = TTok::Date;
        O.Lit = Variant::FromDateTime(D);
        O.LitText = Tok_.Text;
        break;
      }
      case TTok::True:
      case TTok::False:
        O.LitKind = Tok_.Kind;
        O.Lit = Variant(Tok_.Kind == TTok::True);
        O.LitText = Tok_.Kind == TTok::True ? "True" : "False";
        break;
      case TTok::Null:
        O.LitKind = TTok::Null;
        O.Lit = Variant::Null();
        break;
      default:
        Fail("Feldname oder Wert erwartet an Position " + IntToStr(Tok_.Pos) + " (gefunden: '" + Tok_.Text + "')");
    }
    Advance();
    return O;
  }

  std::unique_ptr<TFilterNode> ParseComparison() {
    auto N = std::make_unique<TFilterNode>();
    N->L = ParseOperand();
    // IS completes the comparison without a right operand; R stays at its default and Eval looks
    // at L alone.
    if (Tok_.Kind == TTok::Is) {
      Advance();
      N->K = TFilterNode::IsNull;
      if (Tok_.Kind == TTok::Not) {
        N->Negate = true;
        Advance();
      }
      if (Tok_.Kind != TTok::Null) Fail("NULL erwartet an Position " + IntToStr(Tok_.Pos));
      Advance();
      return N;
    }
    N->K = TFilterNode::Compare;
    // A NOT after the left operand can only introduce LIKE; the prefix NOT was already consumed by
    // ParseFactor.
    if (Tok_.Kind == TTok::Not) {
      Advance();
      if (Tok_.Kind != TTok::Like) Fail("LIKE erwartet an Position " + IntToStr(Tok_.Pos));
      N->Op = TOp::NotLike;
    } else if (Tok_.Kind == TTok::Like) {
      N->Op = TOp::Like;
    } else if (Tok_.Kind == TTok::Op) {
      // Refers into Tok_, so it has to be evaluated before the Advance below replaces the token.
      // The last branch can assume ">=", since the tokenizer lets no other operator through.
      const std::string& O = Tok_.Text;
      N->Op = O == "="                   ? TOp::Eq
              : (O == "<>" || O == "!=") ? TOp::Ne
              : O == "<"                 ? TOp::Lt
              : O == ">"                 ? TOp::Gt
              : O == "<="                ? TOp::Le
                                         : TOp::Ge;
    } else {
      Fail("Vergleichsoperator erwartet an Position " + IntToStr(Tok_.Pos) + " (gefunden: '" + Tok_.Text + "')");
    }
    Advance();
    N->R = ParseOperand();
    return N;
  }

  // A view of the caller's text, which must outlive the parser. The parser is a local of the
  // TFilterExpression constructor, so this holds.
  std::string_view S_;
  // The expression's own list, filled while parsing; slots stay valid because names are only
  // appended.
  std::vector<std::string>& Names_;
  size_t P_ = 0;
  TToken Tok_;
  TTok Prev_ = TTok::End;
};

// ---- evaluation ----

struct TSide {
  TFieldType Type = ftUnknown;
  // Borrowed from the record's values or from the tree, so a TSide must not outlive the evaluation
  // of its comparison.
  const Variant* V = nullptr;
  bool IsField = false;
  TTok LitKind = TTok::Null;
  const std::string* LitText = nullptr;
};

std::string Fold(std::string S, bool CaseInsensitive) { return CaseInsensitive ? UpperCase(S) : S; }

// The text of a value as a text comparison sees it.
std::string SideText(const TSide& S) {
  // Literals appear as typed. Field values are formatted, with Booleans in German, so a true field
  // matches LIKE 'W*'.
  if (!S.IsField && S.LitText) return *S.LitText;
  const Variant& V = *S.V;
  if (V.Kind() == TVarKind::Bool) return V.AsBool() ? "Wahr" : "Falsch";
  if (V.Kind() == TVarKind::DateTime) {
    if (S.Type == ftDate) return DateToStr(V.AsFloat());
    if (S.Type == ftTime) return TimeToStr(V.AsFloat());
  }
  try {
    return VarToStr(V);
  } catch (const Exception&) {
    // An unprintable value counts as empty text, which keeps the exception from leaving Evaluate.
    return std::string();
  }
}

// Reads a value as a double: Booleans as 1 or 0, date-times as their serial number. Texts are
// tried in the configured number format first and then with points taken as decimal separators.
// False leaves the comparison undecidable.
bool SideNumber(const TSide& S, double& D) {
  const Variant& V = *S.V;
  switch (V.Kind()) {
    case TVarKind::Int:
    case TVarKind::Float:
    case TVarKind::Currency:
    case TVarKind::DateTime:
      D = V.AsFloat();
      return true;
    case TVarKind::Bool:
      D = V.AsBool() ? 1 : 0;
      return true;
    case TVarKind::String: {
      std::string T = Trim(V.AsString());
      if (TryStrToFloat(T, D)) return true;
      for (char& C : T)
        if (C == '.') C = FormatSettings.DecimalSeparator;
      return TryStrToFloat(T, D);
    }
    default:
      return false;
  }
}

bool SideDate(const TSide& S, TDateTime& D) {
  const Variant& V = *S.V;
  if (V.Kind() == TVarKind::String) return dbconv::TryTextToDateTime(V.AsString(), D);
  return SideNumber(S, D);
}

bool SideBool(const TSide& S, bool& B) {
  const Variant& V = *S.V;
  if (V.Kind() == TVarKind::String) return dbconv::TryTextToBool(V.AsString(), B);
  double D = 0;
  if (!SideNumber(S, D)) return false;
  B = D != 0;
  return true;
}

// A mismatch lets the last star swallow one more character and retries the pattern behind it. For
// "abcbd" and "a*bd", the star first takes nothing, "bd" fails at "c", and after two retries the
// star holds "bc" and "bd" matches. Going back to earlier stars is unnecessary, as their shortest
// match leaves the most text for the rest.
bool LikeMatch(std::string_view T, std::string_view P) {
  // Iterative wildcard match with one backtracking point for the last "*"/"%".
  size_t Ti = 0, Pi = 0, Star = std::string_view::npos, Mark = 0;
  while (Ti < T.size()) {
    if (Pi < P.size() && (P[Pi] == '*' || P[Pi] == '%')) {
      Star = Pi++;
      Mark = Ti;
    } else if (Pi < P.size() && (P[Pi] == '_' || P[Pi] == '?' || P[Pi] == T[Ti])) {
      ++Pi;
      ++Ti;
    } else if (Star != std::string_view::npos) {
      Pi = Star + 1;
      Ti = ++Mark;
    } else {
      return false;
    }
  }
  while (Pi < P.size() && (P[Pi] == '*' || P[Pi] == '%')) ++Pi;
  return Pi == P.size();
}

template <class T>
bool Order(TOp Op, const T& A, const T& B) {
  switch (Op) {
    case TOp::Eq:
      return A == B;
    case TOp::Ne:
      return A != B;
    case TOp::Lt:
      return A < B;
    case TOp::Gt:
      return A > B;
    case TOp::Le:
      return A <= B;
    case TOp::Ge:
      return A >= B;
    default:
      return false;
  }
}

// Settles nulls first, then LIKE, and only then picks a common type, so the conversions below see
// no null side. Order of these steps matters: with a null side, LIKE and NOT LIKE both give false.
bool Compare(const TFilterNode& N, const TSide& L, const TSide& R, TFilterOptions Options) {
  const bool CI = Options.Contains(foCaseInsensitive);
  const bool LNull = L.V->IsNullOrEmpty(), RNull = R.V->IsNullOrEmpty();
  if (LNull || RNull) {
    if (N.Op == TOp::Eq) return LNull && RNull;
    if (N.Op == TOp::Ne) return LNull != RNull;
    return false;
  }
  if (N.Op == TOp::Like || N.Op == TOp::NotLike) {
    const bool M = LikeMatch(Fold(SideText(L), CI), Fold(SideText(R), CI));
    return N.Op == TOp::Like ? M : !M;
  }
  // The comparison follows the type of the field side (the left one when both are fields).
  TFieldType T = L.IsField ? L.Type : R.IsField ? R.Type : ftUnknown;
  // Without a field the literals decide, a number before a date: '5' = 5 compares as numbers, not
  // as texts.
  if (!L.IsField && !R.IsField) {
    if (L.LitKind == TTok::Number || R.LitKind == TTok::Number)
      T = ftFloat;
    else if (L.LitKind == TTok::Date || R.LitKind == TTok::Date)
      T = ftDateTime;
    else if (L.LitKind == TTok::True || L.LitKind == TTok::False)
      T = ftBoolean;
    else
      T = ftString;
  }
  // When the field's type says nothing, the kind of its current value does, so the comparison type
  // may change from record to record.
  if (T == ftUnknown || T == ftVariant) {
    const TSide& F = L.IsField ? L : R;
    switch (F.V->Kind()) {
      case TVarKind::Int:
      case TVarKind::Float:
      case TVarKind::Currency:
        T = ftFloat;
        break;
      case TVarKind::DateTime:
        T = ftDateTime;
        break;
      case TVarKind::Bool:
        T = ftBoolean;
        break;
      default:
        T = ftString;
        break;
    }
  }
  if (IsIntegerFieldType(T) || IsFloatFieldType(T)) {
    double A = 0, B = 0;
    // A failed conversion gives false for every operator, "<>" included: an integer field <> 'abc'
    // accepts no record.
    if (!SideNumber(L, A) || !SideNumber(R, B)) return false;
    return Order(N.Op, A, B);
  }
  if (IsDateFieldType(T)) {
    TDateTime A = 0, B = 0;
    if (!SideDate(L, A) || !SideDate(R, B)) return false;
    // Drops the time of day on both sides, so a date field holding 02.01.2013 equals #02.01.2013
    // 14:30#. Date-time fields keep it and equal #02.01.2013# only at midnight.
    if (T == ftDate) {
      A = std::trunc(A);
      B = std::trunc(B);
    }
    return Order(N.Op, A, B);
  }
  if (T == ftBoolean) {
    bool A = false, B = false;
    if (!SideBool(L, A) || !SideBool(R, B)) return false;
    return Order(N.Op, static_cast<int>(A), static_cast<int>(B));
  }
  std::string A = Fold(SideText(L), CI), B = Fold(SideText(R), CI);
  // Prefix match for "=" alone: 'M*' compares just the first character, and '*' accepts any text.
  // Elsewhere in the literal, and with the other operators, the star is an ordinary character.
  if (N.Op == TOp::Eq && !Options.Contains(foNoPartialCompare) && R.LitKind == TTok::Text && !R.IsField && !B.empty() &&
      B.back() == '*')
    return A.compare(0, B.size() - 1, B, 0, B.size() - 1) == 0 && A.size() >= B.size() - 1;
  return Order(N.Op, A, B);
}

TSide SideOf(const TFilterNode::TOperand& O, const std::vector<TFieldType>& Types, const std::vector<Variant>& Values) {
  TSide S;
  if (O.Slot >= 0) {
    S.IsField = true;
    S.Type = Types[static_cast<size_t>(O.Slot)];
    S.V = &Values[static_cast<size_t>(O.Slot)];
  } else {
    S.LitKind = O.LitKind;
    S.V = &O.Lit;
    S.LitText = &O.LitText;
  }
  return S;
}

// AND and OR stop at the first child that settles the result. Logic is two-valued: NOT turns a
// comparison that failed on a null or unconvertible value into true, so NOT (A > 5) accepts
// records where A is null.
bool Eval(const TFilterNode& N, const std::vector<TFieldType>& Types, const std::vector<Variant>& Values,
          TFilterOptions Options) {
  switch (N.K) {
    case TFilterNode::And:
      for (const auto& K : N.Kids)
        if (!Eval(*K, Types, Values, Options)) return false;
      return true;
    case TFilterNode::Or:
      for (const auto& K : N.Kids)
        if (Eval(*K, Types, Values, Options)) return true;
      return false;
    case TFilterNode::Not:
      return !Eval(*N.A, Types, Values, Options);
    case TFilterNode::IsNull: {
      const TSide S = SideOf(N.L, Types, Values);
      const bool Null = S.V->IsNullOrEmpty();
      return N.Negate ? !Null : Null;
    }
    case TFilterNode::Compare:
      return Compare(N, SideOf(N.L, Types, Values), SideOf(N.R, Types, Values), Options);
    case TFilterNode::Bool:
      return N.Value;
  }
  return false;
}

}  // namespace

TFilterExpression::TFilterExpression(std::string_view Text) : Text_(Text) {
  if (Trim(Text).empty()) {
    // The default node accepts every record and no field names are collected, so Evaluate may be
    // given empty arrays.
    Root_ = std::make_unique<TFilterNode>();
    return;
  }
  TParser P(Text, Names_);
  Root_ = P.ParseAll();
}

// Defined here, like the moves below, because destroying Root_ needs the complete TFilterNode,
// which the header only declares.
TFilterExpression::~TFilterExpression() = default;
TFilterExpression::TFilterExpression(TFilterExpression&&) noexcept = default;
TFilterExpression& TFilterExpression::operator=(TFilterExpression&&) noexcept = default;

bool TFilterExpression::Evaluate(const std::vector<TFieldType>& Types, const std::vector<Variant>& Values,
                                 TFilterOptions Options) const {
  // Guards the unchecked slot indexing in SideOf; arrays that are too short reject the record,
  // while surplus items are ignored.
  if (Types.size() < Names_.size() || Values.size() < Names_.size()) return false;
  return Eval(*Root_, Types, Values, Options);
}

}  // namespace fw
