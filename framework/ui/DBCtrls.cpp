#include "framework/ui/DBCtrls.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "framework/db/DataSet.h"
#include "framework/db/Field.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/QtBridge.h"

namespace fw {

// The field link of a text control. The control's line edit shows the field's text; the user's
// typing puts the data set into edit state and keeps the text pending in the control. The field is
// written when the edit is finished: Enter, the focus leaving the control, or the data set
// collecting the edits (UpdateRecord, which Post, a move to another record and the windows'
// buttons call). A text the field refuses raises its German error at that moment and writes
// nothing; the text stays in the control, which takes the focus back.
class TDBTextLink {
  // QLineEdit's own default: no limit worth the name.
  static constexpr int kUnlimitedLength = 32767;

 public:
  explicit TDBTextLink(QLineEdit* Line) : Line_(Line) {
    Data.OnDataChange = [this] { ShowField(); };
    Data.OnActiveChange = [this] { ShowField(); };
    Data.OnUpdateData = [this] {
      // Collected by the data set: an error goes to whoever asked for the edits.
      ReportPending_ = false;
      try {
        WriteField();
      } catch (...) {
        TakeFocus();
        throw;
      }
    };
    Data.OnFocusControl = [this] { TakeFocus(); };
  }

  TFieldDataLink Data;

  void SetLine(QLineEdit* Line) { Line_ = Line; }

  // The field's text into the control (empty when closed or no such field).
  void ShowField() {
    if (Writing_ || !Line_) return;
    TField* F = Data.Field();
    QString T = F ? ToQString(F->Text()) : QString();
    // The user types no more characters than the field holds (one character a byte); a longer
    // text the database gave is still shown whole.
    const bool Limited =
        F && F->Size > 0 && (F->DataType == ftString || F->DataType == ftFixedChar || F->DataType == ftWideString);
    Line_->setMaxLength(Limited ? std::max(F->Size, static_cast<int>(T.size())) : kUnlimitedLength);
    if (Line_->text() != T) Line_->setText(T);
    Data.SetModified(false);
  }

  // The user changed the text of the control to Typed.
  void UserEdited(const QString& Typed) {
    if (!Line_) return;
    int Cursor = Line_->cursorPosition();
    TField* F = Data.Field();
    bool Editing = false;
    DispatchEvent([&] { Editing = F && F->CanModify() && Data.Edit(); });
    if (!Editing) {
      // Not editable now: the control shows the field again.
      ShowField();
      return;
    }
    // Entering edit state shows the record anew; the user's text stays.
    if (Line_->text() != Typed) {
      Line_->setText(Typed);
      Line_->setCursorPosition(Cursor);
    }
    Data.SetModified(true);
  }

  // Writes the pending text of the control into the field; a refused text raises and stays
  // pending. Afterwards the control shows the field's own text (an amount "1234.5" as "1.234,50").
  void WriteField() {
    TField* F = Data.Field();
    if (!F || !Line_ || !Data.Modified()) return;
    {
      struct Guard {
        bool& B;
        explicit Guard(bool& X) : B(X) { B = true; }
        ~Guard() { B = false; }
      } G(Writing_);
      F->SetText(FromQString(Line_->text()));
    }
    Data.SetModified(false);
    ShowField();
  }

  // Enter or the focus leaving the control: the pending text is written now. Its error is shown
  // at once for Enter; for a focus change it is shown once the change is done (a click on a
  // button that collects the edits itself reports it there, and only once).
  void Finished() {
    if (!Line_ || !Data.Modified() || !Data.Editing()) return;
    std::exception_ptr Error;
    try {
      WriteField();
    } catch (...) {
      Error = std::current_exception();
    }
    if (!Error) return;
    if (Line_->hasFocus()) {
      Line_->selectAll();
      DispatchEvent([&] { std::rethrow_exception(Error); });
      return;
    }
    ReportPending_ = true;
    QMetaObject::invokeMethod(
        Line_,
        [this] {
          if (!ReportPending_) return;
          ReportPending_ = false;
          if (!Data.Modified() || !Data.Editing()) return;
          DispatchEvent([&] {
            try {
              WriteField();
            } catch (...) {
              TakeFocus();
              throw;
            }
          });
        },
        Qt::QueuedConnection);
  }

 private:
  void TakeFocus() {
    if (!Line_) return;
    Line_->setFocus();
    Line_->selectAll();
  }

  QLineEdit* Line_;  // not owned; the control's widget or its child
  bool Writing_ = false;
  bool ReportPending_ = false;
};

// ---------------------------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(TComponent* Owner) : TControl(Owner, new QLineEdit) {
  Color_ = clWindow;
  SetTabStop(true);
  auto* Line = static_cast<QLineEdit*>(Widget());
  Link_ = std::make_unique<TDBTextLink>(Line);
  QObject::connect(Line, &QLineEdit::textEdited, Line, [this](const QString& T) { Link_->UserEdited(T); });
  QObject::connect(Line, &QLineEdit::editingFinished, Line, [this] { Link_->Finished(); });
}

TDBEdit::~TDBEdit() { Link_->SetLine(nullptr); }

TDataSource* TDBEdit::DataSource() const { return Link_->Data.DataSource(); }
void TDBEdit::SetDataSource(TDataSource* Source) {
  Link_->Data.SetDataSource(Source);
  Link_->ShowField();
}
std::string TDBEdit::DataField() const { return Link_->Data.FieldName(); }
void TDBEdit::SetDataField(const std::string& Name) {
  Link_->Data.SetFieldName(Name);
  Link_->ShowField();
}
TField* TDBEdit::Field() const { return Link_->Data.Field(); }

std::string TDBEdit::Text() const {
  auto* Line = static_cast<QLineEdit*>(Widget());
  return Line ? FromQString(Line->text()) : std::string();
}

void TDBEdit::SetText(const std::string& Text) {
  auto* Line = static_cast<QLineEdit*>(Widget());
  if (!Line || Line->isReadOnly()) return;
  Line->setText(ToQString(Text));
  Link_->UserEdited(Line->text());
}

void TDBEdit::SetReadOnly(bool ReadOnly) {
  ReadOnly_ = ReadOnly;
  if (auto* Line = static_cast<QLineEdit*>(Widget())) Line->setReadOnly(ReadOnly);
}

void TDBEdit::ApplyLook() { ApplyFieldLook(Widget(), FontSet_ ? &Font() : nullptr, Color_); }

// ---------------------------------------------------------------------------------------------
// TDBComboBox

TDBComboBox::TDBComboBox(TComponent* Owner) : TControl(Owner, new QComboBox) {
  Color_ = clWindow;
  SetTabStop(true);
  auto* Box = static_cast<QComboBox*>(Widget());
  Box->setEditable(true);
  Box->setInsertPolicy(QComboBox::NoInsert);
  Box->setFocusPolicy(Qt::StrongFocus);
  QLineEdit* Line = Box->lineEdit();
  Link_ = std::make_unique<TDBTextLink>(Line);
  QObject::connect(Line, &QLineEdit::textEdited, Box, [this](const QString& T) { Link_->UserEdited(T); });
  QObject::connect(Line, &QLineEdit::editingFinished, Box, [this] { Link_->Finished(); });
  // A choice from the list is a finished edit.
  QObject::connect(Box, &QComboBox::activated, Box, [this, Box](int Index) {
    Link_->UserEdited(Box->itemText(Index));
    Link_->Finished();
  });
}

TDBComboBox::~TDBComboBox() { Link_->SetLine(nullptr); }

TDataSource* TDBComboBox::DataSource() const { return Link_->Data.DataSource(); }
void TDBComboBox::SetDataSource(TDataSource* Source) {
  Link_->Data.SetDataSource(Source);
  Link_->ShowField();
}
std::string TDBComboBox::DataField() const { return Link_->Data.FieldName(); }
void TDBComboBox::SetDataField(const std::string& Name) {
  Link_->Data.SetFieldName(Name);
  Link_->ShowField();
}
TField* TDBComboBox::Field() const { return Link_->Data.Field(); }

std::vector<std::string> TDBComboBox::Items() const {
  std::vector<std::string> R;
  if (auto* Box = static_cast<QComboBox*>(Widget()))
    for (int I = 0; I < Box->count(); ++I) R.push_back(FromQString(Box->itemText(I)));
  return R;
}

void TDBComboBox::SetItems(const std::vector<std::string>& Items) {
  auto* Box = static_cast<QComboBox*>(Widget());
  if (!Box) return;
  QString Keep = Box->currentText();
  Box->clear();
  for (const std::string& S : Items) Box->addItem(ToQString(S));
  Box->setEditText(Keep);
}

std::string TDBComboBox::Text() const {
  auto* Box = static_cast<QComboBox*>(Widget());
  return Box ? FromQString(Box->currentText()) : std::string();
}

void TDBComboBox::SetText(const std::string& Text) {
  auto* Box = static_cast<QComboBox*>(Widget());
  if (!Box) return;
  Box->setEditText(ToQString(Text));
  Link_->UserEdited(Box->currentText());
}

void TDBComboBox::SelectItem(int Index) {
  auto* Box = static_cast<QComboBox*>(Widget());
  if (!Box || Index < 0 || Index >= Box->count()) return;
  Box->setCurrentIndex(Index);
  Link_->UserEdited(Box->itemText(Index));
  Link_->Finished();
}

void TDBComboBox::ApplyLook() {
  auto* Box = static_cast<QComboBox*>(Widget());
  if (!Box) return;
  ApplyFieldLook(Box, FontSet_ ? &Font() : nullptr, Color_);
  ApplyFieldLook(Box->lineEdit(), FontSet_ ? &Font() : nullptr, Color_);
}

// ---------------------------------------------------------------------------------------------
// TDBNavigator

class TDBNavigator::TNavLink : public TDataLink {
 public:
  explicit TNavLink(TDBNavigator* Nav) : Nav_(Nav) {}

 protected:
  void ActiveChanged() override { Nav_->UpdateButtons(); }
  void DataSetChanged() override { Nav_->UpdateButtons(); }
  void EditingChanged() override { Nav_->UpdateButtons(); }

 private:
  TDBNavigator* Nav_;
};

namespace {

struct TNavButtonLook {
  const char16_t* Glyph;
  const char* Hint;  // Windows-1252
};

constexpr TNavButtonLook kNavButtons[kNavigateButtonCount] = {
    {u"|\u25C0", "Erster Datensatz"},
    {u"\u25C0", "Vorheriger Datensatz"},
    {u"\u25B6",
     "N\xE4"
     "chster Datensatz"},
    {u"\u25B6|", "Letzter Datensatz"},
    {u"+", "Datensatz einf\xFCgen"},
    {u"\u2212", "Datensatz l\xF6schen"},
    {u"\u25B2", "Datensatz bearbeiten"},
    {u"\u2714", "Datensatz speichern"},
    {u"\u2716", "Bearbeitung abbrechen"},
    {u"\u21BB", "Daten aktualisieren"},
};

int Idx(TNavigateBtn B) { return static_cast<int>(B); }

// The navigator's widget: takes the keyboard focus (with a focus frame) and hands keys to it.
class TNavigatorWidget : public QWidget {
 public:
  std::function<bool(int Key)> OnKey;

 protected:
  void keyPressEvent(QKeyEvent* E) override {
    if (OnKey && E->modifiers() == Qt::NoModifier && OnKey(E->key())) {
      E->accept();
      return;
    }
    if (OnKey && E->modifiers() == Qt::KeypadModifier && OnKey(E->key())) {
      E->accept();
      return;
    }
    QWidget::keyPressEvent(E);
  }
  void focusInEvent(QFocusEvent* E) override {
    QWidget::focusInEvent(E);
    update();
  }
  void focusOutEvent(QFocusEvent* E) override {
    QWidget::focusOutEvent(E);
    update();
  }
  void paintEvent(QPaintEvent* E) override {
    QWidget::paintEvent(E);
    if (!hasFocus()) return;
    QPainter P(this);
    QStyleOptionFocusRect O;
    O.initFrom(this);
    O.rect = rect().adjusted(1, 1, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &O, &P, this);
  }
};

}  // namespace

bool TDBNavigator::KeyPressed(int Key) {
  TNavigateBtn B;
  switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      B = TNavigateBtn::nbPrior;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      B = TNavigateBtn::nbNext;
      break;
    case Qt::Key_Home:
      B = TNavigateBtn::nbFirst;
      break;
    case Qt::Key_End:
      B = TNavigateBtn::nbLast;
      break;
    case Qt::Key_Insert:
      B = TNavigateBtn::nbInsert;
      break;
    case Qt::Key_Delete:
      B = TNavigateBtn::nbDelete;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      B = TNavigateBtn::nbPost;
      break;
    case Qt::Key_Escape:
      B = TNavigateBtn::nbCancel;
      break;
    case Qt::Key_F5:
      B = TNavigateBtn::nbRefresh;
      break;
    default:
      return false;
  }
  // A key does what its button does, and only when the button can be pressed.
  if (ButtonVisible(B) && ButtonEnabled(B)) BtnClick(B);
  return true;
}

TDBNavigator::TDBNavigator(TComponent* Owner)
    : TControl(Owner, new TNavigatorWidget), Link_(std::make_unique<TNavLink>(this)) {
  static_cast<TNavigatorWidget*>(Widget())->OnKey = [this](int Key) { return KeyPressed(Key); };
  std::fill(std::begin(Visible_), std::end(Visible_), true);
  QWidget* Box = Widget();
  auto* Layout = new QHBoxLayout(Box);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  for (int I = 0; I < kNavigateButtonCount; ++I) {
    auto* B = new QToolButton(Box);
    B->setText(QString::fromUtf16(kNavButtons[I].Glyph));
    B->setToolTip(ToQString(kNavButtons[I].Hint));
    B->setObjectName(QStringLiteral("NavButton%1").arg(I));
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    B->setFocusPolicy(Qt::NoFocus);
    const auto Btn = static_cast<TNavigateBtn>(I);
    QObject::connect(B, &QToolButton::clicked, B, [this, Btn](bool) { BtnClick(Btn); });
    Layout->addWidget(B);
    Buttons_.push_back(B);
  }
  Box->setFocusPolicy(Qt::StrongFocus);
  SetTabStop(true);
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

TDataSource* TDBNavigator::DataSource() const { return Link_->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* Source) {
  Link_->SetDataSource(Source);
  UpdateButtons();
}

bool TDBNavigator::ButtonVisible(TNavigateBtn B) const { return Visible_[Idx(B)]; }

void TDBNavigator::SetButtonVisible(TNavigateBtn B, bool Visible) {
  Visible_[Idx(B)] = Visible;
  if (Widget()) Buttons_[Idx(B)]->setVisible(Visible);
}

QWidget* TDBNavigator::Button(TNavigateBtn B) const { return Widget() ? Buttons_[Idx(B)] : nullptr; }

bool TDBNavigator::ButtonEnabled(TNavigateBtn B) const {
  if (!Link_->Active()) return false;
  TDataSet* D = Link_->DataSet();
  const bool Editing = Link_->Editing();
  const bool CanModify = D->CanModify();
  switch (B) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior:
      return !D->Bof();
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast:
      return !D->Eof();
    case TNavigateBtn::nbInsert:
      return CanModify;
    case TNavigateBtn::nbDelete:
      return CanModify && !(D->Bof() && D->Eof());
    case TNavigateBtn::nbEdit:
      return CanModify && !Editing;
    case TNavigateBtn::nbPost:
    case TNavigateBtn::nbCancel:
      return CanModify && Editing;
    case TNavigateBtn::nbRefresh:
      return !Editing;
  }
  return false;
}

void TDBNavigator::UpdateButtons() {
  // The buttons are children of the navigator's widget and go with it.
  if (!Widget()) return;
  for (int I = 0; I < kNavigateButtonCount; ++I)
    if (Buttons_[I]) Buttons_[I]->setEnabled(ButtonEnabled(static_cast<TNavigateBtn>(I)));
}

void TDBNavigator::DoAction(TNavigateBtn B) {
  TDataSet* D = Link_->DataSet();
  if (!D || !Link_->Active()) return;
  switch (B) {
    case TNavigateBtn::nbFirst:
      D->First();
      break;
    case TNavigateBtn::nbPrior:
      D->Prior();
      break;
    case TNavigateBtn::nbNext:
      D->Next();
      break;
    case TNavigateBtn::nbLast:
      D->Last();
      break;
    case TNavigateBtn::nbInsert:
      D->Insert();
      break;
    case TNavigateBtn::nbDelete:
      if (!ConfirmDelete || ConfirmMessage("Datensatz l\xF6schen?")) D->Delete();
      break;
    case TNavigateBtn::nbEdit:
      D->Edit();
      break;
    case TNavigateBtn::nbPost:
      D->Post();
      break;
    case TNavigateBtn::nbCancel:
      D->Cancel();
      break;
    case TNavigateBtn::nbRefresh:
      D->Refresh();
      break;
  }
}

void TDBNavigator::BtnClick(TNavigateBtn B) {
  DispatchEvent([&] {
    DoAction(B);
    if (OnClick) OnClick(this, B);
  });
  UpdateButtons();
}

}  // namespace fw
