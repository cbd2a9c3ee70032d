#pragma once
// What sepatool says about the age of the bank data of the system's libktoblzcheck, which the
// account checks take when no bank-code file of the database is given. Computed here with the same
// library, so that the tests hold whatever the date and the library's file.
#include <string>

#include "framework/core/DateTime.h"
#include "framework/core/Text.h"
#include "iban/NVX_Konto.h"

namespace nvx_test {

// "Bankleitzahlendatei vom TT.MM.JJJJ ist veraltet" (Windows-1252) for the library's data, or "".
inline std::string LibraryAgeNote() {
  NVX_Konto::UseBankData(nullptr);
  return NVX_Konto::BankDataAgeNote(NVX_Konto::BankDataValidFrom(), fw::Date());
}

// The line on stderr for it ("Hinweis: ..." in UTF-8 with LF), or "".
inline std::string LibraryAgeHint() {
  const std::string Note = LibraryAgeNote();
  return Note.empty() ? std::string() : fw::Cp1252ToUtf8("Hinweis: " + Note) + "\n";
}

// Notes followed by the library's note, joined by a blank (the notes of a German account).
inline std::string WithLibraryAgeNote(const std::string& Notes) {
  return NVX_Konto::JoinNotes(Notes, LibraryAgeNote());
}

}  // namespace nvx_test
