#pragma once
// Windows and the application object with its message loop.
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/Controls.h"

namespace fw {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  std::string Caption() const;
  void SetCaption(const std::string& Caption);
  // Size of the area inside the frame; SetBounds sets place and this size.
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }

  // Shows the window without waiting; an open window comes to the front.
  void Show();
  // Asks the window to close: runs OnClose; caNone keeps it open. Closing the main window
  // ends the application's message loop.
  void Close();
  // True while the window is on screen.
  bool Showing() const;

  // Finishes a window whose constructor built its controls: object names, tab sequence,
  // then OnCreate. TApplication::CreateForm calls it.
  void AfterConstruction();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;

 private:
  friend class TFormWidget;
  void WidgetShown();
  bool WidgetClosing();
  void WidgetResized() { ClientResized(); }
  bool Destroying_ = false;
};

class TApplication : public TComponent {
 public:
  // Uses the running QApplication, or starts one from Argc/Argv (which must outlive this).
  // Installs the Qt message box, error box and question as the dialogs' handlers and sets
  // the global Application.
  TApplication(int& Argc, char** Argv);
  // Destroys the windows (the last created first), then Qt.
  ~TApplication() override;

  void Initialize() {}
  // Creates a window owned by the application; the first one becomes the main window.
  template <class T>
  void CreateForm(T*& Ref) {
    Ref = new T(this);
    FormCreated(Ref);
  }
  TForm* MainForm() const { return MainForm_; }
  // Shows the main window and runs the message loop until it closes.
  void Run();
  // Handles the events waiting in the queue and returns.
  void ProcessMessages();
  // Ends the message loop.
  void Terminate();
  bool Terminated() const { return Terminated_; }

  // The error box for an exception that left an event handler; EAbort shows nothing.
  void ShowException(const std::exception& E);

  std::string Title;

 private:
  void FormCreated(TForm* Form);
  struct Impl;
  std::unique_ptr<Impl> Impl_;
  TForm* MainForm_ = nullptr;  // owned as a component
  bool Terminated_ = false;
};

// The application object of the process, nullptr when there is none.
extern TApplication* Application;

}  // namespace fw
