#pragma once
// The file-save and file-open dialogs. Execute asks the user for a file name; tests replace the
// question with SetSaveDialogHandler and SetOpenDialogHandler.
#include <functional>
#include <string>

#include "framework/core/Component.h"

namespace fw {

struct TOpenOptions {
  bool HideReadOnly = false;
  bool PathMustExist = false;
  bool EnableSizing = true;
  bool OverwritePrompt = false;
};

class TSaveDialog : public TComponent {
 public:
  explicit TSaveDialog(TComponent* Owner) : TComponent(Owner) {}
  // Shows the dialog; true when the user chose a file (then in FileName), false on cancel.
  bool Execute();

  // The chosen file as the operating system names it (its bytes, as a path for fopen); the start
  // value is offered in the dialog.
  std::string FileName;
  std::string Filter;      // "Text|*.txt|Alle|*" pairs; empty: every file
  std::string DefaultExt;  // added when the chosen name has no extension
  std::string InitialDir;  // a path as FileName
  std::string Title;
  TOpenOptions Options;
};

// Answers TSaveDialog::Execute in place of the Qt dialog (may set Dialog.FileName); an empty
// function restores the Qt dialog. Returns the previous handler.
using TSaveDialogHandler = std::function<bool(TSaveDialog& Dialog)>;
TSaveDialogHandler SetSaveDialogHandler(TSaveDialogHandler Handler);

// The file-open dialog: picks an existing file.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* Owner) : TComponent(Owner) {}
  // Shows the dialog; true when the user chose a file (then in FileName), false on cancel.
  bool Execute();

  std::string FileName;    // as TSaveDialog::FileName
  std::string Filter;      // as TSaveDialog::Filter
  std::string InitialDir;  // a path as FileName
  std::string Title;
};

using TOpenDialogHandler = std::function<bool(TOpenDialog& Dialog)>;
TOpenDialogHandler SetOpenDialogHandler(TOpenDialogHandler Handler);

}  // namespace fw
