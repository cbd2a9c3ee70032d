// The reader of the bank's answers: libxml2's push parser with SAX callbacks of our own, so that no
// tree is built (memory stays bounded by the entries found), no DTD is read (a DOCTYPE stops the
// parser before its declarations), no entity is looked up or expanded, and nothing is fetched.
#include "sepa/nvx_SEPA_Report.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/core/Os.h"
#include "framework/core/Text.h"

namespace nvx_SEPA {

namespace {

// OnRoot cuts this prefix off the root's namespace and looks up the rest, e.g. "camt.053.001.08",
// in kFormats. A namespace that does not start with it matches no row.
constexpr std::string_view kNamespacePrefix = "urn:iso:std:iso:20022:tech:xsd:";
// Also the largest piece handed to xmlParseChunk, whose length is an int, so the cast in Feed
// cannot overflow.
constexpr size_t kChunkBytes = 64 * 1024;
// No element of these messages holds more than 500 characters; longer texts are kept cut.
constexpr size_t kMaxTextBytes = 4096;
// How far into the file the XML declaration is looked for.
constexpr size_t kDeclarationBytes = 1024;

// The views point at string literals and the table is constant, so the parser can keep a plain
// pointer to its row for the whole run.
struct TFormatInfo {
  TReportFormat Format;
  std::string_view Version;    // as in the namespace
  std::string_view Root;       // the message element below Document
  std::string_view Container;  // camt: the statement or notification element
};

// A new row is found by OnRoot and FormatName at once. The versions named in OnRoot's messages and
// its test of the message kind are written out there and have to be changed along with it.
constexpr TFormatInfo kFormats[] = {
    {TReportFormat::Pain002, "pain.002.001.10", "CstmrPmtStsRpt", ""},
    {TReportFormat::Camt053, "camt.053.001.08", "BkToCstmrStmt", "Stmt"},
    {TReportFormat::Camt054, "camt.054.001.08", "BkToCstmrDbtCdtNtfctn", "Ntfctn"},
};

// libxml2 passes null for an element without a namespace; that becomes an empty view. The view
// does not own its text and is good only while the callback runs.
std::string_view View(const xmlChar* S) {
  return S != nullptr ? std::string_view(reinterpret_cast<const char*>(S)) : std::string_view();
}

bool IsXmlBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The result points into S, so it must not outlive the text it was cut from.
std::string_view TrimXml(std::string_view S) {
  while (!S.empty() && IsXmlBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsXmlBlank(S.back())) S.remove_suffix(1);
  return S;
}

// A text of the file (UTF-8) for a message or a result: Windows-1252, at most Max bytes, a longer
// one cut with its "..." counted (Max is at least 10).
std::string Shown(std::string_view Utf8, size_t Max = 200) {
  // Converted first and cut afterwards: in a single-byte code page the cut cannot fall inside a
  // character. With Max 10, a text of 12 characters becomes its first 7 and "...".
  std::string S = fw::Utf8ToCp1252(Utf8);
  if (S.size() > Max) S = S.substr(0, Max - 3) + "...";
  return S;
}

// Reads Count digits at Pos. Ok is only ever set to false, so a caller can chain several calls and
// test it once at the end; the number returned means nothing when Ok is false. A range past the
// end of S is refused before any character is touched.
int Digits(std::string_view S, size_t Pos, size_t Count, bool& Ok) {
  int V = 0;
  if (Pos + Count > S.size()) {
    Ok = false;
    return 0;
  }
  for (size_t I = Pos; I < Pos + Count; ++I) {
    if (S[I] < '0' || S[I] > '9') Ok = false;
    V = V * 10 + (S[I] - '0');
  }
  return V;
}

// ISODate "2026-12-31" or ISODateTime "2026-12-31T10:15:00" with optional fraction and zone (the
// time is taken as written).
bool ParseIsoDateTime(std::string_view S, fw::TDateTime& Out) {
  // The length is tested first, so S[4] and S[7] exist when they are looked at. The Digits calls
  // below run in either case and check their own range.
  bool Ok = S.size() >= 10 && S[4] == '-' && S[7] == '-';
  const int Y = Digits(S, 0, 4, Ok), M = Digits(S, 5, 2, Ok), D = Digits(S, 8, 2, Ok);
  // Out holds the date from here on, even if the time part is refused further down; callers have
  // to go by the return value.
  if (!Ok || !fw::TryEncodeDate(Y, M, D, Out)) return false;
  // Ten characters are a date alone. Anything longer must go on with 'T' and a full time down to
  // the seconds.
  if (S.size() == 10) return true;
  if (S[10] != 'T' || S.size() < 19 || S[13] != ':' || S[16] != ':') return false;
  const int H = Digits(S, 11, 2, Ok), N = Digits(S, 14, 2, Ok), Sec = Digits(S, 17, 2, Ok);
  fw::TDateTime T = 0;
  if (!Ok || !fw::TryEncodeTime(H, N, Sec, 0, T)) return false;
  // Index 19 is the first character after "2026-12-31T10:15:00", where a fraction, a zone or the
  // end may follow.
  size_t P = 19;
  if (P < S.size() && S[P] == '.') {
    ++P;
    const size_t Start = P;
    while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P;
    if (P == Start) return false;
  }
  const std::string_view Zone = S.substr(P);
  // "Z" or the form "+02:00". The zone is checked for its shape only and its numbers are dropped,
  // as the time is not converted.
  if (!Zone.empty() && Zone != "Z") {
    bool ZoneOk = Zone.size() == 6 && (Zone[0] == '+' || Zone[0] == '-') && Zone[3] == ':';
    Digits(Zone, 1, 2, ZoneOk);
    Digits(Zone, 4, 2, ZoneOk);
    if (!ZoneOk) return false;
  }
  // Date values count in days, so the time of day is added to the date as a part of a day.
  Out += T;
  return true;
}

// "12", "12.5", "0.01": the amounts of the messages (no sign, no exponent).
bool IsDecimalText(std::string_view S) {
  // Digits are counted on both sides of the point: "12.50" has 2 and 2. "12.", ".5" and an empty
  // text are refused, as are more than 18 digits in total.
  size_t P = 0, IntDigits = 0, FracDigits = 0;
  while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P, ++IntDigits;
  if (P < S.size() && S[P] == '.') {
    ++P;
    while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P, ++FracDigits;
    if (FracDigits == 0) return false;
  }
  return P == S.size() && IntDigits > 0 && IntDigits + FracDigits <= 18;
}

// The German reading of libxml2's well-formedness errors.
std::string MalformedText(int Code) {
  // The texts are Windows-1252 with hex escapes. A literal is split where the next letter is
  // itself a hex digit, as in "schließende": without the split, the "e" would be read as part of
  // the escape. Code 0, which Finish passes, gets the general text of the default case.
  switch (Code) {
    case XML_ERR_DOCUMENT_EMPTY:
      return "die Datei enth\xE4lt kein XML-Element";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
      return "nach dem Ende des Dokuments folgt weiterer Inhalt";
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
      return "ung\xFCltiges Zeichen oder Bytes, die kein UTF-8 sind";
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_ENTITY_LOOP:
      return "Verweis auf eine Entit\xE4t (Entit\xE4ten werden nicht gelesen)";
    case XML_ERR_TAG_NAME_MISMATCH:
      return "das schlie\xDF"
             "ende Tag passt nicht zum offenen Element";
    case XML_ERR_TAG_NOT_FINISHED:
      return "ein Element wird nicht geschlossen (die Datei ist unvollst\xE4ndig)";
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return "ein Attribut steht doppelt";
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
      return "ein Namensraum-Pr\xE4"
             "fix ist nicht erkl\xE4rt";
    default:
      return "die Datei ist kein wohlgeformtes XML";
  }
}

// Folds only the letters A to Z, whatever the locale, so "utf-8" equals "UTF-8" ('U' is 85, 85 +
// 32 is 'u').
bool SameAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return (X >= 'A' && X <= 'Z' ? X + 32 : X) == (Y >= 'A' && Y <= 'Z' ? Y + 32 : Y);
         });
}

// The value of the encoding declaration of an XML declaration at the start of Head; empty when
// there is none.
std::string_view DeclaredEncoding(std::string_view Head) {
  // A UTF-8 byte order mark may stand before the declaration and is skipped. The result points
  // into Head.
  if (Head.substr(0, 3) == "\xEF\xBB\xBF") Head.remove_prefix(3);
  // The blank after "<?xml" is required, so that another processing instruction such as
  // "<?xml-stylesheet" is not taken for the declaration.
  if (Head.substr(0, 5) != "<?xml" || Head.size() < 6 || !IsXmlBlank(Head[5])) return {};
  const size_t End = Head.find("?>");
  if (End == std::string_view::npos) return {};
  std::string_view Decl = Head.substr(0, End);
  const size_t At = Decl.find("encoding");
  if (At == std::string_view::npos) return {};
  // 8 is the length of "encoding". From there the value is reached over optional blanks, '=' and a
  // quote: encoding = 'UTF-8' gives UTF-8. The closing quote must be the same character as the
  // opening one.
  size_t P = At + 8;
  while (P < Decl.size() && IsXmlBlank(Decl[P])) ++P;
  if (P >= Decl.size() || Decl[P] != '=') return {};
  ++P;
  while (P < Decl.size() && IsXmlBlank(Decl[P])) ++P;
  if (P >= Decl.size() || (Decl[P] != '"' && Decl[P] != '\'')) return {};
  const char Quote = Decl[P++];
  const size_t Close = Decl.find(Quote, P);
  if (Close == std::string_view::npos) return {};
  return Decl.substr(P, Close - P);
}

// What is collected of one level of a status report, or of a return.
struct TPart {
  std::string Id;          // OrgnlMsgId, OrgnlPmtInfId or OrgnlEndToEndId
  std::string StatusCode;  // GrpSts, PmtInfSts or TxSts
  std::string Reason, AddtlInf;
  // Set with the first reason even if its text is empty, so a later reason never replaces it.
  bool HasReason = false;
  void Clear() { *this = TPart(); }
  // Several additional texts are joined with one space: "A" and "B" give "A B". The limit of 500
  // applies to each text, not to the sum.
  void AddInfo(std::string_view Text) {
    if (Text.empty()) return;
    if (!AddtlInf.empty()) AddtlInf += ' ';
    AddtlInf += Shown(Text, 500);
  }
};

// Reads one bank file: Feed takes its bytes in order, then Finish is called once and hands the
// report over. libxml2 calls back for each tag and text; OnStart and OnEnd keep the current path,
// and the handlers of the format collect values in Group_, Block_ and Tx_ until an end tag turns
// them into an entry. An error inside a callback is stored by Stop and thrown by Feed or Finish
// once libxml2 has returned.
class TReportParser {
 public:
  explicit TReportParser(std::string Name) : Name_(std::move(Name)) {
    xmlInitParser();
    xmlSAXHandler Sax;
    // Callbacks left null are not called, so comments and processing instructions are dropped and
    // no tree is built. libxml2 copies the handler into its context, which is why a local one will
    // do.
    std::memset(&Sax, 0, sizeof Sax);
    // Without this mark libxml2 would use neither the namespace-aware element callbacks nor
    // serror.
    Sax.initialized = XML_SAX2_MAGIC;
    Sax.startElementNs = &StartElement;
    Sax.endElementNs = &EndElement;
    Sax.characters = &Characters;
    // CDATA and whitespace go the same way as ordinary text, so a value reads the same however the
    // file wrote it.
    Sax.cdataBlock = &Characters;
    Sax.ignorableWhitespace = &Characters;
    Sax.internalSubset = &DocType;
    Sax.getEntity = &NoEntity;
    Sax.serror = &ParserError;
    // "this" comes back as the first argument of each callback, where Self turns it into the
    // parser again.
    Ctxt_ = xmlCreatePushParserCtxt(&Sax, this, nullptr, 0, nullptr);
    if (Ctxt_ == nullptr) throw std::bad_alloc();
    // No network, no encoding but UTF-8 (checked before), no entity substitution, no DTD loading:
    // the options that would enable them are left out.
    xmlCtxtUseOptions(Ctxt_, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING);
  }
  ~TReportParser() { xmlFreeParserCtxt(Ctxt_); }
  // The context holds the address of this object and is freed by its destructor; a copy would free
  // it a second time. Deleting the copy operations rules out moving as well.
  TReportParser(const TReportParser&) = delete;
  TReportParser& operator=(const TReportParser&) = delete;

  // Takes a buffer of any size. The first one must begin at the start of the file, because the
  // encoding is checked on that buffer alone.
  void Feed(const char* Data, size_t Size) {
    if (Fed_ == 0) CheckEncoding(std::string_view(Data, Size));
    Fed_ += Size;
    // Counted before parsing and on every call, so the limit also holds for a file that grows
    // after its size was looked up.
    if (Fed_ > kMaxReportBytes) TooLarge(Fed_);
    while (Size > 0) {
      const int Piece = static_cast<int>(std::min(Size, kChunkBytes));
      // The return value is not needed: errors reach ParserError and are stored. They are raised
      // after each piece, so a stopped parser gets no further data.
      xmlParseChunk(Ctxt_, Data, Piece, 0);
      ThrowIfFailed();
      Data += Piece;
      Size -= static_cast<size_t>(Piece);
    }
  }

  // Ends the parse and moves the report out, so it can be called only once.
  TBankReport Finish() {
    if (Fed_ == 0) Fail("die Datei ist leer", 0);
    // The last argument says that the input is complete; only then does libxml2 report elements
    // still open.
    xmlParseChunk(Ctxt_, nullptr, 0, 1);
    ThrowIfFailed();
    // Catches a document libxml2 holds to be malformed although no error was stored by a callback.
    if (!Ctxt_->wellFormed) Fail(MalformedText(0), xmlSAX2GetLineNumber(Ctxt_));
    if (!RootSeen_) Fail(MalformedText(XML_ERR_DOCUMENT_EMPTY), xmlSAX2GetLineNumber(Ctxt_));
    return std::move(Report_);
  }

  // Public because both readers call it with the known size before they feed anything. Whole
  // megabytes are shown: 250000000 bytes give "238 MB".
  [[noreturn]] void TooLarge(size_t Bytes) const {
    throw EReportError(Where(0) + "die Datei ist " + fw::IntToStr(static_cast<long long>(Bytes / (1024 * 1024))) +
                           " MB gro\xDF; R\xFC"
                           "ckmeldungen der Bank werden bis 200 MB gelesen",
                       0);
  }

 private:
  std::string Where(int Line) const {
    std::string W =
        "R\xFC"
        "ckmeldung \"" +
        Name_ + "\"";
    if (Line > 0) W += ", Zeile " + fw::IntToStr(Line);
    return W + ": ";
  }

  // Throws at once, so it is for code outside the callbacks; inside them Stop takes its place.
  [[noreturn]] void Fail(const std::string& Text, int Line) const { throw EReportError(Where(Line) + Text, Line); }

  // Inside a callback: keeps the first error and stops the parser; Feed raises it.
  void Stop(std::string Text, int Line) {
    // The first error is the cause and later ones may only follow from it, so they are ignored.
    // Stopping the parser does not leave the running callback: the code after a Stop still runs
    // unless the caller returns.
    if (!Error_.empty()) return;
    Error_ = std::move(Text);
    ErrorLine_ = Line;
    xmlStopParser(Ctxt_);
  }
  void Stop(std::string Text) { Stop(std::move(Text), xmlSAX2GetLineNumber(Ctxt_)); }

  void ThrowIfFailed() const {
    if (!Error_.empty()) Fail(Error_, ErrorLine_);
  }

  void CheckEncoding(std::string_view Head) {
    // Past the end this gives 0x100, which equals no byte, so a file of one byte needs no test of
    // its own.
    const auto Byte = [&](size_t I) { return I < Head.size() ? static_cast<unsigned char>(Head[I]) : 0x100u; };
    // Apart from the byte order marks, a zero among the first four bytes shows the wide encodings:
    // "<?" in UTF-16 is 3C 00 3F 00 or 00 3C 00 3F.
    if ((Byte(0) == 0xFE && Byte(1) == 0xFF) || (Byte(0) == 0xFF && Byte(1) == 0xFE) ||
        (Head.size() >= 4 && std::memchr(Head.data(), 0, 4) != nullptr))
      Fail(
          "die Datei ist in UTF-16 oder UTF-32 geschrieben; R\xFC"
          "ckmeldungen werden nur in UTF-8 gelesen",
          1);
    // The parser is told to ignore the declared encoding, so another one has to be refused here;
    // otherwise its bytes would be read as UTF-8. A file without a declaration passes, since UTF-8
    // is what XML assumes then.
    const std::string_view Enc = DeclaredEncoding(Head.substr(0, kDeclarationBytes));
    if (!Enc.empty() && !SameAscii(Enc, "UTF-8") && !SameAscii(Enc, "UTF8"))
      Fail("die Datei ist als \"" + Shown(Enc, 40) +
               "\" gekennzeichnet; R\xFC"
               "ckmeldungen werden nur in UTF-8 gelesen",
           1);
  }

  // The path below the message element, with the camt statement or notification as "Stmt".
  bool At(std::string_view P) const { return Path_ == P; }

  static TReportParser& Self(void* Ctx) { return *static_cast<TReportParser*>(Ctx); }

  // Runs the work of a callback: no exception may pass through libxml2's C frames.
  template <typename F>
  void Guarded(F&& Work) noexcept {
    // Whatever is thrown becomes a stored error, which ThrowIfFailed raises after libxml2 has
    // returned. An error stored earlier keeps its text.
    try {
      Work();
    } catch (...) {
      if (Error_.empty()) {
        Error_ = "zu wenig Arbeitsspeicher f\xFCr diese Datei";
        ErrorLine_ = xmlSAX2GetLineNumber(Ctxt_);
      }
      xmlStopParser(Ctxt_);
    }
  }

  static void StartElement(void* Ctx, const xmlChar* Local, const xmlChar*, const xmlChar* Uri, int, const xmlChar**,
                           int NbAttributes, int, const xmlChar** Attributes) {
    TReportParser& P = Self(Ctx);
    P.Guarded([&] {
      // Text is dropped at each start tag, so only an element without children has its complete
      // text at its end. The handlers read values from such elements only.
      P.Text_.clear();
      P.OnStart(View(Local), View(Uri), NbAttributes, Attributes);
    });
  }

  static void EndElement(void* Ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    TReportParser& P = Self(Ctx);
    P.Guarded([&] {
      // OnEnd needs the collected text, so it is cleared afterwards; what follows the end tag
      // belongs to the parent.
      P.OnEnd();
      P.Text_.clear();
    });
  }

  static void Characters(void* Ctx, const xmlChar* Ch, int Len) {
    TReportParser& P = Self(Ctx);
    P.Guarded([&] {
      // libxml2 may deliver one text in several calls, so it is appended. With 4090 bytes
      // collected, 6 more are taken and the rest is dropped.
      const size_t Room = kMaxTextBytes - std::min(kMaxTextBytes, P.Text_.size());
      P.Text_.append(reinterpret_cast<const char*>(Ch), std::min(Room, static_cast<size_t>(std::max(Len, 0))));
    });
  }

  static void DocType(void* Ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    TReportParser& P = Self(Ctx);
    P.Guarded([&] {
      P.Stop(
          "die Datei enth\xE4lt eine Dokumenttypdefinition (DOCTYPE); R\xFC"
          "ckmeldungen der Bank haben keine, und sie wird nicht gelesen");
    });
  }

  // A null answer makes libxml2 report the reference as undeclared, which ends the reading with
  // the text about entities. The predefined ones (amp, lt, gt, quot, apos) are resolved by libxml2
  // itself and do not come here.
  static xmlEntityPtr NoEntity(void*, const xmlChar*) { return nullptr; }

  static void ParserError(void* Ctx, xmlErrorPtr E) {
    // Warnings are passed over; errors, including those about namespaces, stop the reading.
    if (E == nullptr || E->level < XML_ERR_ERROR) return;
    TReportParser& P = Self(Ctx);
    P.Guarded([&] {
      // The push parser reports a file that ends inside the document as content after its end.
      if ((E->code == XML_ERR_DOCUMENT_END || E->code == XML_ERR_EXTRA_CONTENT) && P.Depth_ > 0)
        return P.Stop(MalformedText(XML_ERR_TAG_NOT_FINISHED), E->line);
      // libxml2 ends its messages with a line break, which would otherwise stand inside the
      // parentheses.
      const std::string_view Detail = TrimXml(E->message != nullptr ? E->message : "");
      P.Stop(MalformedText(E->code) + " (" + Shown(Detail, 160) + ")", E->line);
    });
  }

  std::string AttributeValue(int NbAttributes, const xmlChar** Attributes, std::string_view Name) const {
    for (int I = 0; I < NbAttributes; ++I) {
      // The value is not terminated by a zero; its length is the distance between the fourth and
      // the fifth pointer. An attribute written without a prefix has no namespace, hence the test
      // for a null URI.
      const xmlChar** A = Attributes + 5 * I;  // local name, prefix, URI, value, end of value
      if (View(A[0]) == Name && A[2] == nullptr)
        return Shown(std::string_view(reinterpret_cast<const char*>(A[3]), static_cast<size_t>(A[4] - A[3])), 10);
    }
    return {};
  }

  void OnStart(std::string_view Local, std::string_view Uri, int NbAttributes, const xmlChar** Attributes) {
    // Depth 1 is Document, 2 the message element, and from 3 on the elements that make up Path_.
    ++Depth_;
    if (Depth_ == 1) return OnRoot(Local, Uri);
    // Without a known format there is nothing to compare with; OnRoot has already stored the
    // error.
    if (Info_ == nullptr) return;
    if (Depth_ == 2) {
      if (Uri != Namespace_ || Local != Info_->Root)
        return Stop("unter Document wird " + std::string(Info_->Root) + " erwartet, nicht " + Shown(Local, 60));
      return;
    }
    // The length before the new name is kept, so that OnEnd can cut back to it: "Stmt/Ntry" (9)
    // becomes "Stmt/Ntry/Amt" and returns to 9. Exactly one length is pushed for each element from
    // depth 3 on.
    PathLengths_.push_back(Path_.size());
    if (!Path_.empty()) Path_ += '/';
    // '?' cannot occur in an XML name, so no path the handlers compare with matches this element
    // or anything below it.
    if (Uri != Namespace_)
      Path_ += '?';  // an element of another namespace (supplementary data): nothing in it is read
    else if (Depth_ == 3 && !Info_->Container.empty() && Local == Info_->Container)
      Path_ += "Stmt";
    else
      Path_ += Local;
    if (Info_->Format == TReportFormat::Pain002)
      StartStatusElement(NbAttributes, Attributes);
    else
      StartReturnElement(NbAttributes, Attributes);
  }

  void OnRoot(std::string_view Local, std::string_view Uri) {
    RootSeen_ = true;
    if (Local != "Document") return Stop("das Dokument beginnt mit " + Shown(Local, 60) + ", erwartet wird Document");
    // A foreign namespace leaves Version empty, which no row of the table matches and which
    // selects the first message below.
    const std::string_view Version = Uri.substr(0, kNamespacePrefix.size()) == kNamespacePrefix
                                         ? Uri.substr(kNamespacePrefix.size())
                                         : std::string_view();
    for (const TFormatInfo& F : kFormats) {
      if (Version == F.Version) {
        Info_ = &F;
        // Copied, because each later element is compared with it after this callback has ended.
        Namespace_ = std::string(Uri);
        Report_.Format = F.Format;
        return;
      }
    }
    const std::string Known = "gelesen werden pain.002.001.10, camt.053.001.08 und camt.054.001.08";
    if (Version.empty())
      return Stop(
          "die Datei ist keine R\xFC"
          "ckmeldung der Bank (Namensraum \"" +
          Shown(Uri, 80) + "\"); " + Known);
    // The first nine characters, e.g. "camt.053." of "camt.053.001.02", tell a known message in
    // another version from a different kind of message.
    const std::string_view Kind = Version.substr(0, 9);
    if (Kind == "pain.002." || Kind == "camt.053." || Kind == "camt.054.")
      return Stop("die Version " + Shown(Version, 40) + " wird nicht gelesen; " + Known);
    Stop(
        "die Datei ist keine R\xFC"
        "ckmeldung der Bank, sondern " +
        Shown(Version, 40) + "; " + Known);
  }

  void OnEnd() {
    --Depth_;
    // Depth_ is already that of the parent here: 0 after Document and 1 after the message element,
    // the two levels that have no entry in PathLengths_.
    if (Depth_ < 2 || Info_ == nullptr) return;
    const std::string_view Text = TrimXml(Text_);
    if (At("GrpHdr/MsgId")) {
      Report_.MsgId = Shown(Text, 100);
    } else if (At("GrpHdr/CreDtTm")) {
      // The header stands before the entries, so this date is at hand as the fallback for entries
      // without a date of their own.
      Report_.Erstellt = DateOf(Text);
    } else if (Info_->Format == TReportFormat::Pain002) {
      EndStatusElement(Text);
    } else {
      EndReturnElement(Text);
    }
    // Cut back only after the handlers, which compare the path of the element that is ending.
    Path_.resize(PathLengths_.back());
    PathLengths_.pop_back();
  }

  // On a bad text the error is stored and 0 returned; the value goes no further, as Feed or Finish
  // throws before a report is handed out.
  fw::TDateTime DateOf(std::string_view Text) {
    fw::TDateTime D = 0;
    if (!ParseIsoDateTime(Text, D)) Stop("\"" + Shown(Text, 40) + "\" ist kein Datum im ISO-Format");
    return D;
  }

  // The amount stays text as the file wrote it, so no rounding takes place.
  std::string AmountOf(std::string_view Text) {
    if (!IsDecimalText(Text)) Stop("\"" + Shown(Text, 40) + "\" ist kein Betrag");
    return std::string(Text);
  }

  // Reasons and additional texts of a status reason block (StsRsnInf) or of return information.
  void ReasonPart(std::string_view Rest, std::string_view Text, TPart& Part) {
    // Rest is the path below the reason block. Only the first reason is kept, as a code or as free
    // text, while additional texts are all collected.
    if ((Rest == "Rsn/Cd" || Rest == "Rsn/Prtry") && !Part.HasReason) {
      Part.Reason = Shown(Text, 35);
      Part.HasReason = true;
    } else if (Rest == "AddtlInf") {
      Part.AddInfo(Text);
    }
  }

  // --- pain.002: group, block and payment statuses.

  void StartStatusElement(int NbAttributes, const xmlChar** Attributes) {
    if (At("OrgnlPmtInfAndSts")) {
      Block_.Clear();
      // The block's own entry is made at its end but goes in here. With 3 entries present and 2
      // payments in the block, it is inserted at index 3 and the payments move to 4 and 5.
      BlockEntryIndex_ = Report_.Entries.size();
    } else if (At("OrgnlPmtInfAndSts/TxInfAndSts")) {
      // Everything of the previous payment is cleared, so that a value missing in this one stays
      // empty. Block_ and Group_ stay, as they hold for all payments below them.
      Tx_.Clear();
      TxMndtId_.clear();
      TxAmount_.clear();
      TxCurrency_.clear();
      TxDate_ = 0;
    } else if (At("OrgnlPmtInfAndSts/TxInfAndSts/OrgnlTxRef/Amt/InstdAmt")) {
      // Attributes are available only at the start tag; the amount itself follows at the end tag.
      TxCurrency_ = AttributeValue(NbAttributes, Attributes, "Ccy");
    }
  }

  void EndStatusElement(std::string_view Text) {
    // The order of the tests below matters: the payment prefix begins with the block prefix, and
    // the path of a payment itself does too. Both must be tested before the block prefix, or
    // payments would be handled as parts of the block.
    static constexpr std::string_view kGroup = "OrgnlGrpInfAndSts/", kBlock = "OrgnlPmtInfAndSts/",
                                      kTx = "OrgnlPmtInfAndSts/TxInfAndSts/";
    const std::string_view P = Path_;
    if (P.substr(0, kTx.size()) == kTx) {
      const std::string_view Rest = P.substr(kTx.size());
      if (Rest == "OrgnlEndToEndId")
        Tx_.Id = Shown(Text, 100);
      else if (Rest == "TxSts")
        Tx_.StatusCode = StatusCodeOf(Text);
      else if (Rest.substr(0, 10) == "StsRsnInf/")
        ReasonPart(Rest.substr(10), Text, Tx_);
      else if (Rest == "AccptncDtTm")
        TxDate_ = DateOf(Text);
      else if (Rest == "OrgnlTxRef/Amt/InstdAmt")
        TxAmount_ = AmountOf(Text);
      else if (Rest == "OrgnlTxRef/MndtRltdInf/MndtId")
        TxMndtId_ = Shown(Text, 100);
    } else if (P == "OrgnlPmtInfAndSts/TxInfAndSts") {
      EndPayment();
    } else if (P.substr(0, kBlock.size()) == kBlock) {
      const std::string_view Rest = P.substr(kBlock.size());
      if (Rest == "OrgnlPmtInfId")
        Block_.Id = Shown(Text, 100);
      else if (Rest == "PmtInfSts")
        Block_.StatusCode = StatusCodeOf(Text);
      else if (Rest.substr(0, 10) == "StsRsnInf/")
        ReasonPart(Rest.substr(10), Text, Block_);
    } else if (P == "OrgnlPmtInfAndSts") {
      EndBlock();
    } else if (P.substr(0, kGroup.size()) == kGroup) {
      const std::string_view Rest = P.substr(kGroup.size());
      if (Rest == "OrgnlMsgId")
        Group_.Id = Shown(Text, 100);
      else if (Rest == "GrpSts")
        Group_.StatusCode = StatusCodeOf(Text);
      else if (Rest.substr(0, 10) == "StsRsnInf/")
        ReasonPart(Rest.substr(10), Text, Group_);
    } else if (P == "OrgnlGrpInfAndSts") {
      // A partial status says only that the parts differ, so it gives no entry; the blocks and
      // payments carry their own.
      if (!Group_.StatusCode.empty() && !IsPartial(Group_.StatusCode)) {
        TReportEntry E = EntryOf(Group_, TReportLevel::Nachricht);
        E.MsgId = Group_.Id;
        Report_.Entries.push_back(std::move(E));
      }
    }
  }

  static bool IsPartial(std::string_view Code) { return Code == "PART" || Code == "PATC"; }

  std::string StatusCodeOf(std::string_view Text) {
    // Checked where the status stands, so that the error names its line. Partial codes pass
    // without being looked up, because no entry is made from them.
    const std::string Code = Shown(Text, 10);
    TReportStatus Unused;
    if (!IsPartial(Code) && !StatusOfCode(Code, Unused)) Stop("der Status \"" + Code + "\" ist unbekannt");
    return Code;
  }

  // The entry of a part with its status; the caller sets the identifiers.
  TReportEntry EntryOf(const TPart& Part, TReportLevel Level) {
    // The part must have a status that is not partial; the three callers test this first.
    TReportEntry E;
    E.Level = Level;
    E.StatusCode = Part.StatusCode;
    if (!StatusOfCode(Part.StatusCode, E.Status)) Stop("der Status \"" + Part.StatusCode + "\" ist unbekannt");
    E.Reason = Part.Reason;
    E.AddtlInf = Part.AddtlInf;
    if (Part.StatusCode == "RVMC") E.BankName = Part.AddtlInf;
    E.Datum = Report_.Erstellt;
    // The line of the end tag, as entries are made when their element closes.
    E.Line = xmlSAX2GetLineNumber(Ctxt_);
    return E;
  }

  void EndPayment() {
    // A payment without a status of its own has the one of its block, else of the message.
    TPart Status = Tx_;
    // Reason and additional text come from the same level as the status, so that they belong
    // together. Without TxSts, a block with "PART" and a message with "RJCT", the payment gets
    // "RJCT" and the message's reason. This needs the statuses of block and message to stand
    // before the payment in the file.
    if (Status.StatusCode.empty()) {
      const TPart& From = !Block_.StatusCode.empty() && !IsPartial(Block_.StatusCode) ? Block_ : Group_;
      Status.StatusCode = From.StatusCode;
      Status.Reason = From.Reason;
      Status.AddtlInf = From.AddtlInf;
    }
    if (Status.StatusCode.empty() || IsPartial(Status.StatusCode))
      return Stop("die Zahlung \"" + Tx_.Id + "\" hat keinen Status");
    TReportEntry E = EntryOf(Status, TReportLevel::Zahlung);
    E.MsgId = Group_.Id;
    E.PmtInfId = Block_.Id;
    E.EndToEndId = Tx_.Id;
    E.MndtId = TxMndtId_;
    E.Betrag = TxAmount_;
    E.Waehrung = TxCurrency_;
    // 0 means that the payment named no date; EntryOf has already set the creation date of the
    // message.
    if (TxDate_ != 0) E.Datum = TxDate_;
    Report_.Entries.push_back(std::move(E));
  }

  void EndBlock() {
    // A block without a status or with a partial one gets no entry; its payments are in the report
    // already.
    if (Block_.StatusCode.empty() || IsPartial(Block_.StatusCode)) return;
    TReportEntry E = EntryOf(Block_, TReportLevel::Block);
    E.MsgId = Group_.Id;
    E.PmtInfId = Block_.Id;
    // Before the block's payments, which the file lists first.
    Report_.Entries.insert(Report_.Entries.begin() + static_cast<std::ptrdiff_t>(BlockEntryIndex_), std::move(E));
  }

  // --- camt.053 / camt.054: entries with return information.

  void StartReturnElement(int NbAttributes, const xmlChar** Attributes) {
    // Cleared for each entry and not for each of its transactions, which share these values.
    if (At("Stmt/Ntry")) {
      EntryAmount_.clear();
      EntryCurrency_.clear();
      EntryDate_ = 0;
      ValueDate_ = 0;
    } else if (At("Stmt/Ntry/Amt")) {
      EntryCurrency_ = AttributeValue(NbAttributes, Attributes, "Ccy");
    } else if (At("Stmt/Ntry/NtryDtls/TxDtls")) {
      Tx_.Clear();
      // Stays false unless RtrInf is met, so a transaction without return information gives no
      // entry.
      Return_ = false;
      TxMsgId_.clear();
      TxPmtInfId_.clear();
      TxMndtId_.clear();
      TxAmount_.clear();
      TxCurrency_.clear();
    } else if (At("Stmt/Ntry/NtryDtls/TxDtls/Amt")) {
      TxCurrency_ = AttributeValue(NbAttributes, Attributes, "Ccy");
    } else if (At("Stmt/Ntry/NtryDtls/TxDtls/RtrInf")) {
      Return_ = true;
    }
  }

  void EndReturnElement(std::string_view Text) {
    static constexpr std::string_view kTx = "Stmt/Ntry/NtryDtls/TxDtls/";
    const std::string_view P = Path_;
    if (P.substr(0, kTx.size()) == kTx) {
      // Values of the transaction. Those of the surrounding entry are kept apart below, because
      // EndReturn uses them only where the transaction has none.
      const std::string_view Rest = P.substr(kTx.size());
      if (Rest == "Refs/EndToEndId")
        Tx_.Id = Shown(Text, 100);
      else if (Rest == "Refs/MndtId")
        TxMndtId_ = Shown(Text, 100);
      else if (Rest == "Refs/MsgId")
        TxMsgId_ = Shown(Text, 100);
      else if (Rest == "Refs/PmtInfId")
        TxPmtInfId_ = Shown(Text, 100);
      else if (Rest == "Amt")
        TxAmount_ = AmountOf(Text);
      else if (Rest.substr(0, 7) == "RtrInf/")
        ReasonPart(Rest.substr(7), Text, Tx_);
    } else if (P == "Stmt/Ntry/NtryDtls/TxDtls") {
      if (Return_) EndReturn();
    } else if (P == "Stmt/Ntry/Amt") {
      EntryAmount_ = AmountOf(Text);
    } else if (P == "Stmt/Ntry/BookgDt/Dt" || P == "Stmt/Ntry/BookgDt/DtTm") {
      // The date comes either as Dt or as DtTm; DateOf reads both forms.
      EntryDate_ = DateOf(Text);
    } else if (P == "Stmt/Ntry/ValDt/Dt" || P == "Stmt/Ntry/ValDt/DtTm") {
      ValueDate_ = DateOf(Text);
    }
  }

  void EndReturn() {
    TReportEntry E;
    E.Level = TReportLevel::Zahlung;
    E.Status = TReportStatus::Zurueckgegeben;
    E.MsgId = TxMsgId_;
    E.PmtInfId = TxPmtInfId_;
    E.EndToEndId = Tx_.Id;
    E.MndtId = TxMndtId_;
    E.Reason = Tx_.Reason;
    E.AddtlInf = Tx_.AddtlInf;
    // Booking date first, then value date, then the creation date of the message; 0 means not
    // given.
    E.Datum = EntryDate_ != 0 ? EntryDate_ : ValueDate_ != 0 ? ValueDate_ : Report_.Erstellt;
    // Amount and currency are chosen by the same test, so they come from one level. In an entry of
    // 100.00, a transaction with 40.00 gives 40.00 and one without an amount gives 100.00.
    E.Betrag = !TxAmount_.empty() ? TxAmount_ : EntryAmount_;
    E.Waehrung = !TxAmount_.empty() ? TxCurrency_ : EntryCurrency_;
    E.Line = xmlSAX2GetLineNumber(Ctxt_);
    Report_.Entries.push_back(std::move(E));
  }

  std::string Name_;
  xmlParserCtxtPtr Ctxt_ = nullptr;
  size_t Fed_ = 0;
  // Empty means no error, which is what Stop, Guarded and ThrowIfFailed go by.
  std::string Error_;
  int ErrorLine_ = 0;

  const TFormatInfo* Info_ = nullptr;  // set by the root element
  std::string Namespace_;
  bool RootSeen_ = false;
  int Depth_ = 0;
  std::string Path_;  // local names below the message element, joined by '/'
  std::vector<size_t> PathLengths_;
  std::string Text_;  // text of the element being read, cut at kMaxTextBytes

  TBankReport Report_;
  // Tx_ serves the payments of a status report as well as the returns of the camt messages; Group_
  // and Block_ are filled for pain.002 only.
  TPart Group_, Block_, Tx_;
  size_t BlockEntryIndex_ = 0;
  std::string TxMsgId_, TxPmtInfId_, TxMndtId_, TxAmount_, TxCurrency_;
  fw::TDateTime TxDate_ = 0;
  bool Return_ = false;
  std::string EntryAmount_, EntryCurrency_;
  fw::TDateTime EntryDate_ = 0, ValueDate_ = 0;
};

// An open file descriptor, closed at the end.
struct TFd {
  // Owned by this object and closed once, so a TFd must not be copied. A negative value stands for
  // a failed open.
  int Fd;
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Uses errno, so it has to be called directly after the system call that failed.
[[noreturn]] void OpenFailed(const std::string& Path) {
  throw fw::EInOutError("Datei \"" + fw::Utf8ToCp1252(Path) + "\" kann nicht gelesen werden: " + fw::ErrnoText(errno));
}

}  // namespace

// Gives the version as in the namespace, e.g. "pain.002.001.10", and an empty text for a value
// outside the table.
std::string FormatName(TReportFormat Format) {
  for (const TFormatInfo& F : kFormats)
    if (F.Format == Format) return std::string(F.Version);
  return {};
}

// The size is known here, so one too large is refused before any parsing. 150000 bytes are fed as
// 65536, 65536 and 18928; with no bytes the loop does not run and Finish reports the empty file.
TBankReport ReadBankReport(std::string_view Bytes, const std::string& Name) {
  TReportParser P(Name);
  if (Bytes.size() > kMaxReportBytes) P.TooLarge(Bytes.size());
  for (size_t Pos = 0; Pos < Bytes.size(); Pos += kChunkBytes)
    P.Feed(Bytes.data() + Pos, std::min(kChunkBytes, Bytes.size() - Pos));
  return P.Finish();
}

TBankReport ReadBankReportFile(const std::string& Path) {
  const std::string Name = fw::Utf8ToCp1252(Path);
  // Non-blocking, so that opening a FIFO without a writer does not wait; refused below anyway.
  TFd F{::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (F.Fd < 0) OpenFailed(Path);
  struct stat St {};
  // Asked of the open descriptor and not of the path, so the file checked is the one that is read.
  if (::fstat(F.Fd, &St) != 0) OpenFailed(Path);
  // Opening a folder for reading succeeds, so it has to be recognised here.
  if (S_ISDIR(St.st_mode))
    throw EReportError(
        "R\xFC"
        "ckmeldung \"" +
            Name + "\": es ist ein Ordner",
        0);
  if (!S_ISREG(St.st_mode))
    throw EReportError(
        "R\xFC"
        "ckmeldung \"" +
            Name + "\": es ist keine gew\xF6hnliche Datei",
        0);
  TReportParser P(Name);
  // Spares reading a file that is too large from the start; Feed goes on counting the bytes that
  // really arrive.
  if (static_cast<unsigned long long>(St.st_size) > kMaxReportBytes) P.TooLarge(static_cast<size_t>(St.st_size));
  std::unique_ptr<char[]> Buf(new char[kChunkBytes]);
  for (;;) {
    // May return fewer bytes than asked for, which Feed accepts. 0 is the end of the file, and a
    // call interrupted by a signal is repeated.
    const ssize_t N = ::read(F.Fd, Buf.get(), kChunkBytes);
    if (N < 0) {
      if (errno == EINTR) continue;
      OpenFailed(Path);
    }
    if (N == 0) break;
    P.Feed(Buf.get(), static_cast<size_t>(N));
  }
  return P.Finish();
}

}  // namespace nvx_SEPA
