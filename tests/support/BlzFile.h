#pragma once
// Records of the Bundesbank's bank-code file for tests: fixed-width lines of 168 characters in
// Windows-1252, and a small sample file of a dozen records (banks with branches, a deleted bank
// code with its successor, a code deleted without one, umlauts).
#include <string>
#include <vector>

namespace nvx_test {

struct TBlzRecord {
  std::string Blz;
  char Merkmal = '1';  // 1: the bank itself, 2: a branch
  std::string Bezeichnung, Plz, Ort, Kurzbezeichnung, Pan, Bic, Verfahren;
  int Satznummer = 1;
  char Aenderung = 'U';  // A, D, U or M
  char Loeschung = '0';  // 1: the code is to be deleted
  std::string Nachfolger = "00000000";
};

// Value padded with blanks (or cut) to Width characters.
inline std::string BlzFieldText(const std::string& Value, size_t Width) {
  std::string S = Value.substr(0, Width);
  S.resize(Width, ' ');
  return S;
}

// The record as one line of 168 characters, without its line end.
inline std::string BlzRecordLine(const TBlzRecord& R) {
  std::string Nr = std::to_string(R.Satznummer);
  Nr.insert(0, Nr.size() < 6 ? 6 - Nr.size() : 0, '0');
  return BlzFieldText(R.Blz, 8) + R.Merkmal + BlzFieldText(R.Bezeichnung, 58) + BlzFieldText(R.Plz, 5) +
         BlzFieldText(R.Ort, 35) + BlzFieldText(R.Kurzbezeichnung, 27) + BlzFieldText(R.Pan, 5) +
         BlzFieldText(R.Bic, 11) + BlzFieldText(R.Verfahren, 2) + Nr + R.Aenderung + R.Loeschung +
         BlzFieldText(R.Nachfolger, 8);
}

// Lines joined with CR LF after each.
inline std::string BlzFileText(const std::vector<std::string>& Lines) {
  std::string S;
  for (const std::string& L : Lines) S += L + "\r\n";
  return S;
}

// A dozen records: 8 bank codes, 4 branch records.
inline std::vector<TBlzRecord> SampleBlzRecords() {
  return {
      {"10000000", '1', "Bundesbank", "10591", "Berlin", "BBk Berlin", "20100", "MARKDEF1100", "09", 1},
      {"37040044", '1', "Commerzbank", "50447", "K\xF6ln", "Commerzbank K\xF6ln", "13000", "COBADEFFXXX", "13", 2},
      {"37040044", '2', "Commerzbank", "40210", "D\xFCsseldorf", "Commerzbank D\xFCsseldorf", "", "", "13", 3},
      {"53260145", '1', "Raiffeisenbank Asbach-Sorga -alt-", "36251", "Bad Hersfeld", "Raiffbk Asbach-Sorga -alt-",
       "65020", "GENODEF1HFA", "32", 4, 'M'},
      {"53260145", '2', "Raiffeisenbank Asbach-Sorga (Gf P2)", "36251", "Bad Hersfeld", "Raiffeisenbank Asbach-Sorga",
       "75020", "", "32", 5},
      {"70150000", '1', "Stadtsparkasse M\xFCnchen", "80791", "M\xFCnchen", "St Spk M\xFCnchen", "70150", "SSKMDEMMXXX",
       "00", 6},
      {"70150000", '2', "Stadtsparkasse M\xFCnchen", "85221", "Dachau", "St Spk M\xFCnchen", "", "", "00", 7},
      {"12345678", '1',
       "Volksbank \xDC"
       "berall -alt-",
       "99999",
       "Gro\xDF"
       "stadt",
       "VB \xDC"
       "berall -alt-",
       "", "GENODEF1UEB", "06", 8, 'U', '1', "87654321"},
      {"87654321", '1',
       "Volksbank \xDC"
       "berall",
       "99999",
       "Gro\xDF"
       "stadt",
       "VB \xDC"
       "berall",
       "", "GENODEF1VUE", "06", 9, 'A'},
      {"20190109", '1', "Privatbank Gel\xF6scht", "20095", "Hamburg", "Privatbank Gel\xF6scht", "", "PRVBDEH1XXX", "09",
       10, 'D'},
      {"30050110", '1', "Stadtsparkasse D\xFCsseldorf", "40213", "D\xFCsseldorf", "St Spk D\xFCsseldorf", "30050",
       "DUSSDEDDXXX", "00", 11},
      {"30050110", '2', "Stadtsparkasse D\xFCsseldorf", "40589", "D\xFCsseldorf-Benrath", "St Spk D\xFCsseldorf", "",
       "", "00", 12},
  };
}

inline std::string SampleBlzFile() {
  std::vector<std::string> Lines;
  for (const TBlzRecord& R : SampleBlzRecords()) Lines.push_back(BlzRecordLine(R));
  return BlzFileText(Lines);
}

}  // namespace nvx_test
