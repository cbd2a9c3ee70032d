#include "framework/ui/FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <utility>

#include "framework/ui/QtBridge.h"

namespace fw {
namespace {

TSaveDialogHandler& Handler() {
  static TSaveDialogHandler H;
  return H;
}

TOpenDialogHandler& OpenHandler() {
  static TOpenDialogHandler H;
  return H;
}

// "Text|*.txt|Alle|*" -> "Text (*.txt);;Alle (*)". A name that shows its patterns already
// ("Text (*.txt)|*.txt") gets them once, in the dialog's form (blanks between the patterns).
QStringList NameFilters(const std::string& Filter) {
  static const QRegularExpression ListedPatterns(QStringLiteral("\\s*\\([^()]*[*?][^()]*\\)\\s*$"));
  QStringList Parts = ToQString(Filter).split(QLatin1Char('|'));
  QStringList R;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
    R << QString(Parts[I]).remove(ListedPatterns) + QStringLiteral(" (") +
             QString(Parts[I + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
  return R;
}

}  // namespace

TSaveDialogHandler SetSaveDialogHandler(TSaveDialogHandler H) { return std::exchange(Handler(), std::move(H)); }

bool TSaveDialog::Execute() {
  if (TSaveDialogHandler H = Handler()) return H(*this);
  QFileDialog D(nullptr, ToQString(Title));
  D.setAcceptMode(QFileDialog::AcceptSave);
  D.setFileMode(QFileDialog::AnyFile);
  D.setOption(QFileDialog::DontConfirmOverwrite, !Options.OverwritePrompt);
  D.setSizeGripEnabled(Options.EnableSizing);
  if (!InitialDir.empty()) D.setDirectory(QFile::decodeName(InitialDir.c_str()));
  if (!FileName.empty()) D.selectFile(QFile::decodeName(FileName.c_str()));
  QStringList Filters = NameFilters(Filter);
  if (!Filters.isEmpty()) D.setNameFilters(Filters);
  if (!DefaultExt.empty()) D.setDefaultSuffix(ToQString(DefaultExt));
  for (;;) {
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return false;
    QString Chosen = D.selectedFiles().first();
    // The folder must exist when PathMustExist is set; otherwise ask again.
    if (Options.PathMustExist && !QFileInfo(Chosen).absoluteDir().exists()) continue;
    // A path is not a text of the program: it keeps the bytes the file system knows it by.
    FileName = QFile::encodeName(Chosen).toStdString();
    return true;
  }
}

TOpenDialogHandler SetOpenDialogHandler(TOpenDialogHandler H) { return std::exchange(OpenHandler(), std::move(H)); }

bool TOpenDialog::Execute() {
  if (TOpenDialogHandler H = OpenHandler()) return H(*this);
  QFileDialog D(nullptr, ToQString(Title));
  D.setAcceptMode(QFileDialog::AcceptOpen);
  D.setFileMode(QFileDialog::ExistingFile);
  if (!InitialDir.empty()) D.setDirectory(QFile::decodeName(InitialDir.c_str()));
  if (!FileName.empty()) D.selectFile(QFile::decodeName(FileName.c_str()));
  QStringList Filters = NameFilters(Filter);
  if (!Filters.isEmpty()) D.setNameFilters(Filters);
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return false;
  FileName = QFile::encodeName(D.selectedFiles().first()).toStdString();
  return true;
}

}  // namespace fw
