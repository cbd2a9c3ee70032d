#pragma once
// The window toolkit's controls the forms use, each a thin class over a Qt widget. The header
// does not need Qt; Widget() gives the widget to code that drives it (tests).
// Texts are Windows-1252 bytes; the controls convert at the widget.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Component.h"
#include "framework/ui/Graphics.h"

class QWidget;

namespace fw {

class TWinControl;

using TNotifyEvent = std::function<void(TComponent* Sender)>;

// Runs an event handler. An exception leaving it is shown in the application's error box with
// its message; the silent abort (EAbort) shows nothing. Nothing escapes into Qt.
void DispatchEvent(const std::function<void()>& Handler);
// Calls Event(Sender) through DispatchEvent when it is set.
void FireNotify(const TNotifyEvent& Event, TComponent* Sender);

struct TAnchors {
  bool Left = true;
  bool Top = true;
  bool Right = false;
  bool Bottom = false;
};

class TControl : public TComponent {
 public:
  ~TControl() override;

  // The widget behind the control; nullptr once Qt has destroyed it.
  QWidget* Widget() const;

  TWinControl* Parent() const { return Parent_; }
  // Places the control in Parent (nullptr takes it out of every window).
  void SetParent(TWinControl* Parent);

  void SetBounds(int Left, int Top, int Width, int Height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

  // The control's own visibility; it is on screen when its window is shown as well.
  bool Visible() const { return Visible_; }
  void SetVisible(bool Visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const;
  void SetEnabled(bool Enabled);

  const std::string& Hint() const { return Hint_; }
  void SetHint(const std::string& Hint);
  bool ShowHint() const { return ShowHint_; }
  void SetShowHint(bool Show);

  const TFont& Font() const { return Font_; }
  void SetFont(const TFont& Font);
  TColor Color() const { return Color_; }
  void SetColor(TColor Color);

  TAnchors Anchors() const { return Anchors_; }
  void SetAnchors(TAnchors Anchors);

  // Position in the parent's tab sequence; -1 for controls that take no focus.
  int TabOrder() const { return TabOrder_; }
  void SetTabOrder(int Order) { TabOrder_ = Order; }
  bool TabStop() const { return TabStop_; }
  void SetTabStop(bool Stop);

  // Keeps the widget's object name equal to Name (called when the window is complete).
  void SyncName();

 protected:
  // Takes ownership of W (deleted with the control unless Qt deleted it first).
  TControl(TComponent* Owner, QWidget* W);
  // Applies Color_ and Font_ to the widget; controls with other colour roles override it.
  virtual void ApplyLook();
  // Called after the text or font changed, for controls that size themselves.
  virtual void AdjustSize() {}
  // A control that grew beyond its group box widens the box, so that nothing is cut off.
  void GrowParentToFit();
  bool FontSet_ = false;
  TColor Color_ = clDefault;

 private:
  friend class TWinControl;
  void ParentResized(int ParentWidth, int ParentHeight);
  void RememberMargins();

  struct Impl;
  std::unique_ptr<Impl> Impl_;
  TWinControl* Parent_ = nullptr;  // not owned
  bool Visible_ = true;
  std::string Hint_;
  bool ShowHint_ = true;
  TFont Font_;
  TAnchors Anchors_;
  int TabOrder_ = -1;
  bool TabStop_ = false;
  int RightMargin_ = 0;
  int BottomMargin_ = 0;
};

// A control that holds other controls (window, group box).
class TWinControl : public TControl {
 public:
  ~TWinControl() override;
  int ControlCount() const { return static_cast<int>(Controls_.size()); }
  TControl* Controls(int Index) const { return Controls_.at(static_cast<size_t>(Index)); }
  // The widget the children are placed on.
  virtual QWidget* ClientWidget() const { return Widget(); }

 protected:
  TWinControl(TComponent* Owner, QWidget* W);
  // Builds Qt's focus chain from TabOrder, children of a container right after the container.
  void ApplyTabOrder();
  // Moves the anchored children after the client area changed size.
  void ClientResized();

 private:
  friend class TControl;
  void CollectTabSequence(std::vector<QWidget*>& Out) const;
  std::vector<TControl*> Controls_;  // not owned
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* Owner);
  std::string Caption() const { return Caption_; }
  void SetCaption(const std::string& Caption);
  // A label sizes itself to its text (width and height) unless AutoSize is false.
  bool AutoSize() const { return AutoSize_; }
  void SetAutoSize(bool AutoSize);
  // A word-wrapping label breaks its text into lines at its width; AutoSize then sets only the
  // height.
  bool WordWrap() const { return WordWrap_; }
  void SetWordWrap(bool WordWrap);
  bool Transparent = false;
  // The height the label may take before it reaches the control below it (0: no limit). A font
  // whose lines are taller than that is drawn one pixel size smaller at a time until its text fits.
  void SetRoom(int Height);

 protected:
  void ApplyLook() override;
  void AdjustSize() override;

 private:
  void FitRoom();
  std::string Caption_;
  bool AutoSize_ = true;
  bool WordWrap_ = false;
  int Room_ = 0;
};

// Gives every single-line label of Parent and its containers the room it has above the nearest
// control below it that shares its columns, so that no label reaches into a field whatever font
// the desktop puts in place of the window's. Call it once the window's controls are placed.
void KeepLabelsClear(TWinControl* Parent);

class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* Owner);
  std::string Text() const;
  void SetText(const std::string& Text);
  bool ReadOnly() const;
  void SetReadOnly(bool ReadOnly);
  TNotifyEvent OnChange;

 protected:
  void ApplyLook() override;
};

class TButton : public TControl {
 public:
  explicit TButton(TComponent* Owner);
  std::string Caption() const;
  void SetCaption(const std::string& Caption);
  // As a user's click: runs OnClick through the event dispatch.
  void Click();
  TNotifyEvent OnClick;

 protected:
  // Widens the button when its caption does not fit.
  void AdjustSize() override;
};

class TRadioButton : public TControl {
 public:
  explicit TRadioButton(TComponent* Owner);
  std::string Caption() const;
  void SetCaption(const std::string& Caption);
  bool Checked() const;
  // Checking unchecks the other radio buttons of the same parent; a change to checked runs OnClick.
  void SetChecked(bool Checked);
  // As a user's click: checks the button and runs OnClick.
  void Click();
  TNotifyEvent OnClick;

 protected:
  // Widens the button when its caption does not fit.
  void AdjustSize() override;

 private:
  bool Loading_ = false;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* Owner);
  std::string Caption() const;
  void SetCaption(const std::string& Caption);
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* Owner);
  // The whole text, lines separated by CR LF, with no line end added after the last line.
  std::string Text() const;
  // Takes lines separated by CR LF, LF or CR.
  void SetText(const std::string& Text);
  void Clear() { SetText(""); }
  // The lines of the text (without their ends).
  std::vector<std::string> Lines() const;
  bool ReadOnly() const;
  void SetReadOnly(bool ReadOnly);
  bool WordWrap() const { return WordWrap_; }
  void SetWordWrap(bool Wrap);
  TScrollStyle ScrollBars() const { return ScrollBars_; }
  void SetScrollBars(TScrollStyle Style);

 protected:
  void ApplyLook() override;

 private:
  bool WordWrap_ = true;
  TScrollStyle ScrollBars_ = TScrollStyle::ssNone;
};

}  // namespace fw
