/*
 * Wraps Qt widgets in controls with owner, parent, anchors, tab order and event handlers, and
 * keeps handler exceptions from unwinding into Qt. TControl holds its widget through a pointer
 * that turns null when Qt deletes it, so code outside the constructors tests Widget() before using
 * it. SetParent links both sides, the container's list of controls and the Qt parent, and records
 * the margins that ClientResized later uses to move anchored children. Text and font changes go to
 * the widget first and then to AdjustSize, which measures what the widget now shows.
 * KeepLabelsClear works on positions already set, so it belongs after the layout.
 */
#include "framework/ui/Controls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "framework/core/Exceptions.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/QtBridge.h"

namespace fw {

// The catch clauses are tried in order, so the silent abort has to stay ahead of the broader ones.
// An empty handler is simply skipped.
void DispatchEvent(const std::function<void()>& Handler) {
  if (!Handler) return;
  try {
    Handler();
  } catch (const EAbort&) {
    // The silent abort ends the operation and shows nothing.
  } catch (const Exception& E) {
    ShowErrorBox(E.Message);
  } catch (const std::exception& E) {
    ShowErrorBox(E.what());
  } catch (...) {
    ShowErrorBox("Unbekannter Fehler");
  }
}

void FireNotify(const TNotifyEvent& Event, TComponent* Sender) {
  // Capturing by reference is enough because DispatchEvent runs the lambda before it returns.
  if (Event) DispatchEvent([&] { Event(Sender); });
}

// ---------------------------------------------------------------------------------------------
// TControl

struct TControl::Impl {
  // Becomes null by itself when Qt deletes the widget, for example together with its parent
  // widget. The destructor relies on this to avoid a second delete.
  QPointer<QWidget> W;
};

TControl::TControl(TComponent* Owner, QWidget* W) : TComponent(Owner), Impl_(std::make_unique<Impl>()) {
  Impl_->W = W;
  // Stays hidden until SetParent gives it a place, since a shown widget without parent is a window
  // of its own.
  W->hide();
}

// Leaving the parent first removes this control from the parent's list, which would otherwise keep
// a dangling pointer.
TControl::~TControl() {
  SetParent(nullptr);
  if (QWidget* W = Impl_->W.data()) {
    // Cleared before the delete, so that anything asking for Widget() while the widget is being
    // destroyed gets null.
    Impl_->W = nullptr;
    delete W;
  }
}

QWidget* TControl::Widget() const { return Impl_->W.data(); }

void TControl::SetParent(TWinControl* NewParent) {
  if (NewParent == Parent_) return;
  if (Parent_) {
    // The lists are kept right even when the widget is already gone; only the Qt part below needs
    // it.
    auto& L = Parent_->Controls_;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
  Parent_ = NewParent;
  QWidget* W = Widget();
  if (Parent_) Parent_->Controls_.push_back(this);
  if (!W) return;
  QWidget* Target = Parent_ ? Parent_->ClientWidget() : nullptr;
  // Qt hides a widget when its parent changes, so the visibility has to be applied again
  // afterwards.
  if (W->parentWidget() != Target) W->setParent(Target);
  // A widget without parent would become a window of its own: it stays hidden then.
  W->setVisible(Parent_ != nullptr && Visible_);
  // The margins depend on the parent's client size, so a new parent needs new ones.
  RememberMargins();
}

void TControl::SetBounds(int L, int T, int W, int H) {
  // Negative sizes are taken as 0.
  if (QWidget* Q = Widget()) Q->setGeometry(L, T, std::max(W, 0), std::max(H, 0));
  RememberMargins();
}

int TControl::Left() const { return Widget() ? Widget()->x() : 0; }
int TControl::Top() const { return Widget() ? Widget()->y() : 0; }
int TControl::Width() const { return Widget() ? Widget()->width() : 0; }
int TControl::Height() const { return Widget() ? Widget()->height() : 0; }

// Without a parent the wish is only remembered; SetParent applies it when the control is placed.
void TControl::SetVisible(bool Visible) {
  Visible_ = Visible;
  if (QWidget* W = Widget()) {
    if (Parent_) W->setVisible(Visible);
  }
}

bool TControl::Enabled() const { return Widget() && Widget()->isEnabled(); }

void TControl::SetEnabled(bool Enabled) {
  if (QWidget* W = Widget()) W->setEnabled(Enabled);
}

void TControl::SetHint(const std::string& Hint) {
  Hint_ = Hint;
  // The text is kept in Hint_ even while hints are off, so SetShowHint can bring it back by
  // passing it through here again.
  if (QWidget* W = Widget()) W->setToolTip(ShowHint_ ? ToQString(Hint) : QString());
}

void TControl::SetShowHint(bool Show) {
  ShowHint_ = Show;
  SetHint(Hint_);
}

void TControl::SetFont(const TFont& Font) {
  Font_ = Font;
  // Until this is set, ApplyLook leaves the widget the font and text colours it had.
  FontSet_ = true;
  // The font must reach the widget before AdjustSize, which measures with the widget's font.
  ApplyLook();
  AdjustSize();
}

void TControl::SetColor(TColor Color) {
  Color_ = Color;
  ApplyLook();
}

void TControl::ApplyLook() {
  QWidget* W = Widget();
  if (!W) return;
  // Starts from the widget's present palette, so roles not set below keep their colours.
  QPalette P = W->palette();
  if (FontSet_) {
    W->setFont(ToQFont(Font_));
    // Widgets draw their text with different roles (labels, entry fields, buttons), so the font
    // colour goes into all three.
    SetEnabledColor(P, QPalette::WindowText, ToQColor(Font_.Color));
    SetEnabledColor(P, QPalette::Text, ToQColor(Font_.Color));
    SetEnabledColor(P, QPalette::ButtonText, ToQColor(Font_.Color));
  }
  if (Color_ != clDefault) {
    SetEnabledColor(P, QPalette::Window, ToQColor(Color_));
    W->setAutoFillBackground(true);
  }
  W->setPalette(P);
}

// Does nothing unless the direct parent is a group box. The box only gets wider, never narrower or
// higher.
void TControl::GrowParentToFit() {
  auto* Box = dynamic_cast<TGroupBox*>(Parent_);
  QWidget* W = Widget();
  if (!Box || !W || !Box->Widget()) return;
  // Leaves 4 pixels for the frame: a control at x 100 that is 80 wide needs 184, so a box of 170
  // grows to 184.
  const int Needed = W->x() + W->width() + 4;
  if (Box->Width() < Needed) Box->SetBounds(Box->Left(), Box->Top(), Needed, Box->Height());
}

void TControl::SetAnchors(TAnchors Anchors) {
  Anchors_ = Anchors;
  RememberMargins();
}

void TControl::SetTabStop(bool Stop) {
  TabStop_ = Stop;
  if (QWidget* W = Widget()) {
    // Only the Tab bit changes; focus by click or wheel stays as the widget had it.
    // CollectTabSequence reads this same bit.
    Qt::FocusPolicy P = W->focusPolicy();
    if (Stop)
      W->setFocusPolicy(static_cast<Qt::FocusPolicy>(P | Qt::TabFocus));
    else
      W->setFocusPolicy(static_cast<Qt::FocusPolicy>(P & ~Qt::TabFocus));
  }
}

void TControl::SyncName() {
  if (QWidget* W = Widget()) W->setObjectName(ToQString(Name));
}

void TControl::RememberMargins() {
  QWidget* W = Widget();
  if (!W || !Parent_ || !Parent_->ClientWidget()) return;
  QWidget* P = Parent_->ClientWidget();
  // Distance from the control's right edge to the client's: in a client 400 wide, a control at x
  // 300 that is 80 wide has a margin of 20.
  RightMargin_ = P->width() - (W->x() + W->width());
  BottomMargin_ = P->height() - (W->y() + W->height());
}

void TControl::ParentResized(int ParentWidth, int ParentHeight) {
  QWidget* W = Widget();
  if (!W) return;
  QRect R = W->geometry();
  // With both sides anchored the left edge stays and the width follows; with Right alone the
  // control moves. For a margin of 20, x 300 and width 80, a client of 500 gives width 180 in the
  // first case and x 400 in the second.
  if (Anchors_.Right) {
    if (Anchors_.Left)
      R.setWidth(std::max(0, ParentWidth - RightMargin_ - R.x()));
    else
      R.moveLeft(ParentWidth - RightMargin_ - R.width());
  }
  // The same rule for the height, with Top in the role of Left.
  if (Anchors_.Bottom) {
    if (Anchors_.Top)
      R.setHeight(std::max(0, ParentHeight - BottomMargin_ - R.y()));
    else
      R.moveTop(ParentHeight - BottomMargin_ - R.height());
  }
  // Sets the geometry directly instead of through SetBounds, so the remembered margins survive. A
  // control squeezed to width 0 thus gets its size back when the parent grows again.
  W->setGeometry(R);
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* Owner, QWidget* W) : TControl(Owner, W) {}

// Loops over a copy because SetParent erases each child from Controls_ on the way.
TWinControl::~TWinControl() {
  // Children that outlive their container leave it; Qt deletes their widgets with ours.
  for (TControl* C : std::vector<TControl*>(Controls_)) C->SetParent(nullptr);
}

// Children anchored only left and top keep their place and are skipped.
void TWinControl::ClientResized() {
  QWidget* P = ClientWidget();
  if (!P) return;
  for (TControl* C : Controls_)
    if (C->Anchors().Right || C->Anchors().Bottom) C->ParentResized(P->width(), P->height());
}

// Collects depth first: a control's own widget, then the children of a container. A container with
// a negative TabOrder is left out together with its children.
void TWinControl::CollectTabSequence(std::vector<QWidget*>& Out) const {
  std::vector<TControl*> Sorted;
  for (TControl* C : Controls_)
    if (C->TabOrder() >= 0) Sorted.push_back(C);
  // Stable, so controls with equal TabOrder keep the order in which they were placed.
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const TControl* A, const TControl* B) { return A->TabOrder() < B->TabOrder(); });
  for (TControl* C : Sorted) {
    if (QWidget* W = C->Widget()) {
      // Widgets that do not accept Tab are left out, but their children are still visited below.
      if (W->focusPolicy() & Qt::TabFocus) Out.push_back(W);
    }
    if (auto* Container = dynamic_cast<TWinControl*>(C)) Container->CollectTabSequence(Out);
  }
}

void TWinControl::ApplyTabOrder() {
  std::vector<QWidget*> Sequence;
  CollectTabSequence(Sequence);
  // Qt takes the chain as pairs: A, B, C becomes A to B, then B to C. Fewer than two widgets leave
  // it as it was.
  for (size_t I = 1; I < Sequence.size(); ++I) QWidget::setTabOrder(Sequence[I - 1], Sequence[I]);
}

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* Owner) : TControl(Owner, new QLabel) { Color_ = clDefault; }

void TLabel::SetCaption(const std::string& Caption) {
  Caption_ = Caption;
  if (auto* L = static_cast<QLabel*>(Widget())) L->setText(ToQString(Caption));
  AdjustSize();
}

void TLabel::SetAutoSize(bool AutoSize) {
  AutoSize_ = AutoSize;
  AdjustSize();
}

void TLabel::SetWordWrap(bool WordWrap) {
  WordWrap_ = WordWrap;
  if (auto* L = static_cast<QLabel*>(Widget())) L->setWordWrap(WordWrap);
  AdjustSize();
}

void TLabel::ApplyLook() {
  TControl::ApplyLook();
  // Overrides the fill the base class may have switched on. Transparent is a plain field, so a
  // change to it shows only when the look is applied again.
  if (QWidget* W = Widget()) W->setAutoFillBackground(!Transparent && Color_ != clDefault);
  // The look sets the font anew; it keeps fitting the room.
  if (Room_ > 0) AdjustSize();
}

// Takes effect through AdjustSize, so a label with AutoSize off keeps its font whatever the room.
void TLabel::SetRoom(int Height) {
  Room_ = std::max(Height, 0);
  AdjustSize();
}

// Only ever shrinks the font; SetFont starts again from the full size. Wrapping labels are left
// out, as their height comes from the number of lines.
void TLabel::FitRoom() {
  auto* L = static_cast<QLabel*>(Widget());
  if (!L || Room_ <= 0 || WordWrap_) return;
  // The same measure AdjustSize uses for the final height, so a font accepted here also gives a
  // label that fits.
  const auto Needed = [L] { return std::max(L->sizeHint().height(), L->fontMetrics().height()); };
  constexpr int kSmallest = 7;  // pixels; below that a caption is no longer readable
  QFont F = L->font();
  // pixelSize is -1 for a font given in points; QFontInfo then tells the pixel size really used.
  int Px = F.pixelSize() > 0 ? F.pixelSize() : QFontInfo(F).pixelSize();
  while (Px > kSmallest && Needed() > Room_) {
    F.setPixelSize(--Px);
    // The label must have the new font before Needed() measures again.
    L->setFont(F);
  }
}

void TLabel::AdjustSize() {
  if (!AutoSize_) return;
  if (auto* L = static_cast<QLabel*>(Widget())) {
    if (WordWrap_) {
      // The width is the caller's and stays; the height follows from it and is at least one text
      // line.
      L->resize(L->width(), std::max(L->heightForWidth(L->width()), L->fontMetrics().height()));
      return;
    }
    // As high as its text, so that a label does not reach into the field below it.
    FitRoom();
    // Read after FitRoom, which may have made the font smaller.
    QSize S = L->sizeHint();
    L->resize(S.width(), std::max(S.height(), L->fontMetrics().height()));
  }
}

// ---------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent* Owner) : TControl(Owner, new QLineEdit) {
  Color_ = clWindow;
  SetTabStop(true);
  auto* E = static_cast<QLineEdit*>(Widget());
  // Fires for changes by SetText as well as by typing. OnChange is looked up at that moment, so it
  // may be assigned after construction.
  QObject::connect(E, &QLineEdit::textChanged, E, [this](const QString&) { FireNotify(OnChange, this); });
}

std::string TEdit::Text() const {
  auto* E = static_cast<QLineEdit*>(Widget());
  return E ? FromQString(E->text()) : std::string();
}

void TEdit::SetText(const std::string& Text) {
  if (auto* E = static_cast<QLineEdit*>(Widget())) E->setText(ToQString(Text));
}

bool TEdit::ReadOnly() const {
  auto* E = static_cast<QLineEdit*>(Widget());
  return E && E->isReadOnly();
}

void TEdit::SetReadOnly(bool ReadOnly) {
  if (auto* E = static_cast<QLineEdit*>(Widget())) E->setReadOnly(ReadOnly);
}

// Replaces the base look instead of adding to it; a null font says that SetFont was never called.
void TEdit::ApplyLook() { ApplyFieldLook(Widget(), FontSet_ ? &Font() : nullptr, Color_); }

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* Owner) : TControl(Owner, new QPushButton) {
  SetTabStop(true);
  auto* B = static_cast<QPushButton*>(Widget());
  // Keeps a dialog from making this button its default, the one Enter presses, just because it has
  // the focus.
  B->setAutoDefault(false);
  QObject::connect(B, &QPushButton::clicked, B, [this](bool) { FireNotify(OnClick, this); });
}

std::string TButton::Caption() const {
  auto* B = static_cast<QPushButton*>(Widget());
  return B ? FromQString(B->text()) : std::string();
}

void TButton::SetCaption(const std::string& Caption) {
  if (auto* B = static_cast<QPushButton*>(Widget())) B->setText(ToQString(Caption));
  AdjustSize();
}

void TButton::AdjustSize() {
  // Wide enough for its caption at the font used.
  if (auto* B = static_cast<QPushButton*>(Widget())) {
    // 12 pixels for both sides together: a caption 70 wide needs 82, so a button of 75 is widened
    // and one of 90 stays.
    const int Needed = B->fontMetrics().horizontalAdvance(B->text()) + 12;
    if (B->width() < Needed) B->resize(Needed, B->height());
  }
  GrowParentToFit();
}

// Goes straight to the handler without passing through the widget, so the enabled state is not
// consulted.
void TButton::Click() { FireNotify(OnClick, this); }

// ---------------------------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* Owner) : TControl(Owner, new QRadioButton) {
  SetTabStop(true);
  auto* B = static_cast<QRadioButton*>(Widget());
  // Qt keeps radio buttons of one parent exclusive, as the toolkit's radio buttons are.
  B->setAutoExclusive(true);
  // The clicked signal comes from user action and not from setChecked, so SetChecked and Click
  // fire OnClick themselves without running it twice.
  QObject::connect(B, &QRadioButton::clicked, B, [this](bool) { FireNotify(OnClick, this); });
}

std::string TRadioButton::Caption() const {
  auto* B = static_cast<QRadioButton*>(Widget());
  return B ? FromQString(B->text()) : std::string();
}

void TRadioButton::SetCaption(const std::string& Caption) {
  if (auto* B = static_cast<QRadioButton*>(Widget())) B->setText(ToQString(Caption));
  AdjustSize();
}

void TRadioButton::AdjustSize() {
  // Wide enough for the circle and its caption at the font used.
  if (auto* B = static_cast<QRadioButton*>(Widget())) {
    const int Needed = B->sizeHint().width();
    if (B->width() < Needed) B->resize(Needed, B->height());
  }
  GrowParentToFit();
}

bool TRadioButton::Checked() const {
  auto* B = static_cast<QRadioButton*>(Widget());
  return B && B->isChecked();
}

void TRadioButton::SetChecked(bool Checked) {
  auto* B = static_cast<QRadioButton*>(Widget());
  // Setting the state it already has runs no handler.
  if (!B || B->isChecked() == Checked) return;
  if (!Checked) {
    // Qt refuses to uncheck the checked button of an exclusive group.
    B->setAutoExclusive(false);
    B->setChecked(false);
    // Switched on again at once, or the button would no longer take part in its group. Unchecking
    // runs no OnClick.
    B->setAutoExclusive(true);
    return;
  }
  B->setChecked(true);
  FireNotify(OnClick, this);
}

void TRadioButton::Click() {
  auto* B = static_cast<QRadioButton*>(Widget());
  // Unlike SetChecked, a click on a button already checked still runs OnClick.
  if (B && !B->isChecked()) B->setChecked(true);
  FireNotify(OnClick, this);
}

// ---------------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* Owner) : TWinControl(Owner, new QGroupBox) {}

std::string TGroupBox::Caption() const {
  auto* G = static_cast<QGroupBox*>(Widget());
  return G ? FromQString(G->title()) : std::string();
}

void TGroupBox::SetCaption(const std::string& Caption) {
  if (auto* G = static_cast<QGroupBox*>(Widget())) G->setTitle(ToQString(Caption));
}

// ---------------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent* Owner) : TControl(Owner, new QPlainTextEdit) {
  Color_ = clWindow;
  SetTabStop(true);
  auto* M = static_cast<QPlainTextEdit*>(Widget());
  // Tab moves on to the next control instead of entering a tab character.
  M->setTabChangesFocus(true);
  // Brings the widget in line with the members' initial values, which Qt does not know.
  SetScrollBars(ScrollBars_);
  SetWordWrap(WordWrap_);
}

std::string TMemo::Text() const {
  auto* M = static_cast<QPlainTextEdit*>(Widget());
  if (!M) return {};
  // The raw text, not toPlainText: that one turns a no-break space (0xA0) into a plain space,
  // and the memo's text must come back byte for byte. Lines are kept apart by paragraph (and
  // line) separators there.
  QString Raw = M->document()->toRawText();
  // Done before the conversion, because Windows-1252 has no character for these separators.
  for (QChar& Ch : Raw)
    if (Ch == QChar::ParagraphSeparator || Ch == QChar::LineSeparator) Ch = u'\n';
  std::string Plain = FromQString(Raw);
  std::string R;
  // Room for one additional CR per 16 characters; the string grows by itself if there are more
  // lines.
  R.reserve(Plain.size() + Plain.size() / 16);
  for (char C : Plain) {
    if (C == '\n')
      R += "\r\n";
    else
      R.push_back(C);
  }
  return R;
}

void TMemo::SetText(const std::string& Text) {
  auto* M = static_cast<QPlainTextEdit*>(Widget());
  if (!M) return;
  std::string Plain;
  Plain.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    char C = Text[I];
    if (C == '\r') {
      // Takes CR LF as one line end: "a", CR LF, "b", CR, "c" becomes three lines, with no empty
      // one between.
      if (I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      Plain.push_back('\n');
    } else {
      Plain.push_back(C);
    }
  }
  M->setPlainText(ToQString(Plain));
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> R;
  std::string T = Text();
  // An empty text has no lines, not one empty line.
  if (T.empty()) return R;
  size_t Start = 0;
  for (;;) {
    size_t P = T.find("\r\n", Start);
    if (P == std::string::npos) {
      // The rest after the last line end is a line too, even when empty: "a" followed by CR LF
      // gives "a" and "".
      R.push_back(T.substr(Start));
      break;
    }
    R.push_back(T.substr(Start, P - Start));
    Start = P + 2;
  }
  return R;
}

bool TMemo::ReadOnly() const {
  auto* M = static_cast<QPlainTextEdit*>(Widget());
  return M && M->isReadOnly();
}

void TMemo::SetReadOnly(bool ReadOnly) {
  if (auto* M = static_cast<QPlainTextEdit*>(Widget())) M->setReadOnly(ReadOnly);
}

void TMemo::SetWordWrap(bool Wrap) {
  WordWrap_ = Wrap;
  if (auto* M = static_cast<QPlainTextEdit*>(Widget()))
    M->setLineWrapMode(Wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle Style) {
  ScrollBars_ = Style;
  auto* M = static_cast<QPlainTextEdit*>(Widget());
  if (!M) return;
  bool H = Style == TScrollStyle::ssHorizontal || Style == TScrollStyle::ssBoth;
  bool V = Style == TScrollStyle::ssVertical || Style == TScrollStyle::ssBoth;
  // Styles only force bars to stay visible; with ssNone they still appear when the text needs
  // them.
  M->setHorizontalScrollBarPolicy(H ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  M->setVerticalScrollBarPolicy(V ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TMemo::ApplyLook() { ApplyFieldLook(Widget(), FontSet_ ? &Font() : nullptr, Color_); }

// ---------------------------------------------------------------------------------------------
// Labels and the controls below them

void KeepLabelsClear(TWinControl* Parent) {
  // Goes down into containers first, then compares each label with its siblings only, as their
  // positions share one origin.
  if (!Parent) return;
  for (int I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    if (auto* Sub = dynamic_cast<TWinControl*>(C)) KeepLabelsClear(Sub);
    auto* L = dynamic_cast<TLabel*>(C);
    if (!L || L->WordWrap() || L->Caption().empty()) continue;
    int Room = 0;
    for (int K = 0; K < Parent->ControlCount(); ++K) {
      TControl* Other = Parent->Controls(K);
      // Controls at the same height or above set no limit, such as a field beside its label.
      if (Other == L || Other->Top() <= L->Top()) continue;
      // The right edges are exclusive: a label at 10 that is 50 wide does not share columns with a
      // control at 60.
      const bool SharesColumns = Other->Left() < L->Left() + L->Width() && L->Left() < Other->Left() + Other->Width();
      // Keeps the smallest distance between tops: for a label at 20 with fields at 36 and 60 the
      // room is 16.
      if (SharesColumns && (Room == 0 || Other->Top() - L->Top() < Room)) Room = Other->Top() - L->Top();
    }
    // 0 means that nothing stands below, and the label's room is left as it is.
    if (Room > 0) L->SetRoom(Room);
  }
}

}  // namespace fw
