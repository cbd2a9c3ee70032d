#include "framework/ui/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTranslator>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/QtBridge.h"

namespace fw {

TApplication* Application = nullptr;

// The top-level widget of a window; it hands Qt's window events to its TForm.
class TFormWidget : public QWidget {
 public:
  explicit TFormWidget(TForm* Form) : Form_(Form) {}
  void Detach() { Form_ = nullptr; }

 protected:
  void showEvent(QShowEvent* E) override {
    QWidget::showEvent(E);
    // A spontaneous show is the desktop restoring the window, not the program showing it.
    if (Form_ && !E->spontaneous()) Form_->WidgetShown();
  }
  void closeEvent(QCloseEvent* E) override {
    if (!Form_ || Form_->WidgetClosing())
      E->accept();
    else
      E->ignore();
  }
  void resizeEvent(QResizeEvent* E) override {
    QWidget::resizeEvent(E);
    if (Form_) Form_->WidgetResized();
  }

 private:
  TForm* Form_;  // not owned
};

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* Owner) : TWinControl(Owner, new TFormWidget(this)) {
  Color_ = clBtnFace;
  SetTabStop(false);
}

TForm::~TForm() {
  Destroying_ = true;
  FireNotify(OnDestroy, this);
  if (auto* W = static_cast<TFormWidget*>(Widget())) {
    W->Detach();
    W->hide();
  }
  // The controls go before the window widget, the last created first.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (Application && Application->MainForm() == this) Application->Terminate();
}

std::string TForm::Caption() const { return Widget() ? FromQString(Widget()->windowTitle()) : std::string(); }

void TForm::SetCaption(const std::string& Caption) {
  if (QWidget* W = Widget()) W->setWindowTitle(ToQString(Caption));
}

void TForm::Show() {
  QWidget* W = Widget();
  if (!W) return;
  SetVisible(true);
  if (W->isVisible()) {
    if (W->isMinimized()) W->showNormal();
    W->raise();
    W->activateWindow();
    return;
  }
  W->show();
  W->raise();
  W->activateWindow();
}

void TForm::Close() {
  if (QWidget* W = Widget()) W->close();
}

bool TForm::Showing() const { return Widget() && Widget()->isVisible(); }

void TForm::AfterConstruction() {
  for (int I = 0; I < ComponentCount(); ++I)
    if (auto* C = dynamic_cast<TControl*>(Components(I))) C->SyncName();
  SyncName();
  ApplyTabOrder();
  FireNotify(OnCreate, this);
}

void TForm::WidgetShown() { FireNotify(OnShow, this); }

bool TForm::WidgetClosing() {
  if (Destroying_) return true;
  TCloseAction Action = TCloseAction::caHide;
  if (OnClose) DispatchEvent([&] { OnClose(this, Action); });
  if (Action == TCloseAction::caNone) return false;
  if (Action == TCloseAction::caMinimize) {
    if (QWidget* W = Widget()) W->showMinimized();
    return false;
  }
  SetVisible(false);
  if (Application && Application->MainForm() == this) Application->Terminate();
  if (Action == TCloseAction::caFree) {
    // Freed when the loop next runs, after Qt has finished with the close event.
    QMetaObject::invokeMethod(
        qApp, [this] { delete this; }, Qt::QueuedConnection);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TApplication

struct TApplication::Impl {
  std::unique_ptr<QApplication> OwnApp;
  std::unique_ptr<QTranslator> Translator;
  TMessageBoxHandler PrevMessage;
  TMessageBoxHandler PrevError;
  TConfirmHandler PrevConfirm;
  TYesNoCancelHandler PrevYesNoCancel;
};

namespace {

QWidget* DialogParent() { return QApplication::activeWindow(); }

// A question box whose buttons read Ja, Nein (and Abbrechen) whether or not Qt's German
// translation is installed.
QMessageBox::StandardButton AskQuestion(const std::string& Title, const std::string& Question,
                                        QMessageBox::StandardButtons Buttons, QMessageBox::StandardButton Default) {
  QMessageBox Box(QMessageBox::Question, ToQString(Title), ToQString(Question), Buttons, DialogParent());
  Box.setDefaultButton(Default);
  if (QAbstractButton* B = Box.button(QMessageBox::Yes)) B->setText(QStringLiteral("Ja"));
  if (QAbstractButton* B = Box.button(QMessageBox::No)) B->setText(QStringLiteral("Nein"));
  if (QAbstractButton* B = Box.button(QMessageBox::Cancel)) B->setText(QStringLiteral("Abbrechen"));
  return static_cast<QMessageBox::StandardButton>(Box.exec());
}

// Qt's start-up speaks English and ends with an abort when no display can be reached. While the
// application object is created, its platform messages are held back; a fatal one ends the
// program with a German message and exit code 1.
void StartupMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Msg) {
  const QByteArray Category(Context.category ? Context.category : "");
  if (Type == QtFatalMsg) {
    const char* Display = std::getenv("DISPLAY");
    std::string Text = "Das Testprogramm kann seine Fenster nicht zeigen: ";
    if (Display && *Display)
      Text += std::string("die Anzeige DISPLAY=") + (Display ? Display : "") + " ist nicht erreichbar.";
    else
      Text += "es ist keine Anzeige vorhanden (DISPLAY ist nicht gesetzt).";
    // The terminal takes UTF-8 ("läuft").
    Text += "\nMit ./run.sh --xvfb l\xC3\xA4uft es auf einem unsichtbaren Bildschirm.\n";
    std::fwrite(Text.data(), 1, Text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  // The platform's notes and the runtime-folder warning are no business of the user.
  if (Category.startsWith("qt.qpa") || Msg.startsWith(QStringLiteral("QStandardPaths:"))) return;
  const QByteArray Local = Msg.toLocal8Bit();
  std::fprintf(stderr, "%s\n", Local.constData());
}

}  // namespace

TApplication::TApplication(int& Argc, char** Argv) : TComponent(nullptr), Impl_(std::make_unique<Impl>()) {
  if (!QApplication::instance()) {
    const QtMessageHandler Prev = qInstallMessageHandler(StartupMessageHandler);
    Impl_->OwnApp = std::make_unique<QApplication>(Argc, Argv);
    qInstallMessageHandler(Prev);
  }
  // The program speaks German; Qt's own buttons (Ja, Nein, Abbrechen) follow.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  auto T = std::make_unique<QTranslator>();
  if (T->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(T.get());
    Impl_->Translator = std::move(T);
  }
  // Only the main window's close ends the program, not the last window closing.
  QApplication::setQuitOnLastWindowClosed(false);
  Title = "SEPA Testprogramm";
  Impl_->PrevMessage = SetMessageBoxHandler(
      [this](const std::string& Msg) { QMessageBox::information(DialogParent(), ToQString(Title), ToQString(Msg)); });
  Impl_->PrevError = SetErrorBoxHandler(
      [this](const std::string& Msg) { QMessageBox::critical(DialogParent(), ToQString(Title), ToQString(Msg)); });
  Impl_->PrevConfirm = SetConfirmHandler([this](const std::string& Question) {
    return AskQuestion(Title, Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  });
  Impl_->PrevYesNoCancel = SetYesNoCancelHandler([this](const std::string& Question) {
    switch (AskQuestion(Title, Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
      case QMessageBox::Yes:
        return TMsgAnswer::Yes;
      case QMessageBox::No:
        return TMsgAnswer::No;
      default:
        return TMsgAnswer::Cancel;
    }
  });
  Application = this;
}

TApplication::~TApplication() {
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  MainForm_ = nullptr;
  SetMessageBoxHandler(std::move(Impl_->PrevMessage));
  SetErrorBoxHandler(std::move(Impl_->PrevError));
  SetConfirmHandler(std::move(Impl_->PrevConfirm));
  SetYesNoCancelHandler(std::move(Impl_->PrevYesNoCancel));
  if (Impl_->Translator) QCoreApplication::removeTranslator(Impl_->Translator.get());
  if (Application == this) Application = nullptr;
}

void TApplication::FormCreated(TForm* Form) {
  if (!MainForm_) MainForm_ = Form;
  Form->AfterConstruction();
}

void TApplication::Run() {
  Terminated_ = false;
  if (MainForm_) MainForm_->Show();
  if (!Terminated_) QApplication::exec();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::Terminate() {
  Terminated_ = true;
  QCoreApplication::quit();
}

void TApplication::ShowException(const std::exception& E) {
  if (dynamic_cast<const EAbort*>(&E)) return;
  if (auto* X = dynamic_cast<const Exception*>(&E))
    ShowErrorBox(X->Message);
  else
    ShowErrorBox(E.what());
}

}  // namespace fw
