#pragma once
// Builds a window's controls the way its designer lists them: name, parent, place and size.
#include <string>

#include "framework/ui/Controls.h"

namespace designer {

// Creates a control owned by Owner, placed in Parent at Left, Top with the given size.
template <class T>
T* Place(fw::TComponent* Owner, fw::TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  T* C = fw::Create<T>(Owner);
  C->Name = Name;
  C->SetParent(Parent);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

inline fw::TFont Font(const char* Name, int Height, fw::TColor Color = fw::clWindowText, bool Bold = false,
                      bool Italic = false) {
  fw::TFont F;
  F.Name = Name;
  F.Height = Height;
  F.Color = Color;
  F.Bold = Bold;
  F.Italic = Italic;
  return F;
}

}  // namespace designer
