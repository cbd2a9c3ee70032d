// sepatool stapel: one computation or check per line of stdin, one result line per input line.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "framework/core/Text.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "iban/NVX_Konto.h"

namespace sepatool {

namespace {

constexpr size_t kChunk = 1 << 16;

// True when stdin has more bytes (or its end) ready to be read at once.
bool InputWaiting() {
  pollfd Fd{STDIN_FILENO, POLLIN, 0};
  return poll(&Fd, 1, 0) > 0 && Fd.revents != 0;
}

// Field Index (0-based) of a TAB-separated line; missing fields are empty.
std::string_view Field(std::string_view Line, int Index) {
  size_t Start = 0;
  for (int I = 0; I < Index; ++I) {
    const size_t Tab = Line.find('\t', Start);
    if (Tab == std::string_view::npos) return {};
    Start = Tab + 1;
  }
  const size_t End = Line.find('\t', Start);
  return Line.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
}

class TBatch {
 public:
  // Age: the note on old bank data that follows the notes on a German account.
  TBatch(bool Utf8, std::string Age) : Utf8_(Utf8), Age_(std::move(Age)) { Out_.reserve(2 * kChunk); }

  // One input line without its line end.
  void Line(std::string_view Raw) {
    std::string_view L = Raw;
    if (Utf8_) {
      Converted_ = fw::Utf8ToCp1252(Raw);
      L = Converted_;
    }
    Result_.clear();
    const std::string_view Cmd = Field(L, 0);
    if (Cmd == "iban") {
      std::string_view Land = Field(L, 1);
      if (Land.empty()) Land = "DE";
      const std::string_view Konto = Field(L, 2), Blz = Field(L, 3);
      NVX_IBAN::ComputeIban(std::string(Land), std::string(Konto), std::string(Blz), Messages_, Iban_);
      // The notes on a German account, as sepatool iban gives them.
      Messages_ = NVX_Konto::JoinNotes(Messages_, GermanAccountNotes(Konto, Blz, Iban_, Age_));
      Result_ += Iban_;
      Result_ += '\t';
      Result_ += Messages_;
    } else if (Cmd == "pruefe-iban") {
      const bool Ok = NVX_IBAN::CheckIban(Field(L, 1));
      Result_ += Ok ? '1' : '0';
      Result_ += '\t';
      if (!Ok) Result_ += NVX_IBAN::IbanCheckMessage;
    } else if (Cmd == "pruefe-glaeubiger-id") {
      Result_ += NVX_IBAN::CheckCreditorId(Field(L, 1)) ? '1' : '0';
    } else if (Cmd == "pruefe-konto") {
      const NVX_Konto::TAccountCheck R = NVX_Konto::CheckAccount(fw::Trim(Field(L, 1)), fw::Trim(Field(L, 2)));
      if (R == NVX_Konto::TAccountCheck::Valid) {
        Result_ += '1';
      } else {
        Result_ += "0\t";
        Result_ += NVX_Konto::CheckReason(R);
      }
    } else {
      Result_.append("Fehler: unbekannter Befehl");
    }
    if (Utf8_)
      Out_ += fw::Cp1252ToUtf8(Result_);
    else
      Out_ += Result_;
    Out_ += '\n';
    if (Out_.size() >= kChunk) Flush();
  }

  // Hands the collected answers to stdout; with Now also out of stdio's buffer to the reader.
  void Flush(bool Now = false) {
    if (!Out_.empty() && std::fwrite(Out_.data(), 1, Out_.size(), stdout) != Out_.size()) Failed_ = true;
    Out_.clear();
    if (Now && std::fflush(stdout) != 0) Failed_ = true;
  }
  // True once output could not be written; the rest of the input is then not worked through.
  bool Failed() const { return Failed_; }

 private:
  bool Utf8_;
  std::string Age_;
  bool Failed_ = false;
  std::string Out_, Converted_, Result_, Messages_, Iban_;
};

}  // namespace

int RunStapel(const TArgs& Args) {
  const TParsedArgs P = ParseArgs(Args, {"kodierung", "datenbank"});
  if (!P.Positional.empty()) throw EUsage("unerwartetes Argument: " + P.Positional.front());
  const std::string Coding = fw::LowerCase(P.Get("kodierung", "utf-8"));
  bool Utf8 = true;
  if (Coding == "cp1252")
    Utf8 = false;
  else if (Coding != "utf-8")
    throw EUsage("unbekannte Kodierung: " + Coding + " (erlaubt: utf-8, cp1252)");

  // Old bank data are said in the notes of each German account.
  TBatch Batch(Utf8, UseBankDataOf(P, ParseNativeArgs(Args, {"kodierung", "datenbank"})));
  // Pending holds the start of a line whose end has not been read yet; only the newly read bytes
  // are searched for line ends, so long lines cost no repeated scans. Input is read as it comes
  // (read, not fread, which would wait for a full buffer), and the answers go out whenever no
  // further input is waiting, so that a program can talk to the batch line by line through pipes.
  std::string Pending;
  char Buf[kChunk];
  bool ReadError = false;
  while (!Batch.Failed()) {
    const ssize_t N = read(STDIN_FILENO, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) ReadError = true;
    if (N <= 0) break;
    // Every line of the chunk was sent before it was read: the rule files' folder is asked for
    // changes once for all of them, and a change made before a line was sent is seen by it.
    const NVX_BIC::TRuleFileScope RuleFiles;
    std::string_view Chunk(Buf, static_cast<size_t>(N));
    size_t Start = 0;
    for (size_t Lf = Chunk.find('\n'); Lf != std::string_view::npos; Lf = Chunk.find('\n', Start)) {
      std::string_view Line = Chunk.substr(Start, Lf - Start);
      if (!Pending.empty()) {
        Pending.append(Line);
        Line = Pending;
      }
      if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
      Batch.Line(Line);
      Pending.clear();
      Start = Lf + 1;
    }
    Pending.append(Chunk.substr(Start));
    if (!InputWaiting()) Batch.Flush(true);
  }
  if (!Pending.empty() && !Batch.Failed()) {
    std::string_view Line = Pending;
    if (Line.back() == '\r') Line.remove_suffix(1);
    Batch.Line(Line);
  }
  Batch.Flush();
  if (ReadError) {
    std::fputs("sepatool: Fehler beim Lesen der Standardeingabe\n", stderr);
    return 1;
  }
  return FinishOutput(0);
}

}  // namespace sepatool
