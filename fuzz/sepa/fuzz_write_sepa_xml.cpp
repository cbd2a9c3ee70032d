// WriteSepaXml with records made of any bytes, in both formats: the document is always
// well-formed XML and keeps its line rules, whatever the texts hold, and in the 2019 format every
// end-to-end id is there and every block id is unique; a date outside the calendar gives no
// document and the conversion error.
#include <libxml/parser.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/Component.h"
#include "framework/core/Exceptions.h"
#include "sepa/nvx_SEPA.h"

namespace {

void Silent(void*, const char*, ...) {}

// Cuts the input into texts at 0x01 bytes.
std::vector<std::string> Pieces(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Out(1);
  for (size_t I = 0; I < Size; ++I) {
    if (Data[I] == 1)
      Out.emplace_back();
    else
      Out.back() += static_cast<char>(Data[I]);
  }
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Quiet = [] {
    xmlSetGenericErrorFunc(nullptr, Silent);
    return true;
  }();
  (void)Quiet;
  const std::vector<std::string> P = Pieces(Data, Size);
  auto Get = [&](size_t I) -> const std::string& {
    static const std::string Empty;
    return I < P.size() ? P[I] : Empty;
  };
  nvx_SEPA::TNVX_SEPA S(nullptr);
  S.MessageID = Get(0);
  S.Kontoinhaber = Get(1);
  S.IBAN = Get(2);
  S.BIC = Get(3);
  S.GlaeubigerID = Get(4);
  S.Kontoauszug_Sammler = Size % 2 == 0;
  for (size_t I = 5; I < P.size() || I == 5; I += 11) {
    auto* R = fw::Create<nvx_SEPA::TSEPA>(&S);
    R->Name = Get(I);
    R->IBAN = Get(I + 1);
    R->BIC = Get(I + 2);
    R->Referenz = Get(I + 3);
    R->Verwendungszweck = Get(I + 4);
    R->Mandat = Get(I + 5);
    R->lArt = Get(I + 6);
    R->AmendmentIndicator = Get(I + 7);
    R->Name2 = Get(I + 8);
    R->IBAN2 = Get(I + 9);
    R->BIC2 = Get(I + 10);
    double V = 0;
    std::memcpy(&V, R->Name.data(), std::min(R->Name.size(), sizeof V));
    R->Betrag = V;
    R->Termin = static_cast<double>(R->IBAN.size()) * 1000.5;
    R->MandatDatum = -static_cast<double>(R->BIC.size()) * 777.25;
    S.AddPayment(R);
  }
  for (int Kind : {0, 10, 11}) {
    for (nvx_SEPA::TSepaFormat F : {nvx_SEPA::TSepaFormat::Pain2009, nvx_SEPA::TSepaFormat::Pain2019}) {
      S.Format = F;
      S.CheckSchema = false;  // random values break the schema; the checks below are the target's
      std::string Xml;
      nvx_SEPA::TWrittenIds Ids;
      try {
        S.WriteSepaXml(Kind, Xml, Ids);
      } catch (const fw::EConvertError&) {
        // A date outside the years 1 to 9999: no document at all.
        if (!Xml.empty()) std::abort();
        continue;
      }
      if (Xml.size() < 11 || Xml.compare(Xml.size() - 11, 11, "</Document>") != 0) std::abort();
      for (size_t I = 0; I < Xml.size(); ++I) {
        const unsigned char C = static_cast<unsigned char>(Xml[I]);
        if (C == '\n' && (I == 0 || Xml[I - 1] != '\r')) std::abort();
        if (C >= 0x80 || (C < 0x20 && C != '\r' && C != '\n')) std::abort();
      }
      // Every transaction has an end-to-end id, every block its own id (2019: unique).
      if (Ids.EndToEndIds.size() != S.Payments().size() || Ids.BlockOf.size() != S.Payments().size()) std::abort();
      if (F == nvx_SEPA::TSepaFormat::Pain2019) {
        for (const std::string& Id : Ids.EndToEndIds)
          if (Id.empty() || Id.size() > nvx_SEPA::kIdLength) std::abort();
        for (size_t A = 0; A < Ids.PmtInfIds.size(); ++A)
          for (size_t B = A + 1; B < Ids.PmtInfIds.size(); ++B)
            if (Ids.PmtInfIds[A] == Ids.PmtInfIds[B]) std::abort();
      }
      xmlDocPtr Doc = xmlReadMemory(Xml.data(), static_cast<int>(Xml.size()), "doc.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      if (Doc == nullptr) std::abort();
      xmlFreeDoc(Doc);
    }
  }
  return 0;
}
