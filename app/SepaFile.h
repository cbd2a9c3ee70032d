#pragma once
// What the SEPA window does around the document: the checks before it is written and saving the
// memo to a file. Kept apart from the window so that its handlers stay short.
#include <string>
#include <vector>

namespace fw {
class TSaveDialog;
}
namespace nvx_SEPA {
class TNVX_SEPA;
}

namespace SepaFile {

// Offers *.xml files, adds ".xml" to a name without extension; SaveMemo asks before it replaces
// a file.
void SetUpSaveDialog(fw::TSaveDialog& Dialog);

// The requested dates of S's records the bank does not take (for Kind): the user moves them to
// the earliest date taken (Ja), keeps them (Nein) or stops (Abbrechen, false). True without such
// dates.
bool AskAboutDates(nvx_SEPA::TNVX_SEPA& S, int Kind);
// True when there are no warnings about the document, or when the user chooses to write it anyway
// in the message box that lists them.
bool MayWriteDespite(const std::vector<std::string>& Warnings);

// "Datei speichern": an empty memo writes nothing and says so; otherwise asks for the file, asks
// before replacing an existing one, writes the memo (Windows-1252) as UTF-8, the encoding the
// document declares, as a whole file (the previous one stays when writing fails; the error
// reaches the caller), and confirms where it saved.
void SaveMemo(fw::TSaveDialog& Dialog, const std::string& MemoText);

}  // namespace SepaFile
