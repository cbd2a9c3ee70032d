// The German SEPA test program: the IBAN test window (main window) and the SEPA test window.
// It reads no command line, settings file or registry value.
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "framework/ui/Forms.h"

int main(int argc, char** argv) {
  // Qt is given the program name only: the program takes no arguments of its own.
  int QtArgc = 1;
  fw::TApplication App(QtArgc, argv);
  (void)argc;
  App.Initialize();
  App.CreateForm(Form1);
  App.CreateForm(Form2);
  App.Run();
  return 0;
}
