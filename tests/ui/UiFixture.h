#pragma once
// Records what the message box, the error box and the questions were asked to show, and answers
// the file dialogs, in place of the Qt boxes, for the lifetime of the fixture.
#include <string>
#include <vector>

#include "framework/ui/Dialogs.h"
#include "framework/ui/FileDialogs.h"

class TDialogRecorder {
 public:
  TDialogRecorder() {
    PrevMessage_ = fw::SetMessageBoxHandler([this](const std::string& M) { Messages.push_back(M); });
    PrevError_ = fw::SetErrorBoxHandler([this](const std::string& M) { Errors.push_back(M); });
    PrevConfirm_ = fw::SetConfirmHandler([this](const std::string& Q) {
      Questions.push_back(Q);
      return ConfirmAnswer;
    });
    PrevYesNoCancel_ = fw::SetYesNoCancelHandler([this](const std::string& Q) {
      Questions.push_back(Q);
      return Answer;
    });
    PrevSave_ = fw::SetSaveDialogHandler([this](fw::TSaveDialog& D) {
      ++SaveDialogRuns;
      if (SaveAs.empty()) return false;
      D.FileName = SaveAs;
      return true;
    });
  }
  ~TDialogRecorder() {
    fw::SetMessageBoxHandler(std::move(PrevMessage_));
    fw::SetErrorBoxHandler(std::move(PrevError_));
    fw::SetConfirmHandler(std::move(PrevConfirm_));
    fw::SetSaveDialogHandler(std::move(PrevSave_));
    fw::SetYesNoCancelHandler(std::move(PrevYesNoCancel_));
    fw::SetOpenDialogHandler(std::move(PrevOpen_));
  }

  std::vector<std::string> Messages;
  std::vector<std::string> Errors;
  std::vector<std::string> Questions;
  bool ConfirmAnswer = true;
  // The answer to a Ja/Nein/Abbrechen question (recorded in Questions as well).
  fw::TMsgAnswer Answer = fw::TMsgAnswer::Yes;
  // The file name the save dialog answers with; empty: the user cancels.
  std::string SaveAs;
  int SaveDialogRuns = 0;
  // The file the open dialog answers with; empty: the user cancels. The dialog as it was shown.
  std::string OpenAs;
  std::string OpenInitialDir;
  std::string OpenFilter;
  int OpenDialogRuns = 0;

 private:
  fw::TMessageBoxHandler PrevMessage_, PrevError_;
  fw::TConfirmHandler PrevConfirm_;
  fw::TSaveDialogHandler PrevSave_;
  fw::TYesNoCancelHandler PrevYesNoCancel_;
  fw::TOpenDialogHandler PrevOpen_ = fw::SetOpenDialogHandler([this](fw::TOpenDialog& D) {
    ++OpenDialogRuns;
    OpenInitialDir = D.InitialDir;
    OpenFilter = D.Filter;
    if (OpenAs.empty()) return false;
    D.FileName = OpenAs;
    return true;
  });
};
