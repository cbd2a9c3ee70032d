/*
 * Holds the questions asked around writing a SEPA document and the saving of its text. Both checks
 * return false when the user stops, and AskAboutDates may change the records of S, so it has to
 * run before the document is written from them. SaveMemo converts the Windows-1252 text to UTF-8
 * on the way to the file.
 */
#include "app/SepaFile.h"

#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/FileDialogs.h"
#include "sepa/SepaDates.h"
#include "sepa/nvx_SEPA.h"

namespace SepaFile {

namespace {

// The file name for a message (the dialog gives the file system's bytes, UTF-8).
std::string Shown(const std::string& FileName) { return fw::Utf8ToCp1252(FileName); }

// Looks for a point behind the last slash and not directly after it: "/a.b/memo" and "/a/.xml"
// count as having no extension, "/a/memo.xml" has one.
bool HasExtension(const std::string& FileName) {
  const size_t Slash = FileName.rfind('/');
  const size_t Dot = FileName.rfind('.');
  return Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash + 1);
}

}  // namespace

void SetUpSaveDialog(fw::TSaveDialog& Dialog) {
  Dialog.Filter = "SEPA-XML-Dateien (*.xml)|*.xml|Alle Dateien (*)|*";
  Dialog.DefaultExt = "xml";
  // SaveMemo may still append ".xml" after the dialog has closed, so it asks about replacing a
  // file itself, with the final name.
  Dialog.Options.OverwritePrompt = false;
}

bool AskAboutDates(nvx_SEPA::TNVX_SEPA& S, int Kind) {
  const std::vector<nvx_SEPA::TDateFinding> Dates = nvx_SEPA::DateFindings(S, Kind);
  if (!Dates.empty()) {
    std::string Question = "Die Bank nimmt diese Termine nicht an:\n\n";
    for (const nvx_SEPA::TDateFinding& D : Dates)
      Question += "Beleg " + fw::IntToStr(D.Record->ID) + ": " + fw::DateToStr(D.Asked) + " " + D.Reason +
                  "; fr\xFChestens m\xF6glich ist der " + fw::DateToStr(D.Earliest) + "\n";
    Question +=
        "\nTermine auf den fr\xFChesten m\xF6glichen Tag verschieben? (Nein: unver\xE4ndert schreiben, "
        "Abbrechen: nichts schreiben)";
    switch (fw::AskYesNoCancel(Question)) {
      case fw::TMsgAnswer::Yes:
        // Moves the dates in the records of S; the answer No leaves them as asked and also returns
        // true.
        nvx_SEPA::AdjustDates(S, Kind);
        break;
      case fw::TMsgAnswer::No:
        break;
      case fw::TMsgAnswer::Cancel:
        return false;
    }
  }
  return true;
}

// The warnings are listed one per line in a single question, so one answer covers them all.
bool MayWriteDespite(const std::vector<std::string>& Warnings) {
  if (Warnings.empty()) return true;
  std::string Question =
      "Die Bank wird das Dokument vielleicht zur\xFC"
      "ckweisen:\n\n";
  for (const std::string& W : Warnings) Question += W + "\n";
  Question += "\nTrotzdem schreiben?";
  return fw::ConfirmMessage(Question);
}

void SaveMemo(fw::TSaveDialog& Dialog, const std::string& MemoText) {
  if (MemoText.empty()) {
    fw::ShowMessage("Das Memo ist leer; es wurde keine Datei gespeichert.");
    return;
  }
  if (!Dialog.Execute()) return;
  std::string FileName = Dialog.FileName;
  if (!HasExtension(FileName)) FileName += ".xml";
  if (fw::FileExists(FileName) && !fw::ConfirmMessage("Die Datei " + Shown(FileName) +
                                                      " gibt es schon. \xDC"
                                                      "berschreiben?"))
    return;
  fw::WriteFileAtomic(FileName, fw::Cp1252ToUtf8(MemoText));
  fw::ShowMessage("Gespeichert: " + Shown(FileName));
}

}  // namespace SepaFile
