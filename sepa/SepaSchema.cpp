/*
 * Validates a Windows-1252 document against an XSD while libxml2 reads it as a stream.
 * CheckDocument takes the compiled schema from a process-wide map, lets ReadChunk feed the parser
 * with UTF-8, and plugs the validator into the parser's SAX events, with StartElement and
 * EndElement keeping the stack of open names. Faults of the parser and of the validator both end
 * in Record, which fills the one TCheck with the first of them and stops the parser. Reason then
 * turns the code and message into German for the ESchemaError. The validator must be plugged in
 * before parsing and unplugged before either context is freed.
 */
#include "sepa/SepaSchema.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/Os.h"
#include "framework/core/Text.h"

namespace SepaSchema {

ESchemaError::ESchemaError(std::string Msg, int Line, std::string Element, std::string Path)
    : fw::Exception(std::move(Msg)), Line(Line), Element(std::move(Element)), Path(std::move(Path)) {}

// The name is appended directly, so ExecutableFolder has to end with a separator.
std::string SchemaFolder() { return fw::ExecutableFolder() + "xsd/"; }

namespace {

using TSchema = std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>;
using TParserCtxt = std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)>;
using TValidCtxt = std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)>;
using TDocCtxt = std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)>;

// Messages from libxml2 are UTF-8 and end with a line break; both are settled here, since the text
// goes into the middle of a Windows-1252 sentence. Null gives an empty string.
std::string Trimmed(const char* Utf8) { return Utf8 ? fw::Trim(fw::Utf8ToCp1252(Utf8)) : std::string(); }

// Keeps the first message libxml2 reports while a schema is compiled.
void KeepFirstMessage(void* Ctx, xmlErrorPtr E) {
  auto& Text = *static_cast<std::string*>(Ctx);
  // Later messages are mostly consequences of the first, so only that one is kept as the cause.
  if (Text.empty() && E != nullptr) Text = Trimmed(E->message);
}

// The compiled schema Name, read on first use; the schemas stay for the rest of the process.
xmlSchemaPtr CompiledSchema(const std::string& Name) {
  // A schema enters the map only after it has compiled, so a missing or broken file raises again
  // on each call and is picked up once it has been put right. Entries are never erased and map
  // nodes do not move, which keeps the returned pointers valid; callers must not free them.
  static std::map<std::string, TSchema> Schemas;
  if (auto It = Schemas.find(Name); It != Schemas.end()) return It->second.get();
  const std::string File = SchemaFolder() + Name + ".xsd";
  if (!fw::FileExists(File))
    throw ESchemaError("Die Schemadatei " + fw::Utf8ToCp1252(File) +
                           " fehlt; ohne sie wird keine SEPA-Datei geschrieben (sie geh\xF6rt zum Programm und "
                           "liegt im Ordner xsd neben ihm).",
                       0, "", "");
  xmlInitParser();
  // Declared before Parser, which holds its address as error context, so that it is destroyed
  // after it.
  std::string Why;
  TParserCtxt Parser(xmlSchemaNewParserCtxt(File.c_str()), xmlSchemaFreeParserCtxt);
  if (!Parser) throw ESchemaError("Kein Speicher f\xFCr die Schemadatei " + fw::Utf8ToCp1252(File) + ".", 0, "", "");
  xmlSchemaSetParserStructuredErrors(Parser.get(), KeepFirstMessage, &Why);
  TSchema Schema(xmlSchemaParse(Parser.get()), xmlSchemaFree);
  if (!Schema)
    throw ESchemaError("Die Schemadatei " + fw::Utf8ToCp1252(File) +
                           " ist besch\xE4"
                           "digt (" +
                           Why + "); ohne sie wird keine SEPA-Datei geschrieben.",
                       0, "", "");
  return Schemas.emplace(Name, std::move(Schema)).first->second.get();
}

// The document in chunks for the parser, each byte of Windows-1252 as its UTF-8 form.
struct TSource {
  const unsigned char* P;
  const unsigned char* End;
};

// Read callback of libxml2: fills Buf with at most Len bytes and returns how many were written. A
// return of 0 means the end of input to libxml2, so Len must be at least 3 as long as bytes
// remain.
int ReadChunk(void* Ctx, char* Buf, int Len) {
  auto& S = *static_cast<TSource*>(Ctx);
  auto* Out = reinterpret_cast<unsigned char*>(Buf);
  unsigned char* const OutEnd = Out + Len;
  // Room for the longest form (three bytes) before each character.
  while (S.P < S.End && OutEnd - Out >= 3) {
    // ASCII is the same in both encodings, so a run of it is copied in one go, bounded by the room
    // left in Buf and by the bytes left in the source.
    const size_t Run = std::min(static_cast<size_t>(OutEnd - Out), static_cast<size_t>(S.End - S.P));
    size_t Ascii = 0;
    while (Ascii < Run && S.P[Ascii] < 0x80) ++Ascii;
    std::memcpy(Out, S.P, Ascii);
    Out += Ascii;
    S.P += Ascii;
    // The run may have used up the room; the next character then stays in the source for the
    // following call, so no UTF-8 sequence is split between chunks.
    if (S.P == S.End || OutEnd - Out < 3) break;
    // Windows-1252 code points need two or three bytes here: 0xE4 is U+00E4 and becomes C3 A4,
    // while 0x80 is U+20AC and becomes E2 82 AC.
    const char32_t U = fw::Cp1252ToCodePoint(*S.P++);
    if (U < 0x800) {
      *Out++ = static_cast<unsigned char>(0xC0 | (U >> 6));
    } else {
      *Out++ = static_cast<unsigned char>(0xE0 | (U >> 12));
      *Out++ = static_cast<unsigned char>(0x80 | ((U >> 6) & 0x3F));
    }
    *Out++ = static_cast<unsigned char>(0x80 | (U & 0x3F));
  }
  return static_cast<int>(reinterpret_cast<char*>(Out) - Buf);
}

// The source only points into the caller's text, so there is nothing to release; 0 reports
// success.
int CloseSource(void*) { return 0; }

// The state of one check: the open elements and the first fault.
struct TCheck {
  // Not owned. It is null until CheckDocument has made the parser, and Record tests for that.
  xmlParserCtxtPtr Parser = nullptr;
  // The pointers are borrowed, so they may be read only while the parser lives; Record copies them
  // into strings.
  std::vector<const xmlChar*> Open;  // local names from the parser's dictionary
  bool Failed = false;
  int Line = 0;
  int Code = 0;
  bool WellFormed = true;  // false: the fault is the parser's, not the schema's
  // Value and Facet are the first two strings libxml2 attaches to an error; what they hold depends
  // on Code.
  std::string Element, Path, Message, Value, Facet;
};

void StartElement(void* Ctx, const xmlChar* LocalName, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                  const xmlChar**) {
  static_cast<TCheck*>(Ctx)->Open.push_back(LocalName);
}

void EndElement(void* Ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto& C = *static_cast<TCheck*>(Ctx);
  if (!C.Open.empty()) C.Open.pop_back();
}

// The local name in libxml2's "Element '{namespace}Name': ..." or "Element 'Name': ...".
std::string ElementOfMessage(const std::string& Message) {
  // The search for the brace is limited to the quoted name, as a later one belongs to other text:
  // "Element '{ns}Nm': ..." gives "Nm", and "Element 'Nm': ..." gives the same without a brace.
  // Text of any other form gives an empty string.
  const size_t Start = Message.find("Element '");
  if (Start == std::string::npos) return "";
  size_t From = Start + 9;
  const size_t Quote = Message.find('\'', From);
  if (Quote == std::string::npos) return "";
  const size_t Brace = Message.find('}', From);
  if (Brace != std::string::npos && Brace < Quote) From = Brace + 1;
  return Message.substr(From, Quote - From);
}

void Record(TCheck& C, xmlErrorPtr E, bool Schema) {
  // Warnings do not fail a document. Once a fault is recorded, whatever is reported while the
  // parser comes to a stop cannot overwrite it.
  if (C.Failed || E == nullptr || E->level < XML_ERR_ERROR) return;
  C.Failed = true;
  C.WellFormed = Schema;
  C.Code = E->code;
  // Faults of the schema carry no line in a stream; the parser stands at the element then.
  C.Line = E->line != 0 || C.Parser == nullptr ? E->line : xmlSAX2GetLineNumber(C.Parser);
  C.Message = Trimmed(E->message);
  C.Value = E->str1 ? fw::Utf8ToCp1252(E->str1) : "";
  C.Facet = E->str2 ? fw::Utf8ToCp1252(E->str2) : "";
  // The elements below the message's root (Document and its one child).
  std::vector<std::string> Names;
  for (const xmlChar* N : C.Open) Names.emplace_back(reinterpret_cast<const char*>(N));
  std::string Named = Schema ? ElementOfMessage(C.Message) : "";
  // The validator judges an element's text and completeness at its end tag, when EndElement has
  // already popped the name. The message still names the element, so it is put back to make the
  // path reach down to it.
  if (!Named.empty() && (Names.empty() || Names.back() != Named)) Names.push_back(Named);
  C.Element = Names.empty() ? "" : Names.back();
  // Document/CstmrCdtTrfInitn/GrpHdr/Nm gives "GrpHdr/Nm". With one or two names nothing is
  // skipped, so a fault at the root still has a path.
  for (size_t I = Names.size() > 2 ? 2 : 0; I < Names.size(); ++I) C.Path += (C.Path.empty() ? "" : "/") + Names[I];
  // One fault is enough: the rest of a large document need not be read.
  if (C.Parser != nullptr) xmlStopParser(C.Parser);
}

void SchemaFault(void* Ctx, xmlErrorPtr E) { Record(*static_cast<TCheck*>(Ctx), E, true); }
void ParserFault(void* Ctx, xmlErrorPtr E) { Record(*static_cast<TCheck*>(Ctx), E, false); }

// Routes the parser's faults to a check while it lives, then puts the previous handler back.
class TParserFaults {
 public:
  // The initializers save the current handler before the body replaces it.
  explicit TParserFaults(TCheck* C) : Handler_(xmlStructuredError), Context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(C, ParserFault);
  }
  // The context is a TCheck on the caller's stack, so the handler must not outlive this scope,
  // even when an exception leaves it.
  ~TParserFaults() { xmlSetStructuredErrorFunc(Context_, Handler_); }
  TParserFaults(const TParserFaults&) = delete;
  TParserFaults& operator=(const TParserFaults&) = delete;

 private:
  xmlStructuredErrorFunc Handler_;
  void* Context_;
};

// The names in libxml2's "Expected is ( {ns}A, {ns}B )", without namespaces.
std::string ExpectedNames(const std::string& Message, int& Count) {
  // Set before the early returns, so that the caller can rely on 0 when no list is found.
  Count = 0;
  const size_t Open = Message.find("Expected is");
  if (Open == std::string::npos) return "";
  // Starting after the phrase skips brackets earlier in the message; both "Expected is (" and
  // "Expected is one of (" are matched.
  const size_t From = Message.find('(', Open), To = Message.rfind(')');
  if (From == std::string::npos || To == std::string::npos || To < From) return "";
  std::string Out;
  for (const std::string& Item : [&] {
         std::vector<std::string> Items;
         std::string Cur;
         for (size_t I = From + 1; I < To; ++I) {
           if (Message[I] == ',') {
             Items.push_back(Cur);
             Cur.clear();
           } else {
             Cur += Message[I];
           }
         }
         // The last name has no comma after it and is added here.
         Items.push_back(Cur);
         return Items;
       }()) {
    std::string N = fw::Trim(Item);
    const size_t Brace = N.find('}');
    if (Brace != std::string::npos) N = N.substr(Brace + 1);
    if (N.empty()) continue;
    Out += (Out.empty() ? "" : ", ") + N;
    ++Count;
  }
  return Out;
}

// The allowed values in libxml2's "... of the set {'A', 'B'}", as "A, B".
std::string AllowedValues(const std::string& Message) {
  // The search starts at the phrase because the namespace of the element stands in braces earlier
  // in the message. Without the phrase both finds give npos and the result is empty.
  const size_t From = Message.find('{', Message.find("of the set")), To = Message.rfind('}');
  if (From == std::string::npos || To == std::string::npos || To < From) return "";
  std::string Out;
  for (size_t I = From + 1; I < To; ++I)
    if (Message[I] != '\'') Out += Message[I];
  return Out;
}

// The local name of the type in "... of the atomic type '{ns}ISODate'".
std::string TypeOfMessage(const std::string& Message) {
  // Searched from the end, since the rejected value is quoted earlier in the message and could
  // hold the same words. A type without a namespace in braces, such as 'xs:date', is returned
  // whole.
  const size_t At = Message.rfind("type '");
  if (At == std::string::npos) return "";
  size_t From = At + 6;
  const size_t Quote = Message.find('\'', From);
  if (Quote == std::string::npos) return "";
  const size_t Brace = Message.find('}', From);
  if (Brace != std::string::npos && Brace < Quote) From = Brace + 1;
  return Message.substr(From, Quote - From);
}

// What is wrong, in German.
std::string Reason(const TCheck& C) {
  // Must come before the switch: a parser fault carries a parser code, not one of the schema codes
  // below.
  if (!C.WellFormed) return "das Dokument ist kein wohlgeformtes XML (" + C.Message + ")";
  const std::string Value = "\"" + C.Value + "\"";
  switch (C.Code) {
    // For the three length facets libxml2 passes the measured length of an element's text as the
    // first string, so Value is a number here and stands without quotes.
    case XML_SCHEMAV_CVC_LENGTH_VALID:
      return "der Text hat " + C.Value + " Zeichen, verlangt sind genau " + C.Facet;
    case XML_SCHEMAV_CVC_MINLENGTH_VALID:
      return "der Text hat " + C.Value + " Zeichen, verlangt sind mindestens " + C.Facet;
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
      return "der Text hat " + C.Value +
             " Zeichen, erlaubt sind h\xF6"
             "chstens " +
             C.Facet;
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
      return "der Wert " + Value + " ist kleiner als " + C.Facet;
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
      return "der Wert " + Value +
             " ist nicht gr\xF6\xDF"
             "er als " +
             C.Facet;
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
      return "der Wert " + Value +
             " ist gr\xF6\xDF"
             "er als " +
             C.Facet;
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
      return "der Wert " + Value + " ist nicht kleiner als " + C.Facet;
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
      return "der Wert " + Value + " hat mehr als " + C.Facet + " Ziffern";
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
      return "der Wert " + Value + " hat mehr als " + C.Facet + " Nachkommastellen";
    case XML_SCHEMAV_CVC_PATTERN_VALID:
      return "der Wert " + Value + " hat nicht die vorgeschriebene Form (Muster " + C.Facet + ")";
    case XML_SCHEMAV_CVC_ENUMERATION_VALID:
      return "der Wert " + Value + " ist nicht erlaubt (erlaubt: " + AllowedValues(C.Message) + ")";
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
      return "der Wert " + Value + " ist kein g\xFCltiger Wert des Typs " + TypeOfMessage(C.Message);
    // The root element is not declared in the schema, typically because the document is of another
    // message type or version. The first pair of braces in the message holds its namespace;
    // without braces it has none.
    case XML_SCHEMAV_CVC_ELT_1: {
      const size_t From = C.Message.find('{'), To = C.Message.find('}');
      const std::string Ns = From != std::string::npos && To > From ? C.Message.substr(From + 1, To - From - 1) : "";
      return "das Dokument ist keines dieser Art (sein Namensraum ist " + (Ns.empty() ? "keiner" : Ns) + ")";
    }
    // One code covers two cases: a parent that ends too early ("Missing child") and an element
    // that stands in the wrong place. With one expected name N the text ends ": N" or "; erwartet
    // wird N". With none, libxml2's own message is added for a misplaced element.
    case XML_SCHEMAV_ELEMENT_CONTENT: {
      int Count = 0;
      const std::string Names = ExpectedNames(C.Message, Count);
      const bool Missing = C.Message.find("Missing child") != std::string::npos;
      std::string Text = Missing ? "es fehlt ein Element" : "das Element ist an dieser Stelle nicht erlaubt";
      if (Count == 1) Text += Missing ? ": " + Names : "; erwartet wird " + Names;
      if (Count > 1) Text += Missing ? ", eines von " + Names : "; erwartet wird eines von " + Names;
      if (Count == 0 && !Missing) Text += " (" + C.Message + ")";
      return Text;
    }
    default:
      return "ung\xFCltig (" + C.Message + ")";
  }
}

}  // namespace

void CheckDocument(std::string_view Xml, const std::string& Schema) {
  xmlSchemaPtr Compiled = CompiledSchema(Schema);
  // The compiled schema is shared by all checks, while this context holds the state of a single
  // one.
  TValidCtxt Valid(xmlSchemaNewValidCtxt(Compiled), xmlSchemaFreeValidCtxt);
  if (!Valid)
    throw ESchemaError(
        "Kein Speicher f\xFCr die Schemapr\xFC"
        "fung.",
        0, "", "");

  TCheck C;
  xmlSAXHandler Sax;
  // Callbacks left null do nothing, so the parser builds no tree; the magic number below selects
  // the namespace-aware SAX2 callbacks, and xmlSchemaSAXPlug refuses a handler without it.
  std::memset(&Sax, 0, sizeof Sax);
  Sax.initialized = XML_SAX2_MAGIC;
  Sax.startElementNs = StartElement;
  Sax.endElementNs = EndElement;
  // Points into Xml without a copy, and is declared before Parser because the parser reads through
  // it.
  TSource Source{reinterpret_cast<const unsigned char*>(Xml.data()),
                 reinterpret_cast<const unsigned char*>(Xml.data()) + Xml.size()};
  // No network, no entities substituted, no external DTD: only the document's own bytes count.
  TDocCtxt Parser(xmlCreateIOParserCtxt(&Sax, &C, ReadChunk, CloseSource, &Source, XML_CHAR_ENCODING_NONE),
                  xmlFreeParserCtxt);
  if (!Parser)
    throw ESchemaError(
        "Kein Speicher f\xFCr die Schemapr\xFC"
        "fung.",
        0, "", "");
  xmlCtxtUseOptions(Parser.get(), XML_PARSE_NONET);
  C.Parser = Parser.get();
  xmlSchemaSetValidStructuredErrors(Valid.get(), SchemaFault, &C);

  // Replaces the parser's handler and user data with the validator's own, which passes each event
  // on to StartElement and EndElement with &C first and then validates it. Open therefore already
  // holds an element when a fault at its start tag is reported.
  xmlSchemaSAXPlugPtr Plug = xmlSchemaSAXPlug(Valid.get(), &Parser->sax, &Parser->userData);
  if (Plug == nullptr)
    throw ESchemaError(
        "Kein Speicher f\xFCr die Schemapr\xFC"
        "fung.",
        0, "", "");
  int Parsed = -1;
  {
    // The parser's own faults (not well-formed) reach the process-wide handler of this thread.
    const TParserFaults Faults(&C);
    Parsed = xmlParseDocument(Parser.get());
  }
  // Gives the parser its own handler back before the contexts are destroyed.
  xmlSchemaSAXUnplug(Plug);
  // All three are needed: parsing ran to the end, the XML is well-formed, and the validator found
  // no error (1 means valid, 0 invalid, negative an internal error).
  const bool Passed = Parsed == 0 && Parser->wellFormed && xmlSchemaIsValid(Valid.get()) == 1;
  if (!C.Failed && Passed) return;
  // The check failed but no report reached Record, so the fault is worded here, with the parser's
  // current line and no element.
  if (!C.Failed) {
    C.WellFormed = Parser->wellFormed != 0;
    C.Message = C.WellFormed ? "unbekannter Fehler" : "das Dokument endet vorzeitig";
    C.Line = Parser->input != nullptr ? Parser->input->line : 0;
  }
  std::string Where = "Zeile " + fw::IntToStr(C.Line);
  if (!C.Element.empty()) {
    Where += ", Element " + C.Element;
    // An element directly below the message's root has a path equal to its name, which is not
    // repeated; deeper ones read "Element Nm (GrpHdr/InitgPty/Nm)".
    if (C.Path != C.Element && !C.Path.empty()) Where += " (" + C.Path + ")";
  }
  throw ESchemaError("Die SEPA-Datei entspricht nicht dem Schema " + Schema + " und wird nicht geschrieben: " + Where +
                         ": " + Reason(C) + ".",
                     C.Line, C.Element, C.Path);
}

}  // namespace SepaSchema
