#pragma once
// The check of a SEPA document against its ISO 20022 schema before it is written anywhere. The
// schemas are files installed with the program (the folder "xsd" beside the executable), each
// compiled once per process. The document is read as a stream, without a tree of it in memory.
#include <string>
#include <string_view>

#include "framework/core/Exceptions.h"

namespace SepaSchema {

// A document that breaks its schema, or a schema that cannot be read. Message is German and names
// the schema, the line and the element; Line is 0 and Element empty when no element is at fault
// (a missing or broken schema file).
class ESchemaError : public fw::Exception {
 public:
  ESchemaError(std::string Msg, int Line, std::string Element, std::string Path);
  int Line;             // 1-based line of the document
  std::string Element;  // local name of the element at fault, e.g. "Nm"
  std::string Path;     // the elements below the message's root down to it, e.g. "GrpHdr/InitgPty/Nm"
};

// The folder the schema files are read from, with a trailing '/': "xsd/" in the folder of the
// running program's file (not the overridable program folder, which holds the user's data).
std::string SchemaFolder();

// Checks Xml against the schema Schema ("pain.001.001.09" reads SchemaFolder() +
// "pain.001.001.09.xsd"). Xml is a document as the system keeps texts: Windows-1252 bytes, read as
// the UTF-8 that the document declares. Raises ESchemaError for the first fault: a text, element
// or value the schema does not allow, a document that is no well-formed XML, or a schema file that
// is missing or broken. Needs no memory in proportion to the document.
void CheckDocument(std::string_view Xml, const std::string& Schema);

}  // namespace SepaSchema
